/*
 * Checks how filters turn into index conditions, and that reading, counting, numbering and
 * searching give the right rows whichever way a scan goes. PlanFilterScan runs the planner's steps
 * on their own to show which conditions it picks, while MergeTwoConditions is tested directly,
 * once by a table of cases and once against every key of a small domain. The remaining tests work
 * through a cursor and compare it with rows listed by hand or with a table that lacks the index.
 * Most of them use the IndexedTable fixture, whose rows are numbered through column A.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "engine/storage/cursor/cursor_test_support.h"
#include "engine/storage/scan/scan_condition_merge.h"
#include "engine/storage/scan/table_scan_run.h"

namespace rz::testing {
namespace {

using Code = TRZScanConditionCode;

// A MEMORY table with an index on A holding A = 1 .. count.
class IndexedTable : public ::testing::Test {
 protected:
  // Rows go in by rising A, so in a freshly filled table A is also the row's number in stored
  // order.
  void Fill(int32_t count) {
    for (int32_t a = 1; a <= count; ++a) {
      ASSERT_EQ(Insert(cursor_, {a, "n" + std::to_string(a), a * 1.5}), 0);
    }
  }
  static const TRZIndexDefs& Indexes() {
    // Built once on the first call and deliberately never deleted, so it stays valid until the
    // process ends.
    static const TRZIndexDefs* indexes = [] {
      auto* defs = new TRZIndexDefs;
      AddIndexDef(*defs, "BY_A", {"A"});
      return defs;
    }();
    return *indexes;
  }

  TableFixture table_{"MEMORY", Indexes()};
  TRZLocalCursor& cursor_ = table_.Cursor();
};

// The planner's view of a scan under the cursor's filter.
struct Plan {
  bool contradiction = false;
  // Codes of the chosen conditions, at most two and in the planner's order; empty when it chose
  // none or found a contradiction.
  std::vector<Code> chosen;
};

// Repeats the planning without reading rows. The steps build on each other: conditions are
// collected from the filter, index conditions are derived from them, those are merged, and what
// remains is chosen from. A Merge that returns false means no record can match, so nothing is left
// to choose.
Plan PlanFilterScan(TRZLocalCursor& cursor) {
  ScanRun run(*cursor.TableData(), cursor, nullptr, false, true, true);
  run.Collect(nullptr, nullptr);
  run.Conditions().DeriveIndexConditions(cursor.TableData()->IndexManager().IndexDefs(),
                                         cursor.SessionId());
  Plan plan;
  plan.contradiction = !run.Merge();
  if (plan.contradiction) return plan;
  run.Choose();
  for (int32_t i : {run.First(), run.Second()}) {
    // An index of -1 marks a slot for which no condition was chosen.
    if (i != -1) plan.chosen.push_back(run.Conditions().Item(i).Code());
  }
  return plan;
}

TEST_F(IndexedTable, PlannerMergesAndChoosesIndexConditions) {
  Fill(300);
  struct Case {
    const char* filter;
    bool contradiction;
    std::vector<Code> chosen;
    std::vector<int32_t> rows;
  } cases[] = {
      // Both bounds walk one index range.
      {"A > 5 AND A < 10", false, {Code::kGreater, Code::kLess}, {6, 7, 8, 9}},
      // No record can match: nothing is read.
      {"A = 3 AND A = 4", true, {}, {}},
      // The two bounds meet in one equality.
      {"A >= 7 AND A <= 7", false, {Code::kEqual}, {7}},
      {"A < 3", false, {Code::kLess}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // The same filter is planned and then read, so each case checks the choice as well as the rows
    // and count that follow from it.
    cursor_.SetFilter(c.filter, false, false);
    const Plan plan = PlanFilterScan(cursor_);
    EXPECT_EQ(plan.contradiction, c.contradiction);
    EXPECT_EQ(plan.chosen, c.chosen);
    EXPECT_EQ(ReadA(cursor_), c.rows);
    EXPECT_EQ(cursor_.GetRecordCount(), static_cast<int64_t>(c.rows.size()));
  }
}

TEST(ConditionMergeTest, OutcomesOfTwoBoundsOnOneIndex) {
  using M = TRZConditionMerge;
  // c compares a's key with b's over the fields both have: -1 when a's is lower, 0 when equal, 1
  // when higher. So "greater" with "less" at -1 is like A > 5 AND A < 9, and both bounds are
  // needed; at 0 it is like A > 5 AND A < 5, which is empty. "At most (1)" with "at least (1, 2)"
  // is no equality, since (1, 2) and (1, 3) satisfy both, so both stay.
  struct Case {
    Code a;
    int32_t a_fields;
    Code b;
    int32_t b_fields;
    int32_t c;
    M outcome;
  } cases[] = {
      {Code::kEqual, 1, Code::kEqual, 1, 1, M::kEmpty},
      {Code::kEqual, 1, Code::kEqual, 2, 0, M::kLonger},
      {Code::kGreater, 1, Code::kLess, 1, -1, M::kBoth},
      {Code::kGreater, 1, Code::kLess, 1, 0, M::kEmpty},
      {Code::kLessOrEqual, 1, Code::kGreaterOrEqual, 1, 0, M::kEqual},
      {Code::kLessOrEqual, 1, Code::kGreaterOrEqual, 2, 0, M::kBoth},
      {Code::kLess, 1, Code::kLessOrEqual, 1, 0, M::kKeepA},
      {Code::kGreaterOrEqual, 1, Code::kGreater, 1, 0, M::kKeepB},
      {Code::kLess, 1, Code::kGreaterOrEqual, 1, 0, M::kEmpty},
      {Code::kNone, 1, Code::kEqual, 1, 0, M::kBoth},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MergeTwoConditions(c.a, c.a_fields, c.b, c.b_fields, c.c), c.outcome)
        << int(c.a) << " " << int(c.b) << " c=" << c.c;
  }
}

// Every outcome checked against the keys it describes: two-field keys over
// 0..2 and conditions of one or two fields. A merge may keep both
// conditions whenever it likes, but what it drops must follow from what it
// keeps, and "empty" only when no key satisfies both.
TEST(ConditionMergeTest, EveryOutcomeHoldsForTheKeysItDescribes) {
  using M = TRZConditionMerge;
  using Key = std::vector<int>;
  // Nine keys, from (0, 0) to (2, 2).
  std::vector<Key> keys;
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 3; ++y) keys.push_back({x, y});
  }
  // A key is cut to the bound's length before comparing, and vectors compare field by field. So
  // key (1, 2) equals the bound (1) and is not greater than it, while it is greater than (1, 1).
  auto holds = [](const Key& key, Code code, const Key& bound) {
    const Key prefix(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(bound.size()));
    switch (code) {
      case Code::kEqual: return prefix == bound;
      case Code::kLess: return prefix < bound;
      case Code::kGreater: return prefix > bound;
      case Code::kLessOrEqual: return prefix <= bound;
      // Only "greater or equal" arrives here, as the list of codes below has no other left.
      default: return prefix >= bound;
    }
  };
  // Twelve bounds, three of one field and nine of two. With 25 pairs of codes that makes 3600
  // merges, each checked against all nine keys.
  std::vector<Key> bounds;
  for (int x = 0; x < 3; ++x) {
    bounds.push_back({x});
    for (int y = 0; y < 3; ++y) bounds.push_back({x, y});
  }
  const Code codes[] = {Code::kEqual, Code::kLess, Code::kGreater, Code::kLessOrEqual,
                        Code::kGreaterOrEqual};
  for (const Code a : codes) {
    for (const Code b : codes) {
      for (const Key& ak : bounds) {
        for (const Key& bk : bounds) {
          // Only the fields both bounds have are compared: (1) and (1, 2) give c = 0, although the
          // second is longer.
          const size_t m = std::min(ak.size(), bk.size());
          const Key am(ak.begin(), ak.begin() + static_cast<std::ptrdiff_t>(m));
          const Key bm(bk.begin(), bk.begin() + static_cast<std::ptrdiff_t>(m));
          const int32_t c = am < bm ? -1 : am > bm ? 1 : 0;
          const M outcome = MergeTwoConditions(a, static_cast<int32_t>(ak.size()), b,
                                               static_cast<int32_t>(bk.size()), c);
          // The condition the merge keeps alone, when it keeps one.
          const bool a_shorter = ak.size() < bk.size();
          std::optional<std::pair<Code, Key>> kept;
          if (outcome == M::kKeepA) kept = {a, ak};
          if (outcome == M::kKeepB) kept = {b, bk};
          // With bounds of equal length a_shorter is false, so "shorter" would pick b and "longer"
          // would pick a.
          if (outcome == M::kShorter) kept = a_shorter ? std::pair{a, ak} : std::pair{b, bk};
          if (outcome == M::kLonger) kept = a_shorter ? std::pair{b, bk} : std::pair{a, ak};
          // Two bounds that meet become an equality on the longer key, which is the stricter of
          // the two.
          if (outcome == M::kEqual) kept = {Code::kEqual, a_shorter ? bk : ak};
          for (const Key& key : keys) {
            const bool both = holds(key, a, ak) && holds(key, b, bk);
            // With no single condition kept and the outcome not empty, the merged result is by
            // definition both conditions, so the assertion holds trivially. An empty outcome gives
            // false and fails as soon as one key satisfies both.
            const bool merged = outcome == M::kEmpty ? false
                                : kept ? holds(key, kept->first, kept->second)
                                       : both;
            ASSERT_EQ(merged, both) << int(a) << "/" << ak.size() << " with " << int(b) << "/"
                                    << bk.size() << " c=" << c << " outcome " << int(outcome)
                                    << " key " << key[0] << "," << key[1];
          }
        }
      }
    }
  }
}

TEST_F(IndexedTable, RestrictedCountsAndNumbersFollowInserts) {
  Fill(10);
  cursor_.SetIndexName("BY_A");
  cursor_.SetFilter("A > 5", false, false);
  // Counted once before the inserts, so that a count remembered from here would have to follow
  // them: the 7 raises it to 6 and the 2, outside the filter, does not.
  EXPECT_EQ(cursor_.GetRecordCount(), 5);
  ASSERT_EQ(Insert(cursor_, {7, "match", 0}), 0);
  ASSERT_EQ(Insert(cursor_, {2, "no match", 0}), 0);
  EXPECT_EQ(cursor_.GetRecordCount(), 6);
  EXPECT_EQ(ReadA(cursor_), (std::vector<int32_t>{6, 7, 7, 8, 9, 10}));
  EXPECT_EQ(ReadA(cursor_, false), (std::vector<int32_t>{10, 9, 8, 7, 7, 6}));
  // By A the filtered rows are 6, 7, 7, 8, 9, 10, so number 4 is the 8.
  cursor_.SetRecNo(4);
  ASSERT_EQ(cursor_.GetRecord(kRequestCurrent), kRecordDelivered);
  EXPECT_EQ(CurrentRow(cursor_).a, 8);
  EXPECT_EQ(cursor_.GetRecNo(), 4);

  // Stored order numbers records by their bits too.
  cursor_.SetIndexName("");
  // In stored order the added 7 comes last, which makes it number 6 even though the index places
  // it third.
  EXPECT_EQ(ReadA(cursor_), (std::vector<int32_t>{6, 7, 8, 9, 10, 7}));
  cursor_.SetRecNo(6);
  ASSERT_EQ(cursor_.GetRecord(kRequestCurrent), kRecordDelivered);
  EXPECT_EQ(CurrentRow(cursor_).name, "match");
  EXPECT_EQ(cursor_.GetRecNo(), 6);
}

TEST_F(IndexedTable, IndexesTooDeepForPositionBitmapsFallBackToScans) {
  Fill(300);
  // Now 1 to 50 occur twice, which gives the index equal keys.
  for (int32_t a = 1; a <= 50; ++a) ASSERT_EQ(Insert(cursor_, {a, "again", 0}), 0);
  std::vector<int32_t> high, low;
  for (int32_t a = 251; a <= 300; ++a) high.push_back(a);
  for (int32_t a = 1; a <= 60; ++a) low.push_back(a);
  // Both passes must give identical results; the limit of 16 is there to force the cursor out of
  // index position mode, as the check on IndexPositionMode confirms.
  for (const int64_t limit : {TRZRecordBitmap::kMaxIndexPositionBits, int64_t{16}}) {
    SCOPED_TRACE(limit);
    cursor_.Bitmap()->SetMaxIndexPositionBits(limit);
    cursor_.SetIndexName("BY_A");
    // Undoes the distinct keys that SwitchToIndexByFields set at the end of the pass before.
    cursor_.SetDistinctKeyFieldCount(0);
    cursor_.SetFilter("A > 250", false, false);
    EXPECT_EQ(cursor_.GetRecordCount(), 50);
    EXPECT_EQ(cursor_.Bitmap()->IndexPositionMode(), limit != 16);
    EXPECT_EQ(ReadA(cursor_), high);
    cursor_.SetRecNo(5);
    ASSERT_EQ(cursor_.GetRecord(kRequestCurrent), kRecordDelivered);
    // The filter starts at 251, so the fifth row is 255.
    EXPECT_EQ(CurrentRow(cursor_).a, 255);
    EXPECT_EQ(cursor_.GetRecNo(), 5);

    cursor_.SetFilter("A <= 60", false, false);
    cursor_.SwitchToIndexByFields({{"A"}, {"ASC"}, {"CASE"}});
    // The filter matches 110 records, 60 originals and 50 repeats, but the switch shows one row
    // for each key, which leaves 60.
    EXPECT_EQ(cursor_.GetRecordCount(), 60);
    EXPECT_EQ(ReadA(cursor_), low);
    EXPECT_EQ(ReadA(cursor_, false), std::vector<int32_t>(low.rbegin(), low.rend()));
  }
}

TEST_F(IndexedTable, RangesOnTheActiveIndex) {
  Fill(10);
  cursor_.SetIndexName("BY_A");
  std::vector<uint8_t> low(cursor_.RecordBufferSize()), high(cursor_.RecordBufferSize());
  TRZVariant value;
  value.SetAsInteger(3);
  cursor_.SetFieldValue(value, 0, low.data(), false);
  value.SetAsInteger(6);
  cursor_.SetFieldValue(value, 0, high.data(), false);
  // The low end is included and the high end is open, so keys 3 and 6 give 3, 4 and 5.
  cursor_.SetRange(low.data(), high.data(), false, true, 1, 1);
  EXPECT_EQ(ReadA(cursor_), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_EQ(cursor_.GetRecordCount(), 3);
  // The filter works inside the range: of 3, 4 and 5 only the 4 drops out.
  cursor_.SetFilter("A <> 4", false, false);
  EXPECT_EQ(ReadA(cursor_, false), (std::vector<int32_t>{5, 3}));
  cursor_.CancelRange();
  cursor_.CancelFilter();
  EXPECT_EQ(cursor_.GetRecordCount(), 10);
}

TEST_F(IndexedTable, DistinctKeyShowsTheFirstOfEachGroup) {
  // Inserted out of order and with 1 twice: three records, two groups.
  for (int32_t a : {2, 1, 1}) ASSERT_EQ(Insert(cursor_, {a, "n", 0}), 0);
  cursor_.SwitchToIndexByFields({{"A"}, {"ASC"}, {"CASE"}});
  EXPECT_EQ(ReadA(cursor_), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(cursor_.GetRecordCount(), 2);
  EXPECT_EQ(ReadA(cursor_, false), (std::vector<int32_t>{2, 1}));
}

TEST_F(IndexedTable, LocateAndFindKey) {
  Fill(5);
  TRZVariant name;
  name.SetAsString("N3");
  cursor_.First();
  ASSERT_EQ(cursor_.GetRecord(kRequestNext), kRecordDelivered);
  // Case-insensitive; a partial value compares as a prefix.
  EXPECT_FALSE(cursor_.Locate("NAME", std::span(&name, 1), false, false));
  EXPECT_EQ(CurrentRow(cursor_).a, 1);  // not found: the cursor stays
  // Only the case differs between "N3" and the stored "n3", so the search that failed above now
  // succeeds.
  EXPECT_TRUE(cursor_.Locate("NAME", std::span(&name, 1), true, false));
  EXPECT_EQ(CurrentRow(cursor_).a, 3);
  name.SetAsString("n");
  // Every name begins with "n". The cursor stands on row 3 and the result is row 1, so Locate
  // searches from the start and not from the current row.
  EXPECT_TRUE(cursor_.Locate("NAME", std::span(&name, 1), false, true));
  EXPECT_EQ(CurrentRow(cursor_).a, 1);

  std::vector<uint8_t> key(cursor_.RecordBufferSize());
  TRZVariant a;
  a.SetAsInteger(4);
  cursor_.SetFieldValue(a, 0, key.data(), false);
  cursor_.SetKeySearch(key.data(), 1);
  // A search key alone is not enough: without an active index FindKey raises 20258.
  EXPECT_EQ(NativeErrorOf([&] { cursor_.FindKey(Code::kEqual); }), 20258);
  cursor_.SetIndexName("BY_A");
  ASSERT_TRUE(cursor_.FindKey(Code::kEqual));
  ASSERT_EQ(cursor_.GetRecord(kRequestCurrent), kRecordDelivered);
  EXPECT_EQ(CurrentRow(cursor_).a, 4);
  // Searches from the stored key 4 again, not from the current row, and the next higher key is 5.
  ASSERT_TRUE(cursor_.FindKey(Code::kGreater));
  ASSERT_EQ(cursor_.GetRecord(kRequestCurrent), kRecordDelivered);
  EXPECT_EQ(CurrentRow(cursor_).a, 5);
}

// Texts of case variants, Thai letters, a tone mark, a leading vowel and a
// space, short enough that many rows share a name or differ in case only.
std::string RandomName(std::mt19937& random) {
  static const std::string kLetters = "aAbB1 \xA1\xA2\xE8\xE0\xD0";
  // One to three of eleven characters; there are just eleven names of a single character, so those
  // repeat often.
  std::string name(1 + random() % 3, ' ');
  for (char& c : name) c = kLetters[random() % kLetters.size()];
  return name;
}

// Locate by NAME, with or against the case rule of an index on NAME, finds
// the row the same table without that index finds: the first match in the
// cursor's order, under a filter or a range, or none.
TEST(LocateByIndexTest, FindsTheRowAWalkFinds) {
  for (const char* case_rule : {"CASE", "NO_CASE"}) {
    SCOPED_TRACE(case_rule);
    TRZIndexDefs with_name, without_name;
    // Both tables get the index on A, so both can be read in that order and differ only in the
    // index on NAME.
    for (TRZIndexDefs* defs : {&with_name, &without_name}) AddIndexDef(*defs, "BY_A", {"A"});
    TRZIndexDef& by_name = with_name.AddIndexDef();
    by_name.SetName("BY_NAME");
    by_name.SetColumns({"NAME"}, {"ASC"}, {case_rule});
    TableFixture indexed("MEMORY", with_name), plain("MEMORY", without_name);
    std::mt19937 random(7);
    int found_rows = 0;
    for (int32_t a = 0; a < 400; ++a) {
      // 37 and 400 have no common factor, so A takes each value from 0 to 399 once, in an order
      // unlike the index's (row 11 gets 407 - 400 = 7). As A is unique, comparing it tells whether
      // the same row was found.
      const Row row{(a * 37) % 400, RandomName(random), 0};
      ASSERT_EQ(Insert(indexed.Cursor(), row), 0);
      ASSERT_EQ(Insert(plain.Cursor(), row), 0);
    }
    // The two tables have the same fields, so keys built with one cursor serve both.
    std::vector<uint8_t> low(indexed.Cursor().RecordBufferSize()), high(low.size());
    TRZVariant bound;
    bound.SetAsInteger(100);
    indexed.Cursor().SetFieldValue(bound, 0, low.data(), false);
    bound.SetAsInteger(300);
    indexed.Cursor().SetFieldValue(bound, 0, high.data(), false);
    struct View {
      const char* index;
      const char* filter;
      bool range;
    } views[] = {{"", "", false}, {"BY_A", "", false}, {"", "A > 200", false}, {"BY_A", "", true}};
    for (const View& view : views) {
      SCOPED_TRACE(std::string(view.index) + " " + view.filter + (view.range ? " range" : ""));
      for (TableFixture* table : {&indexed, &plain}) {
        TRZLocalCursor& cursor = table->Cursor();
        // The last view's range is dropped before the index changes, and the new one is set only
        // once its index is active.
        cursor.CancelRange();
        cursor.SetIndexName(view.index);
        if (*view.filter != 0) {
          cursor.SetFilter(view.filter, false, false);
        } else {
          cursor.CancelFilter();
        }
        if (view.range) cursor.SetRange(low.data(), high.data(), false, true, 1, 1);
      }
      for (int i = 0; i < 150; ++i) {
        TRZVariant name;
        name.SetAsString(RandomName(random));
        for (const bool ignore_case : {true, false}) {
          SCOPED_TRACE(name.GetAsString() + (ignore_case ? " ignoring case" : ""));
          // Slot 0 is the table with the index on NAME and slot 1 the one without. An empty slot
          // means nothing was found, so the comparison below also demands that both fail together.
          std::optional<int32_t> found[2];
          for (const int side : {0, 1}) {
            TRZLocalCursor& cursor = (side == 0 ? indexed : plain).Cursor();
            cursor.First();
            if (cursor.Locate("NAME", std::span(&name, 1), ignore_case, false)) {
              found[side] = CurrentRow(cursor).a;
            }
          }
          ASSERT_EQ(found[0], found[1]);
          // Of the 1200 searches, 150 names under two case rules in four views, more than half
          // must succeed; otherwise the test would mostly compare failures.
          found_rows += found[0].has_value();
        }
      }
    }
    // Most names looked for are there.
    EXPECT_GT(found_rows, 600);
  }
}

// A text compared under the other case rule than the index's walks the key
// range of the texts it begins; one that has no such range walks the table.
TEST(LocateByIndexTest, OtherCaseRuleWalksAKeyRange) {
  TRZIndexDefs indexes;
  AddIndexDef(indexes, "BY_NAME", {"NAME"});
  TableFixture table("MEMORY", indexes);
  TRZLocalCursor& cursor = table.Cursor();
  for (int32_t a = 1; a <= 30; ++a) {
    // Odd rows begin with "i" and even ones with "I". Row 7 is therefore "i7", and 'I7' finds it
    // only when case is ignored.
    ASSERT_EQ(Insert(cursor, {a, (a % 2 ? "i" : "I") + std::to_string(a), 0}), 0);
  }
  // Codes as wide as the column, in two cases.
  ASSERT_EQ(Insert(cursor, {31, "CODEOFTWENTYLETTERS1", 0}), 0);
  ASSERT_EQ(Insert(cursor, {32, "codeoftwentyletters1", 0}), 0);
  // A pair of "greater or equal" and "less" is the key range walked when case is ignored; a single
  // equality is a direct search under the index's own rule. An empty list means no index condition
  // was chosen, as for the text of 21 characters, one more than the column holds.
  struct Case {
    const char* filter;
    bool ignore_case;
    std::vector<Code> chosen;
    std::vector<int32_t> rows;
  } cases[] = {
      {"NAME = 'I7'", true, {Code::kGreaterOrEqual, Code::kLess}, {7}},
      {"NAME = 'I7'", false, {Code::kEqual}, {}},
      {"NAME = 'i7'", false, {Code::kEqual}, {7}},
      {"NAME = 'CodeOfTwentyLetters1'", true, {Code::kGreaterOrEqual, Code::kLess}, {31, 32}},
      {"NAME = 'CodeOfTwentyLetters12'", true, {}, {}},
      // A leading vowel's place depends on the letter after it.
      {"NAME = '\xE0'", true, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    cursor.SetFilter(c.filter, c.ignore_case, false);
    // The plan is checked apart from the rows, because a walk over the whole table would deliver
    // the same rows and hide a range that was not used.
    EXPECT_EQ(PlanFilterScan(cursor).chosen, c.chosen);
    EXPECT_EQ(ReadA(cursor), c.rows);
  }
}

}  // namespace
}  // namespace rz::testing
