/*
 * Checks the record that tells a reader which pages changed since it last read. Each commit's page
 * marks are chained on with Next, the record passes through its stored bytes, and ChangedAfter is
 * then asked about pairs of counters. An answer without a value means the record cannot tell,
 * while an empty set of marks means nothing changed.
 */
#include "engine/storage/disk/changed_pages.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace rz {
namespace {

TRZPageMarks MarksOf(std::initializer_list<int32_t> pages) {
  TRZPageMarks marks;
  for (int32_t page : pages) marks.Mark(page);
  return marks;
}

// Pages 3, 5 and 4000 hash to bits of their own, so that what the record
// names is told apart.
TEST(ChangedPages, AReaderTestsTheMarksOfTheCommitsItMissedOrNoneAtAll) {
  // The Count checks below expect one mark per page, so a hash that made these pages collide has
  // to stop the test here.
  for (int32_t page : {3, 4000}) ASSERT_FALSE(MarksOf({5}).MayHold(page)) << page;
  ASSERT_FALSE(MarksOf({3}).MayHold(4000));
  std::array<uint8_t, TRZChangedPages::kStoredSize> bytes{};
  const TRZChangedPages blank = TRZChangedPages::Load(bytes.data());
  EXPECT_EQ(blank.ChangedAfter(6, 7), std::nullopt) << "a file without a record";

  // Next takes the counter from before the commit: 7 gives a record that runs up to 8, which the
  // commit at 8 can then join.
  const TRZChangedPages first = blank.Next(7, MarksOf({3, 4000}));
  first.Store(bytes.data());
  const TRZChangedPages loaded = TRZChangedPages::Load(bytes.data());
  EXPECT_EQ(loaded.Since(), 7) << "a record that ran up to another counter starts afresh";
  EXPECT_EQ(loaded.UpTo(), 8);
  const TRZChangedPages second = loaded.Next(8, MarksOf({5}));
  EXPECT_EQ(second.Since(), 7) << "one commit more joins the marks since";
  EXPECT_EQ(second.UpTo(), 9);

  const struct {
    int32_t read_at, now;
    bool covered;
    std::vector<int32_t> marked;
  } cases[] = {
      {9, 9, true, {}},            // nothing committed since
      {8, 9, true, {5}},           // the last commit alone
      {7, 9, true, {3, 4000, 5}},  // both
      {6, 9, false, {}},           // before the marks since: commits they do not hold
      {8, 10, false, {}},          // a commit after the record's (an older engine's)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.read_at << " to " << c.now);
    const std::optional<TRZPageMarks> marks = second.ChangedAfter(c.read_at, c.now);
    ASSERT_EQ(marks.has_value(), c.covered);
    if (!marks) continue;
    // MayHold may also be true for a page never marked, so only the count shows that no other
    // commit's marks slipped in.
    EXPECT_EQ(marks->Count(), static_cast<int32_t>(c.marked.size()));
    for (int32_t page : c.marked) EXPECT_TRUE(marks->MayHold(page)) << page;
  }
}

TEST(ChangedPages, CountersWrapAndCrowdedMarksStartAfresh) {
  // The counter runs from -2 through -1 to 0, and -3 lies before the start.
  const TRZChangedPages wrapped =
      TRZChangedPages().Next(-2, MarksOf({1})).Next(-1, MarksOf({2}));
  EXPECT_EQ(wrapped.UpTo(), 0);
  EXPECT_TRUE(wrapped.ChangedAfter(-2, 0).has_value());
  EXPECT_FALSE(wrapped.ChangedAfter(-3, 0).has_value());

  TRZPageMarks crowded;
  for (int32_t page = 0; !crowded.Crowded(); ++page) crowded.Mark(page);
  // The commit at 21 follows on directly, yet the crowded marks are dropped and Since moves from
  // 20 to 21.
  const TRZChangedPages next = TRZChangedPages().Next(20, crowded).Next(21, MarksOf({1}));
  EXPECT_EQ(next.Since(), 21);
  EXPECT_FALSE(next.ChangedAfter(19, 22).has_value()) << "read before the new start";
  ASSERT_TRUE(next.ChangedAfter(21, 22).has_value());
  EXPECT_EQ(next.ChangedAfter(21, 22)->Count(), 1);
}

}  // namespace
}  // namespace rz
