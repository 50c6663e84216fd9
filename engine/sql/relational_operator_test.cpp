/*
 * Runs the derived-table and base-table operators over a small MEMORY table and checks the column
 * names, rows and error codes that come out. Each operator is configured first with a select list,
 * condition, order or destination and then opened. Opening computes the result, which the helpers
 * read back as one text per row with the values joined by a bar. The later tests reach past the
 * fixture's table, to a stored destination table, a database file of their own and the conversion
 * of ORDER BY lists.
 */
#include "engine/sql/operators/relational_operator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "engine/base/test_helpers.h"
#include "engine/sql/operator_test_support.h"
#include "engine/sql/operators/forwarding_operators.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

// Supplies rows in neither key nor value order, with 1 and NULL repeated in K and each V
// different. Tests that compare a first row rely on "2|b" being inserted first, and the DISTINCT
// and ORDER BY tests rely on the repeats.
class RelationalOperatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_ = tables_.Make("T", {"K:I", "V:S"},
                      {{"2", "b"}, {"1", "a"}, {"NULL", "n"}, {"1", "c"}, {"NULL", "m"}});
  }
  // A derived table over T (alias T) with the select list applied.
  std::unique_ptr<TRZAO> Select(const std::vector<std::string>& items, bool distinct = false) {
    auto op = std::make_unique<TRZAOTableExpr>(ScanOf(t_, "T"));
    TRZFields list = Items(items);
    // The index of the last item, or -1 for a lone "*": {"V", "K"} gives 1, while {"T.*"} is not
    // that exact text and gives 0.
    const int32_t highest = items.size() == 1 && items[0] == "*" ? -1 : int32_t(items.size()) - 1;
    op->SetFieldList(list, highest, distinct);
    return op;
  }

  MemoryTables tables_;
  std::string t_;
};

TEST_F(RelationalOperatorTest, SelectListNamesTheResultColumns) {
  struct Case {
    std::vector<std::string> items;
    std::vector<std::string> names;
    std::string first_row;
  };
  const Case cases[] = {
      {{"*"}, {"K", "V"}, "2|b"},           {{"V", "K"}, {"V", "K"}, "b|2"},
      {{"K AS X", "V"}, {"X", "V"}, "2|b"}, {{"T.V"}, {"V"}, "b"},
      {{"T.*"}, {"K", "V"}, "2|b"},         {{"=K * 10 AS TEN", "V"}, {"TEN", "V"}, "20|b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items[0]);
    auto op = Select(c.items);
    op->Open(false, nullptr, nullptr);
    EXPECT_EQ(ResultNames(*op), c.names);
    EXPECT_EQ(ResultRows(*op).at(0), c.first_row);
  }
}

TEST_F(RelationalOperatorTest, ExpressionWithoutAliasIsNamedExprAndNumber) {
  auto op = Select({"=K + 1"});
  op->Open(false, nullptr, nullptr);
  const std::string name = ResultNames(*op).at(0);
  // Searching backwards from position 0 can match only there, so this is a prefix test. It is an
  // ASSERT because the next line cuts four characters off and parses the rest as a number.
  ASSERT_EQ(name.rfind("Expr", 0), 0u) << name;
  EXPECT_LT(std::stol(name.substr(4)), 1000000);
}

// Names are drawn below 1 000 000: among thousands of expressions some draws
// meet, and each column must still have a name of its own.
TEST_F(RelationalOperatorTest, ManyExpressionsWithoutAliasHaveNamesOfTheirOwn) {
  std::vector<std::string> items;
  for (int32_t i = 0; i < 5000; ++i) items.push_back("=K + " + std::to_string(i));
  auto op = Select(items);
  op->Open(false, nullptr, nullptr);
  const std::vector<std::string> names = ResultNames(*op);
  // Without this check a result that lost columns could still pass, since the last comparison only
  // sets the names against each other.
  ASSERT_EQ(names.size(), items.size());
  std::set<std::string> distinct;
  // Upper-casing first makes two names that differ only in case count as the same name.
  for (const std::string& name : names) distinct.insert(plat::UpperCase(name));
  EXPECT_EQ(distinct.size(), names.size());
}

TEST_F(RelationalOperatorTest, UnknownColumnsAndQualifiersAreRefused) {
  // The derived table reports an unknown qualifier and an unknown column with the same code,
  // whereas the bare scan below has another code for a wrong qualifier.
  EXPECT_EQ(NativeErrorOf([&] { Select({"Z.K"}); }), 10305);
  EXPECT_EQ(NativeErrorOf([&] { Select({"NOPE"}); }), 10305);
  auto scan = ScanOf(t_, "T");
  TRZFields items = Items({"Z.K"});
  EXPECT_EQ(NativeErrorOf([&] { scan->SetFieldList(items, 0, false); }), 30327);
  // An alias hides the table's own name, as in a subquery over the same
  // table, where the name means the outer query's row.
  TRZFields by_name = Items({t_ + ".K"});
  EXPECT_EQ(NativeErrorOf([&] { scan->SetFieldList(by_name, 0, false); }), 30327);
  TRZFields by_alias = Items({"T.K"});
  // This has no expectation of its own: an exception here would fail the test. It also shows that
  // the two refusals left the scan usable.
  scan->SetFieldList(by_alias, 0, false);
}

TEST_F(RelationalOperatorTest, DistinctKeepsOneRowPerValueNullIncluded) {
  auto op = Select({"K"}, true);
  op->Open(false, nullptr, nullptr);
  TestRows rows = ResultRows(*op);
  // Sorting keeps the test independent of the order in which DISTINCT returns its rows. The text
  // "NULL" sorts after the digits.
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (TestRows{"1", "2", "NULL"}));
}

