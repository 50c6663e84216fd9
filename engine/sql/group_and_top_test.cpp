/*
 * Builds operator trees by hand over small tables and checks the rows that grouping and TOP give,
 * with the error codes for refused columns. The fixture makes table T anew before each test, and
 * its helper puts a grouping with its select list over a scan but leaves it unopened. The tests
 * then set a condition, an order or a row limit where they need one, open the tree and read its
 * rows.
 */
#include <gtest/gtest.h>

#include "engine/base/test_helpers.h"
#include "engine/sql/operator_test_support.h"
#include "engine/sql/operators/forwarding_operators.h"
#include "engine/sql/operators/group_by_operator.h"
#include "engine/sql/operators/join_operator.h"

namespace rz {
namespace {

// A grouping that notes the index its opened input is read along.
class GroupNotingItsInput : public TRZAOGroupBy {
 public:
  using TRZAOGroupBy::TRZAOGroupBy;
  // The start value tells a hook that never ran from an index name that was really read.
  std::string input_index = "not opened";

 protected:
  void AfterOperandsOpened() override { input_index = Left()->ResultTable().IndexName(); }
};

class GroupAndTopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Q numbers the rows 1 to 5, so a sum shows which rows went into it: 1 + 3 = 4 for NULL, 2 + 4
    // = 6 for 1, and 5 for 2.
    t_ = tables_.Make("T", {"P:I", "Q:I"},
                      {{"NULL", "1"}, {"1", "2"}, {"NULL", "3"}, {"1", "4"}, {"2", "5"}});
  }
  // SELECT items FROM table GROUP BY keys (none when empty), not opened.
  std::unique_ptr<TRZAOGroupBy> Grouped(const std::string& table,
                                        const std::vector<std::string>& items,
                                        const std::vector<std::string>& keys) {
    TRZFields list = Items(items);
    // A local is enough here: the grouping reads the key list only while it is being constructed.
    TRZFields group_by = Items(keys);
    // Index of the last item, not a count; an empty list would give -1.
    const auto highest = static_cast<int32_t>(list.size()) - 1;
    auto op = std::make_unique<TRZAOGroupBy>(ScanOf(table, "T"), &group_by, list, highest);
    op->SetFieldList(list, highest, false);
    return op;
  }

  MemoryTables tables_;
  std::string t_;
};

TEST_F(GroupAndTopTest, GroupsAreKeyedWithNullAsOneGroup) {
  auto op = Grouped(t_, {"P", "=SUM(Q) AS S"}, {"P"});
  op->Open(false, nullptr, nullptr);
  EXPECT_EQ(ResultNames(*op), (std::vector<std::string>{"P", "S"}));
  EXPECT_EQ(ResultRows(*op), (TestRows{"NULL|4", "1|6", "2|5"}));

  auto having = Grouped(t_, {"P", "=COUNT(*) AS N"}, {"P"});
  // The condition works as HAVING, and its SUM(Q) need not be in the select list. The NULL group's
  // sum of 4 fails the test, while 6 and 5 pass.
  having->SetCondition(Condition("SUM(Q) > 4"));
  having->Open(false, nullptr, nullptr);
  EXPECT_EQ(ResultRows(*having), (TestRows{"1|2", "2|1"}));
}

// The joined rows reach the grouping sorted in memory: no index is built
// over them for that one walk. NULL keys make one group, and a key the
// other side lacks none.
TEST_F(GroupAndTopTest, GroupsOverAJoinSortTheJoinedRows) {
  const std::string u = tables_.Make("U", {"Q:I", "G:I"},
                                     {{"1", "NULL"}, {"2", "7"}, {"3", "NULL"}, {"4", "7"},
                                      {"5", "6"}, {"9", "6"}});
  TRZSelectListItem left_key;
  left_key.table_name = "T";
  left_key.column_name = "Q";
  TRZSelectListItem right_key;
  right_key.table_name = "U";
  right_key.column_name = "Q";
  auto join = std::make_unique<TRZAOJoin>(ScanOf(t_, "T"), ScanOf(u, "U"), TRZJoinType::kInner,
                                          false, TRZFields{left_key}, TRZFields{right_key},
                                          nullptr);
  TRZFields list = Items({"G", "=SUM(P) AS S", "=COUNT(*) AS N"});
  TRZFields group_by = Items({"G"});
  GroupNotingItsInput op(std::move(join), &group_by, list, 2);
  op.SetFieldList(list, 2, false);
  op.Open(false, nullptr, nullptr);
  // Rows 1 and 3 of T meet G = NULL, and both have a NULL P, so their sum is NULL though the count
  // is 2. Rows 2 and 4 meet 7 and row 5 meets 6; U's key 9 finds no partner and does not add to
  // the count of group 6.
  EXPECT_EQ(ResultRows(op), (TestRows{"NULL|NULL|2", "6|2|1", "7|2|2"}));
  EXPECT_EQ(op.input_index, "");
}

