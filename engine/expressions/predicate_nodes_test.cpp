/*
 * Evaluates SQL conditions given as text and checks their truth, mainly where NULL, letter case or
 * a subquery decides it. Plain predicates go through Filter, which parses and evaluates one text
 * against a RecordCursor. The subquery tests share a fixture in which a StubQuery supplies the
 * rows, a RecordCursor the outer record, and Parse ties an expression to both. The record is read
 * at evaluation, so a test may change it between two calls, whereas the rows must be in place
 * before the first one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/expressions/expression.h"
#include "engine/expressions/fake_operator_test_support.h"
#include "engine/expressions/record_cursor_test_support.h"
#include "engine/expressions/stub_query_test_support.h"

namespace rz {
namespace {

// Each filter runs twice, first with NAME still NULL and then with 'b', so one row of the table
// shows both the NULL rule and the case rule. With 'b', "name IN ('B', 'x')" holds and "name =
// 'B'" does not.
TEST(PredicateNodesTest, InBetweenIgnoreCaseWhileEqualsAndLikeDoNot) {
  RecordCursor cursor;
  const struct {
    const char* filter;
    bool with_null_name;
    bool with_name_b;
  } kCases[] = {
      {"name IN ('B', 'x')", false, true},
      {"name NOT IN ('x')", false, true},
      {"NOT (name IN ('x'))", false, true},  // NULL stays NULL under NOT
      {"name IN ('x', NULL)", false, false},
      {"name = 'B'", false, false},
      {"name <> 'B'", true, true},
      {"name BETWEEN 'A' AND 'C'", false, true},
      {"name NOT BETWEEN 'A' AND 'C'", false, false},
      {"name BETWEEN 'c' AND 'a'", false, false},
      {"name LIKE 'B'", false, false},
      {"name LIKE 'b%'", false, true},
      {"name NOT LIKE 'B_'", false, true},
      {"name IS NULL OR name LIKE 'x'", true, false},
  };
  // This loop has to come before SetName: a new cursor starts with its fields NULL, and that is
  // the state tested here.
  for (const auto& c : kCases) {
    EXPECT_EQ(Filter(cursor, c.filter), c.with_null_name) << c.filter << " with NULL";
  }
  cursor.SetName("b");
  for (const auto& c : kCases) {
    EXPECT_EQ(Filter(cursor, c.filter), c.with_name_b) << c.filter << " with 'b'";
  }
  // The error comes from the operand types: QTY holds a value here, and LIKE still refuses it
  // because it is not text.
  cursor.SetQty(5);
  EXPECT_EQ(NativeErrorOf([&] { Filter(cursor, "qty LIKE 5"); }), 30120);
}

// A condition over QTY and NAME with subqueries answered by the query.
class SubqueryTest : public ::testing::Test {
 protected:
  // NextCommand has to load the first token before ParseCondition reads from the lexer. Binding
  // comes last and lets the result be evaluated repeatedly while the test changes the cursor's
  // record.
  std::unique_ptr<TRZExpression> Parse(std::string_view sql) {
    TRZLexer lexer(sql, nullptr);
    lexer.NextCommand();
    auto expression = std::make_unique<TRZExpression>();
    expression->ParseCondition(&query_, lexer);
    expression->BindToCursor(&cursor_, nullptr, nullptr);
    return expression;
  }
  bool Evaluate(std::string_view sql) { return Parse(sql)->GetBooleanValue(); }
  // Replaces the earlier rows, one integer per row of a single-column result. A NULL row has to be
  // appended after this call, since the clear would drop it.
  void SetRows(const std::vector<int>& rows) {
    query_.values.clear();
    for (int row : rows) query_.values.emplace_back().SetAsInteger(row);
  }

  StubQuery query_;
  RecordCursor cursor_;
};

// ALL needs the comparison to hold for each row, ANY and SOME for at least one. With rows 1 and
// NULL and qty 3, 3 > 1 holds but 3 > NULL does not, so ALL fails and ANY succeeds.
TEST_F(SubqueryTest, QuantifiedComparisons) {
  const struct {
    std::vector<int> rows;
    bool with_null;
    int qty;
    const char* condition;
    bool expected;
  } kCases[] = {
      // Over no rows ALL holds and ANY does not.
      {{}, false, 1, "qty > ALL (SELECT a FROM t)", true},
      {{}, false, 1, "qty > ANY (SELECT a FROM t)", false},
      {{}, false, 1, "qty = SOME (SELECT a FROM t)", false},
      {{1, 2}, false, 3, "qty > ALL (SELECT a FROM t)", true},
      {{1, 2}, false, 2, "qty > ALL (SELECT a FROM t)", false},
      {{1, 2}, false, 2, "qty > ANY (SELECT a FROM t)", true},
      {{1, 2}, false, 2, "qty <> ALL (SELECT a FROM t)", false},
      {{1, 2}, false, 3, "qty <> ALL (SELECT a FROM t)", true},
      {{1, 2}, false, 1, "qty <= ALL (SELECT a FROM t)", true},
      // A comparison with NULL never holds.
      {{1}, true, 3, "qty > ALL (SELECT a FROM t)", false},
      {{1}, true, 3, "qty > ANY (SELECT a FROM t)", true},
      {{2}, false, 2, "qty IN (SELECT a FROM t)", true},
      {{2}, false, 3, "qty NOT IN (SELECT a FROM t)", true},
      {{2}, false, 3, "EXISTS (SELECT a FROM t)", true},
      {{}, false, 3, "EXISTS (SELECT a FROM t)", false},
      {{7}, false, 7, "(SELECT a FROM t) = qty", true},
  };
  for (const auto& c : kCases) {
    SetRows(c.rows);
    if (c.with_null) query_.values.emplace_back(BaseFieldType::kInteger);
    cursor_.SetQty(c.qty);
    EXPECT_EQ(Evaluate(c.condition), c.expected) << c.condition << " qty " << c.qty;
  }
}

// Unlike IN with a list, IN with a subquery respects case: 'a' does not find the row 'A'. The NULL
// forms differ as well, because a NULL name makes NOT IN true here but leaves it NULL with a list.
TEST_F(SubqueryTest, InComparesAsEqualsDoesAndNullIsNeverIn) {
  query_.values.emplace_back().SetAsString("A");
  query_.values.emplace_back(BaseFieldType::kString);  // a NULL row
  cursor_.SetName("a");
  EXPECT_FALSE(Evaluate("name IN (SELECT s FROM t)"));
  cursor_.SetName("A");
  EXPECT_TRUE(Evaluate("name IN (SELECT s FROM t)"));
  // A variant without a value takes the NULL branch of SetFieldValue, which puts NAME back to NULL
  // after the 'A' above.
  TRZVariant null_name;
  cursor_.Set(1, null_name);
  // IN is "= ANY" and NOT IN "<> ALL", with the comparisons' NULL rule: a
  // NULL value equals no row and differs from every one.
  EXPECT_FALSE(Evaluate("name IN (SELECT s FROM t)"));
  EXPECT_FALSE(Evaluate("name = ANY (SELECT s FROM t)"));
  EXPECT_TRUE(Evaluate("name NOT IN (SELECT s FROM t)"));
  EXPECT_TRUE(Evaluate("name <> ALL (SELECT s FROM t)"));
  EXPECT_FALSE(Evaluate("name = 'A'"));
  EXPECT_TRUE(Evaluate("name <> 'A'"));
}

// A subquery used as a single value must give exactly one row: two rows raise 20247 and none
// raises 20249. IN accepts any number of rows but one column, hence 20246 for two.
TEST_F(SubqueryTest, ResultShapeErrors) {
  cursor_.SetQty(1);
  SetRows({1, 2});
  EXPECT_EQ(NativeErrorOf([&] { Evaluate("(SELECT a FROM t) = qty"); }), 20247);
  SetRows({});
  EXPECT_EQ(NativeErrorOf([&] { Evaluate("(SELECT a FROM t) = qty"); }), 20249);
  SetRows({1});
  query_.field_count = 2;
  const ERZException error = CaughtERZ([&] { Evaluate("qty IN (SELECT a, b FROM t)"); });
  EXPECT_EQ(error.NativeError(), 20246);
  EXPECT_NE(error.Message().find("FieldCount=2"), std::string::npos);
  // EXISTS takes any shape.
  EXPECT_TRUE(Evaluate("EXISTS (SELECT a, b FROM t)"));
}

TEST_F(SubqueryTest, AnUncorrelatedResultIsKeptAndACorrelatedOneRunsEachTime) {
  FakeOperator outer(std::vector<FakeOperator::Column>{{"T", "A"}});
  SetRows({1, 2});
  auto expression = Parse("qty IN (SELECT a FROM t)");
  EXPECT_TRUE(expression->Root()->Child(1).IsBoundTo(&outer, nullptr, nullptr));
  // The repeated 1 and the later values all reuse the rows of the first run, so the count stays at
  // 1 although QTY changes.
  for (int qty : {1, 1, 3, 2}) {
    cursor_.SetQty(qty);
    EXPECT_EQ(expression->GetBooleanValue(), qty != 3);
  }
  EXPECT_EQ(query_.runs, 1);

  // Set before the second expression is parsed and bound, so that its subquery counts as
  // correlated. It then runs twice for two evaluations, even though the outer record is the same
  // both times.
  query_.depends_on_outer = true;
  query_.runs = 0;
  auto correlated = Parse("EXISTS (SELECT a FROM t WHERE a = qty)");
  EXPECT_TRUE(correlated->Root()->Child(0).IsBoundTo(&outer, nullptr, nullptr));
  correlated->GetBooleanValue();
  correlated->GetBooleanValue();
  EXPECT_EQ(query_.runs, 2);
  // The run sees the outer record it is bound to.
  EXPECT_EQ(query_.last_request.outer_cursor, &cursor_);
  EXPECT_EQ(query_.last_request.outer_record, cursor_.CurrentRecordBuffer());
  // Without its outer operator the subquery does not compile fully.
  EXPECT_FALSE(correlated->Root()->Child(0).IsBoundTo(nullptr, nullptr, nullptr));
}

TEST_F(SubqueryTest, ScalarTypeComesFromTheQuery) {
  auto expression = Parse("(SELECT s FROM t) = name");
  // Assigned after parsing, so a type fixed while parsing would not show it; the node has to take
  // the type from the query later.
  query_.field_type = AdvancedFieldType::kString;
  EXPECT_EQ(expression->Root()->Child(0).GetDataType(), AdvancedFieldType::kString);
  EXPECT_EQ(expression->Root()->Child(0).GetDataSize(), 7);
}

}  // namespace
}  // namespace rz