TEST_F(RelationalOperatorTest, OrderByNameAliasOrNumber) {
  auto by_name = Select({"K", "V"});
  // The second argument names the descending columns, so V runs n, m, c, b, a and K just follows
  // along.
  by_name->SetOrderBy("V", "V", "");
  by_name->Open(false, nullptr, nullptr);
  EXPECT_EQ(ResultRows(*by_name), (TestRows{"NULL|n", "NULL|m", "1|c", "2|b", "1|a"}));

  auto by_alias = Select({"V AS W"});
  // The lower-case "w" has to find the alias W, so order names are matched without regard to case.
  by_alias->SetOrderBy("w", "", "");
  by_alias->Open(false, nullptr, nullptr);
  EXPECT_EQ(ResultRows(*by_alias), (TestRows{"a", "b", "c", "m", "n"}));

  auto by_number = Select({"V AS W", "K"});
  EXPECT_EQ(by_number->GetOrderByFieldName(1), "K");
  // Positions count from 0, so with two columns 1 is the last valid one and 2 is refused.
  EXPECT_EQ(NativeErrorOf([&] { by_number->GetOrderByFieldName(2); }), 20243);
  // Builds "K;W". NULL sorts before the numbers, and W settles the ties within the NULLs and
  // within the 1s.
  by_number->SetOrderBy(by_number->GetOrderByFieldName(1) + ";" + by_number->GetOrderByFieldName(0),
                        "", "");
  by_number->Open(false, nullptr, nullptr);
  EXPECT_EQ(ResultRows(*by_number), (TestRows{"m|NULL", "n|NULL", "a|1", "c|1", "b|2"}));
}

TEST_F(RelationalOperatorTest, BaseTableReadsInOrderWithItsCondition) {
  auto scan = ScanOf(t_, "T");
  // NULL >= 1 is not true, so both NULL rows drop out. K then ascends with V descending inside it,
  // which puts 1|c before 1|a.
  scan->SetCondition(Condition("K >= 1"));
  scan->SetOrderBy("K;V", "V", "");
  scan->Open(false, nullptr, nullptr);
  EXPECT_EQ(ResultRows(*scan), (TestRows{"1|c", "1|a", "2|b"}));
}

