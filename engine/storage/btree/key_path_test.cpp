/*
 * Checks the path's arithmetic, its comparison rules and its depth limit. The paths are built by
 * hand with Push, so no tree or file is needed.
 */
#include "engine/storage/btree/key_path.h"

#include <gtest/gtest.h>

#include "engine/base/test_helpers.h"

namespace rz {
namespace {

TEST(KeyPath, RelativePositionAndApproximateRecordNumbers) {
  TRZKeyPath path;
  path.Push(7, 1, 4);
  path.Push(9, 2, 10);
  // 1 of 4 at the root and 2 of 10 below it make 12 / 40.
  EXPECT_DOUBLE_EQ(path.GetRelativePosition(), 0.3);

  path.SetApproxRecNo(0, 9);
  EXPECT_EQ(path.Count(), 0);
  struct Case {
    int64_t rec_no;
    int32_t first, middle, last;
  } cases[] = {{123, 0, 1, 2}, {105, 0, -1, 4}};
  // 105 covers a zero digit in the middle, which must come back as entry -1 and still convert to
  // the same number.
  for (const Case& c : cases) {
    path.SetApproxRecNo(c.rec_no, 9);
    ASSERT_EQ(path.Count(), 3) << c.rec_no;
    EXPECT_EQ(path.At(0).entry_index, c.first);
    EXPECT_EQ(path.At(1).entry_index, c.middle);
    EXPECT_EQ(path.At(2).entry_index, c.last);
    EXPECT_EQ(path.At(1).page_no, -1);
    EXPECT_EQ(path.GetApproxRecNo(9), c.rec_no);
  }
}

TEST(KeyPath, ComparesOnlyPathsThroughTheSamePages) {
  TRZKeyPath a, b, deeper;
  a.Push(1, 0, 3);
  a.Push(5, 2, 8);
  b.Push(1, 1, 3);
  b.Push(6, 0, 8);
  deeper.Assign(a);
  deeper.Push(8, 0, 2);
  EXPECT_EQ(NativeErrorOf([&] { TRZKeyPath::Compare(a, deeper); }), 20051);
  EXPECT_EQ(NativeErrorOf([&] { TRZKeyPath::Compare(a, b); }), 0);  // the root decides
  EXPECT_EQ(TRZKeyPath::Compare(a, b), -1);
  // With different root pages, the comparison must raise before it looks at the entry indexes.
  b.At(0).page_no = 2;
  EXPECT_EQ(NativeErrorOf([&] { TRZKeyPath::Compare(a, b); }), 20052);
}

TEST(KeyPath, RefusesToGrowPastTheDeepestTree) {
  TRZKeyPath path;
  // These pushes fill levels 0 to 31, so the next one has no step left.
  for (int32_t i = 0; i < kMaxKeyPathDepth; ++i) path.Push(i, 0, 1);
  EXPECT_EQ(NativeErrorOf([&] { path.Push(99, 0, 1); }), 20032);
}

}  // namespace
}  // namespace rz
