#include "engine/sql/row_matching.h"

#include <gtest/gtest.h>

namespace rz {
namespace {

TEST(RowMatchingTest, RowsKeepTheirPairsAcrossChanges) {
  struct Case {
    std::vector<std::string> before;
    std::vector<std::string> after;
    std::vector<int64_t> match;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, {"a", "b", "c"}, {0, 1, 2}},
      // Deleted, inserted before, moved against the order.
      {{"a", "b", "c"}, {"a", "c"}, {0, -1, 1}},
      {{"a", "b"}, {"n", "a", "b"}, {1, 2}},
      {{"a", "b", "c"}, {"c", "a", "b"}, {1, 2, 0}},
      // Changed in place between equal rows; repeated values pair in order.
      {{"a", "b", "c"}, {"a", "x", "c"}, {0, 1, 2}},
      {{"a", "a", "b"}, {"a", "b", "a"}, {0, 2, 1}},
      {{"a", "b"}, {}, {-1, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchRows(c.before, c.after), c.match);
  }
}

}  // namespace
}  // namespace rz
