#include "engine/storage/disk/known_page_versions.h"

#include <gtest/gtest.h>

namespace rz {
namespace {

TEST(KnownPageVersions, KeepsWhatWasSetUntilErasedOrCleared) {
  TRZKnownPageVersions known;
  EXPECT_EQ(known.Find(3), std::nullopt);
  known.Set(3, 77, 10);
  known.Set(0, 5, 10);
  EXPECT_EQ(known.Find(3), 77);
  EXPECT_EQ(known.Find(0), 5);
  EXPECT_EQ(known.Find(4), std::nullopt) << "grown past it, never set";
  known.Set(3, 78, 10);
  EXPECT_EQ(known.Find(3), 78);
  known.Erase(3);
  EXPECT_EQ(known.Find(3), std::nullopt);
  EXPECT_EQ(known.Find(0), 5);
  known.Clear();
  EXPECT_EQ(known.Find(0), std::nullopt);
  known.Set(0, 6, 10);
  EXPECT_EQ(known.Find(0), 6) << "set again after a clear";
}

TEST(KnownPageVersions, NumbersOutsideTheLimitAreNotKept) {
  TRZKnownPageVersions known;
  for (int32_t page : {-1, 10, 2147483647}) {
    known.Set(page, 1, 10);
    EXPECT_EQ(known.Find(page), std::nullopt) << page;
    known.Erase(page);
  }
}

}  // namespace
}  // namespace rz
