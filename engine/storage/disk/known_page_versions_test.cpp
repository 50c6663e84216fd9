/*
 * Tests the table of known page versions: what Set stores is found until it is erased, cleared or
 * doubted. A doubt is passed as a set of page marks that may hold more pages than were marked, so
 * the expectations ask the marks themselves.
 */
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
  // The first Set grew the table to 10 entries. Untouched ones have generation 0, which never
  // matches the present one, as that starts at 1.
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
  // With a limit of 10 the last page kept is 9. Erase must accept such numbers as well.
  for (int32_t page : {-1, 10, 2147483647}) {
    known.Set(page, 1, 10);
    EXPECT_EQ(known.Find(page), std::nullopt) << page;
    known.Erase(page);
  }
}

TEST(KnownPageVersions, ADoubtForgetsOnlyThePagesItMayHoldUntilTheyAreSetAgain) {
  TRZKnownPageVersions known;
  for (int32_t page = 0; page < 10; ++page) known.Set(page, 100 + page, 10);
  TRZPageMarks changed;
  changed.Mark(4);
  known.Doubt(changed);
  for (int32_t page = 0; page < 10; ++page) {
    EXPECT_EQ(known.Find(page).has_value(), !changed.MayHold(page)) << page;
  }
  known.Set(4, 200, 10);
  EXPECT_EQ(known.Find(4), 200) << "read again after the doubt";
  TRZPageMarks later;
  later.Mark(7);
  known.Doubt(later);
  EXPECT_EQ(known.Find(7), std::nullopt);
  // Page 4 was set after the first doubt but before the second, and the merged marks still hold
  // it.
  EXPECT_EQ(known.Find(4), std::nullopt) << "older than the last doubt: tested against all";

  TRZPageMarks most;
  for (int32_t page = 0; !most.Crowded(); ++page) most.Mark(page);
  int32_t unmarked = 0;
  // Finds a page that no set holds, so only forgetting everything can lose it.
  while (most.MayHold(unmarked) || changed.MayHold(unmarked) || later.MayHold(unmarked)) {
    ++unmarked;
  }
  known.Set(unmarked, 1, 1000);
  known.Doubt(most);
  EXPECT_EQ(known.Find(unmarked), std::nullopt) << "a doubt of most pages forgets all";
  known.Set(unmarked, 2, 1000);
  known.Set(4, 3, 1000);
  EXPECT_EQ(known.Find(unmarked), 2) << "and starts afresh";
  EXPECT_EQ(known.Find(4), 3);
}

}  // namespace
}  // namespace rz