TEST_F(RelationalOperatorTest, OpeningFreesTheOperandsAndKeepsTheResult) {
  auto op = Select({"V"});
  // K is not in the select list, so the condition has to be evaluated on the source rows and not
  // on the result.
  op->SetCondition(Condition("K = 1"));
  op->Open(false, nullptr, nullptr);
  // The rows are read further down although the operand is already gone, so they must come from
  // the operator's own stored result.
  EXPECT_EQ(op->Left(), nullptr);
  EXPECT_TRUE(op->IsMaterialized());
  EXPECT_EQ(op->RecordCount(), 2);
  EXPECT_EQ(ResultRows(*op), (TestRows{"a", "c"}));
}

TEST_F(RelationalOperatorTest, IntoStoresTheResultInANamedTableThatOutlivesTheOperator) {
  const std::string destination = MakeUniqueName("DEST_");
  {
    // The inner scope destroys the operator before the table is opened by name, which is what
    // proves that the table lives on without it.
    auto op = Select({"V"});
    op->SetCondition(Condition("K = 2"));
    op->SetDestination(true, true, destination, "MEMORY");
    op->Open(true, nullptr, nullptr);
  }
  TRZTable stored;
  stored.SetDatabaseName("MEMORY");
  stored.SetTableName(destination);
  stored.Open();
  EXPECT_EQ(stored.FieldCount(), 1);
  EXPECT_EQ(stored.FieldByName("V")->AsString(), "b");
  EXPECT_EQ(stored.RecordCount(), 1);
  stored.Close();
  // The fixture did not create this table, so the test has to delete it itself.
  stored.DeleteTable();
}

TEST(OtherDatabaseTest, FromItemNamingAFileReadsThroughAPrivateDatabase) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("rz_sql_other_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "other.rzd").string();
  {
    TRZDatabase creator;
    creator.SetDatabaseName("OtherCreator");
    creator.SetDatabaseFileName(file);
    creator.CreateDatabase();
    creator.Open();
    TRZTable table;
    table.SetDatabaseName("OtherCreator");
    table.SetTableName("ITEMS");
    table.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    table.CreateTable();
    table.Open();
    table.AppendRecord({plat::VarFromInt(7)});
    table.Close();
    // The creator is closed before the scan opens the same file through its own database.
    creator.Close();
  }
  {
    // The file path goes in the fourth argument and no database name is given.
    TRZAOTable scan("ITEMS", "", "", file, "", false, false, "");
    scan.Open(false, nullptr, nullptr);
    EXPECT_EQ(ResultRows(scan), (TestRows{"7"}));
  }
  // The refusal comes from the constructor: nothing is opened here, and a missing file already
  // raises the error.
  EXPECT_EQ(NativeErrorOf([&] {
              TRZAOTable("ITEMS", "", "", (folder / "none.rzd").string(), "", false, false, "");
            }),
            10303);
  std::filesystem::remove_all(folder);
}

TEST(OrderByListsTest, StringsAndListsConvertBothWays) {
  // Names are trimmed and upper-cased, and the other two strings pick columns by name. Column a is
  // absent from the descending list and present in the case-insensitive one, giving ASC and
  // NO_CASE; b is the reverse, giving DESC and CASE.
  const TRZIndexColumnLists lists = OrderByStringsToLists("a; b", "B", "a");
  EXPECT_EQ(lists.field_names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(lists.directions, (std::vector<std::string>{"ASC", "DESC"}));
  EXPECT_EQ(lists.case_options, (std::vector<std::string>{"NO_CASE", "CASE"}));
  std::string columns, descending, case_insensitive;
  OrderByListsToStrings(lists, columns, descending, case_insensitive);
  // The way back yields the normalised "A;B", not the text first given.
  EXPECT_EQ(columns, "A;B");
  EXPECT_EQ(descending, "B");
  EXPECT_EQ(case_insensitive, "A");
}

}  // namespace
}  // namespace rz
