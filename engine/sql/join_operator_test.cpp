/*
 * Builds join operators directly over scans of small memory tables, without SQL text, and checks
 * their rows, column names and key errors. The fixture's Join makes the usual join of A and B and
 * passes it to Select, which sets the field list and opens it; only then are rows read. Rows are
 * compared unsorted, so the expected lists also fix the output order. Key errors are raised by the
 * constructor, before any open.
 */
#include "engine/sql/operators/join_operator.h"

#include <gtest/gtest.h>

#include "engine/base/test_helpers.h"
#include "engine/sql/operator_test_support.h"

namespace rz {
namespace {

TRZSelectListItem Ref(const std::string& table, const std::string& column) {
  TRZSelectListItem item;
  item.table_name = table;
  item.column_name = column;
  return item;
}

class JoinOperatorTest : public ::testing::Test {
 protected:
  // Key 2 is repeated on both sides, 1 is only in A and 3 only in B, and neither table is stored
  // in key order, so matches, outer rows and ordering all show.
  void SetUp() override {
    a_ = tables_.Make("A", {"K:I", "V:S"}, {{"2", "a2"}, {"1", "a1"}, {"2", "a3"}});
    b_ = tables_.Make("B", {"K:I", "W:S"}, {{"3", "b3"}, {"2", "b1"}, {"2", "b2"}});
  }
  // left JOIN right ON left.K = right.K [AND remainder], selecting items.
  std::unique_ptr<TRZAO> Join(TRZJoinType type, const std::string& remainder = "",
                              const std::vector<std::string>& items = {"*"}) {
    // The arguments run left, right, type, natural flag, left keys, right keys, remainder; with a
    // null remainder the keys alone decide.
    auto join = std::make_unique<TRZAOJoin>(ScanOf(a_, "A"), ScanOf(b_, "B"), type, false,
                                            TRZFields{Ref("A", "K")}, TRZFields{Ref("B", "K")},
                                            remainder.empty() ? nullptr : Condition(remainder));
    Select(*join, items);
    return join;
  }
  static void Select(TRZAO& op, const std::vector<std::string>& items) {
    TRZFields list = Items(items);
    const bool all = items.size() == 1 && items[0] == "*";
    // The second argument is the index of the last item, 1 for K and W, or -1 when * stands alone.
    op.SetFieldList(list, all ? -1 : static_cast<int32_t>(items.size()) - 1, false);
    op.Open(false, nullptr, nullptr);
  }