TEST_F(GroupAndTopTest, WithoutGroupByThereIsExactlyOneRow) {
  const std::string empty = tables_.Make("E", {"P:I", "Q:I"}, {});
  auto count = Grouped(empty, {"=COUNT(*) AS N"}, {});
  count->Open(false, nullptr, nullptr);
  EXPECT_EQ(ResultRows(*count), (TestRows{"0"}));

  auto sum = Grouped(t_, {"=SUM(Q) AS S", "=COUNT(P) AS C"}, {});
  sum->Open(false, nullptr, nullptr);
  // 1 + 2 + 3 + 4 + 5 = 15, and COUNT(P) leaves out the two NULLs.
  EXPECT_EQ(ResultRows(*sum), (TestRows{"15|3"}));
}

TEST_F(GroupAndTopTest, ColumnsOutsideTheGroupKeysAreRefused) {
  // The select list raises 10342, when it is set on the finished grouping. A bad key raises 20245
  // earlier, in the constructor; the alias S is refused there because it names an aggregate.
  EXPECT_EQ(NativeErrorOf([&] { Grouped(t_, {"P", "Q"}, {"P"}); }), 10342);
  EXPECT_EQ(NativeErrorOf([&] { Grouped(t_, {"Q", "=SUM(Q) AS S"}, {}); }), 10342);
  EXPECT_EQ(NativeErrorOf([&] { Grouped(t_, {"=SUM(Q) AS S"}, {"S"}); }), 20245);
  EXPECT_EQ(NativeErrorOf([&] { Grouped(t_, {"P"}, {"NOPE"}); }), 20245);
  // A select-list alias of a plain column names its column.
  auto by_alias = Grouped(t_, {"P AS G", "=SUM(Q) AS S"}, {"G"});
  by_alias->Open(false, nullptr, nullptr);
  EXPECT_EQ(ResultRows(*by_alias), (TestRows{"NULL|4", "1|6", "2|5"}));
}

TEST_F(GroupAndTopTest, TopCutsTheGroupedResultInItsOrder) {
  TRZAOSQLTopRowCount top(Grouped(t_, {"P", "=SUM(Q) AS S"}, {"P"}));
  // An empty list with -1 as its last index keeps both of the operand's columns, as the expected
  // rows show.
  TRZFields all;
  top.SetFieldList(all, -1, false);
  top.SetOrderBy("S", "S", "");
  top.SetTopRowCount(-1, 2);
  top.Open(false, nullptr, nullptr);
  // The sums come in descending order, 6, 5, 4, and the cut keeps two. A cut in key order would
  // have kept NULL|4 instead of 2|5.
  EXPECT_EQ(ResultRows(top), (TestRows{"1|6", "2|5"}));
}

TEST_F(GroupAndTopTest, TopKeepsCountedRowsFromTheFirstRowOn) {
  struct Case {
    int64_t first_row;
    int64_t count;
    std::string condition;
    TestRows rows;
  };
  // With Q > 2 the rows 3, 4 and 5 remain, and starting at the second gives 4 and 5. A count of 0
  // gives no rows, unlike -1, which sets no limit.
  const Case cases[] = {
      {-1, 3, "", {"1", "2", "3"}},
      {2, 2, "", {"2", "3"}},
      {-1, 0, "", {}},
      // The condition filters before the first row is counted.
      {2, 2, "Q > 2", {"4", "5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition + std::to_string(c.first_row));
    auto scan = ScanOf(t_, "T");
    scan->SetOrderBy("Q", "", "");
    TRZAOSQLTopRowCount top(std::move(scan));
    TRZFields items = Items({"Q"});
    top.SetFieldList(items, 0, false);
    if (!c.condition.empty()) top.SetCondition(Condition(c.condition));
    top.SetTopRowCount(c.first_row, c.count);
    top.Open(false, nullptr, nullptr);
    EXPECT_EQ(ResultRows(top), c.rows);
  }
}

}  // namespace
}  // namespace rz