  MemoryTables tables_;
  std::string a_;
  std::string b_;
};

// Keys come out ascending, so A's unmatched key 1 stands before the four pairs of key 2 and B's
// unmatched key 3 after them; the full join has 1 + 4 + 1 = 6 rows.
TEST_F(JoinOperatorTest, KeyedJoinsCombineEqualKeysAndKeepTheirOuterRows) {
  const TestRows matches = {"2|a2|2|b1", "2|a2|2|b2", "2|a3|2|b1", "2|a3|2|b2"};
  struct Case {
    TRZJoinType type;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {TRZJoinType::kInner, "", ""},
      {TRZJoinType::kLeft, "1|a1|NULL|NULL", ""},
      {TRZJoinType::kRight, "", "NULL|NULL|3|b3"},
      {TRZJoinType::kFull, "1|a1|NULL|NULL", "NULL|NULL|3|b3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    auto join = Join(c.type);
    TestRows expected;
    if (!c.before.empty()) expected.push_back(c.before);
    expected.insert(expected.end(), matches.begin(), matches.end());
    if (!c.after.empty()) expected.push_back(c.after);
    EXPECT_EQ(ResultRows(*join), expected);
    EXPECT_EQ(ResultNames(*join), (std::vector<std::string>{"K", "V", "K_1", "W"}));
  }
}

TEST_F(JoinOperatorTest, OnRemainderDecidesWhichPairsMatch) {
  struct Case {
    TRZJoinType type;
    TestRows rows;
  };
  const Case cases[] = {
      {TRZJoinType::kInner, {"2|a2|2|b2", "2|a3|2|b2"}},
      {TRZJoinType::kLeft, {"1|a1|NULL|NULL", "2|a2|2|b2", "2|a3|2|b2"}},
      {TRZJoinType::kRight, {"2|a2|2|b2", "2|a3|2|b2", "NULL|NULL|2|b1", "NULL|NULL|3|b3"}},
      {TRZJoinType::kFull,
       {"1|a1|NULL|NULL", "2|a2|2|b2", "2|a3|2|b2", "NULL|NULL|2|b1", "NULL|NULL|3|b3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    EXPECT_EQ(ResultRows(*Join(c.type, "B.W = 'b2'")), c.rows);
  }
}

// The full join returns the NULL row of each side by itself, hence two equal rows. NULL comes
// ahead of 1 although R stores its NULL last.
TEST_F(JoinOperatorTest, NullKeysNeverMatch) {
  const std::string l = tables_.Make("L", {"K:I"}, {{"NULL"}, {"1"}});
  const std::string r = tables_.Make("R", {"K:I"}, {{"1"}, {"NULL"}});
  struct Case {
    TRZJoinType type;
    TestRows rows;
  };
  const Case cases[] = {
      {TRZJoinType::kInner, {"1|1"}},
      {TRZJoinType::kLeft, {"NULL|NULL", "1|1"}},
      {TRZJoinType::kFull, {"NULL|NULL", "NULL|NULL", "1|1"}},
  };
  for (const Case& c : cases) {
    auto join =
        std::make_unique<TRZAOJoin>(ScanOf(l, "L"), ScanOf(r, "R"), c.type, false,
                                    TRZFields{Ref("L", "K")}, TRZFields{Ref("R", "K")}, nullptr);
    Select(*join, {"*"});
    EXPECT_EQ(ResultRows(*join), c.rows);
  }
}

TEST_F(JoinOperatorTest, CrossJoinIsTheLeftMajorProduct) {
  const std::string x = tables_.Make("X", {"N:I"}, {{"1"}, {"2"}});
  const std::string y = tables_.Make("Y", {"M:S"}, {{"p"}, {"q"}, {"r"}});
  TRZAOJoin join(ScanOf(x), ScanOf(y), TRZJoinType::kCross, false, {}, {}, nullptr);
  Select(join, {"*"});
  EXPECT_EQ(ResultRows(join), (TestRows{"1|p", "1|q", "1|r", "2|p", "2|q", "2|r"}));
}

TEST_F(JoinOperatorTest, NaturalAndUsingJoinOnTheCommonColumn) {
  // With the natural flag the key lists stay empty and the join uses K, the one name A and B
  // share.
  TRZAOJoin natural(ScanOf(a_, "A"), ScanOf(b_, "B"), TRZJoinType::kInner, true, {}, {}, nullptr);
  Select(natural, {"V", "W"});
  EXPECT_EQ(ResultRows(natural), (TestRows{"a2|b1", "a2|b2", "a3|b1", "a3|b2"}));

  // USING (K) reaches the join as the column qualified by each side.
  auto using_k = Join(TRZJoinType::kLeft, "", {"K", "W"});
  EXPECT_EQ(ResultRows(*using_k), (TestRows{"1|NULL", "2|b1", "2|b2", "2|b1", "2|b2"}));
}

TEST_F(JoinOperatorTest, ColumnNamesBindToTheLeftSideAndGetUniqueSuffixes) {
  // K is in both sides: unqualified it is the left one; the right one is K_1.
  struct Case {
    std::vector<std::string> items;
    std::vector<std::string> names;
    std::string last_row;
  };
  const Case cases[] = {
      {{"K", "W"}, {"K", "W"}, "NULL|b3"},
      {{"K_1"}, {"K_1"}, "3"},
      {{"B.K AS BK", "A.K"}, {"BK", "K"}, "3|NULL"},
  };
  for (const Case& c : cases) {
    auto join = Join(TRZJoinType::kRight, "", c.items);
    EXPECT_EQ(ResultNames(*join), c.names);
    // The last row is B's unmatched key 3, where everything from A is NULL, so it tells which side
    // a name was bound to: K gives NULL and K_1 gives 3.
    EXPECT_EQ(ResultRows(*join).back(), c.last_row);
  }

  // A third K becomes K_12.
  const std::string c = tables_.Make("C", {"K:I"}, {{"2"}});
  auto inner = std::make_unique<TRZAOJoin>(ScanOf(a_, "A"), ScanOf(b_, "B"), TRZJoinType::kCross,
                                           false, TRZFields{}, TRZFields{}, nullptr);
  TRZAOJoin outer(std::move(inner), ScanOf(c, "C"), TRZJoinType::kCross, false, {}, {}, nullptr);
  std::vector<std::string> names;
  // Columns() is read without Select, so the names must be there before the join is opened.
  for (const TRZFieldLink& column : outer.Columns()) names.push_back(column.name);
  EXPECT_EQ(names, (std::vector<std::string>{"K", "V", "K_1", "W", "K_12"}));
}

TEST_F(JoinOperatorTest, KeyErrors) {
  const std::string c = tables_.Make("C", {"X:I"}, {{"1"}});
  auto make = [&](const std::string& right, bool natural, TRZFields first, TRZFields second) {
    TRZAOJoin join(ScanOf(a_, "A"), ScanOf(right, "R"), TRZJoinType::kInner, natural,
                   std::move(first), std::move(second), nullptr);
  };
  // C has only X, so a natural join finds no common column; giving no keys at all ends in the same
  // code.
  EXPECT_EQ(NativeErrorOf([&] { make(c, true, {}, {}); }), 10333);
  EXPECT_EQ(NativeErrorOf([&] { make(c, false, {}, {}); }), 10333);
  EXPECT_EQ(NativeErrorOf([&] { make(c, false, {Ref("A", "K")}, {}); }), 10330);
  EXPECT_EQ(NativeErrorOf([&] { make(c, false, {Ref("A", "NOPE")}, {Ref("R", "X")}); }), 10331);
  EXPECT_EQ(NativeErrorOf([&] { make(c, false, {Ref("A", "K")}, {Ref("R", "NOPE")}); }), 10332);
  // Both columns belong to the left operand, so the pair does not connect the two sides.
  EXPECT_EQ(NativeErrorOf([&] { make(c, false, {Ref("A", "K")}, {Ref("A", "V")}); }), 10334);
  // A key given as the right operand's column first is swapped into place.
  make(c, false, {Ref("R", "X")}, {Ref("A", "K")});
}

}  // namespace
}  // namespace rz
