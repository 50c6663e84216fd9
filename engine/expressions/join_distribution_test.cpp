/*
 * Checks how a parsed condition is taken apart and rewritten: conjuncts sink into the inputs of a
 * join, equalities across its two sides become pairs of join fields, and select-list aliases turn
 * into their columns. Each test parses SQL text, runs one operation on the expression, and mostly
 * compares printed trees. Where conjuncts move, both what was taken and what stayed behind are
 * checked, so a conjunct that is lost or kept twice makes a test fail.
 */
#include <gtest/gtest.h>

#include "engine/base/test_helpers.h"
#include "engine/expressions/fake_operator_test_support.h"

namespace rz {
namespace {

std::unique_ptr<TRZExpression> Parse(std::string_view sql) {
  TRZLexer lexer(sql, nullptr);
  lexer.NextCommand();
  auto expression = std::make_unique<TRZExpression>();
  expression->ParseCondition(nullptr, lexer);
  return expression;
}

// An operator that was given no condition reads as an empty string, so a test can assert that
// nothing sank there.
std::string ConditionOf(const FakeOperator& op) {
  return op.Condition() == nullptr ? "" : TreeText(op.Condition()->Root());
}

// A join of L (a, b) and R (c, d).
struct JoinFixture {
  explicit JoinFixture(bool outer = false)
      : left({{"L", "a"}, {"L", "b"}}),
        right({{"R", "c"}, {"R", "d"}}),
        join({{"L", "a"}, {"L", "b"}, {"R", "c"}, {"R", "d"}}, &left, &right, outer) {}
  // The join is given the addresses of its two siblings, so a copied fixture would still point at
  // the inputs of the original.
  FakeOperator left, right, join;
};

TEST(JoinDistributionTest, ConjunctsSinkToTheDeepestOperatorThatHasTheirColumns) {
  JoinFixture tree;
  auto condition = Parse("L.a = 1 AND R.c = 2 AND L.b = R.d AND x = 3 AND L.a + R.c > 0");
  condition->DistributeToJoins(&tree.join, nullptr, nullptr);
  // L.a = 1 needs only the left input and R.c = 2 only the right; the two conjuncts that need both
  // sides stop at the join. No operator has x, so that conjunct stays in the expression, under an
  // AND with a single child.
  EXPECT_EQ(ConditionOf(tree.left), "(= L.a 1:INTEGER)");
  EXPECT_EQ(ConditionOf(tree.right), "(= R.c 2:INTEGER)");
  EXPECT_EQ(ConditionOf(tree.join), "(AND (= L.b R.d) (> (+ L.a R.c) 0:INTEGER))");
  EXPECT_EQ(TreeText(condition->Root()), "(AND (= x 3:INTEGER))");

  // Nothing sinks below an outer join; a root taken whole leaves none.
  JoinFixture outer(true);
  auto all = Parse("L.a = 1 AND R.c = 2");
  all->DistributeToJoins(&outer.join, nullptr, nullptr);
  EXPECT_EQ(ConditionOf(outer.left), "");
  EXPECT_EQ(ConditionOf(outer.join), "(AND (= L.a 1:INTEGER) (= R.c 2:INTEGER))");
  EXPECT_EQ(all->Root(), nullptr);

  // An aggregate stays above every operator but a grouping one.
  FakeOperator table({{"T", "a"}, {"T", "b"}});
  auto aggregate = Parse("SUM(a) > 1");
  aggregate->DistributeToJoins(&table, nullptr, nullptr);
  EXPECT_EQ(ConditionOf(table), "");
  EXPECT_EQ(TreeText(aggregate->Root()), "(> (SUM a) 1:INTEGER)");
}

TEST(JoinDistributionTest, EqualitiesBetweenTheTwoSidesBecomeJoinFields) {
  JoinFixture tree;
  auto condition = Parse("R.d = L.b AND L.a = 1 AND L.a = L.b AND L.b = R.c");
  std::vector<TRZSelectListItem> first, second;
  EXPECT_EQ(condition->ExtractJoinFields(&tree.left, &tree.right, first, second), 2);
  ASSERT_EQ(first.size(), 2u);
  // The pairs follow the written order of the operands, not the sides: R.d = L.b puts the right
  // input's column in first. L.a = L.b has both columns on one side and remains a condition.
  EXPECT_EQ(first[0].table_name + "." + first[0].column_name, "R.d");
  EXPECT_EQ(second[0].table_name + "." + second[0].column_name, "L.b");
  EXPECT_EQ(first[1].column_name, "b");
  EXPECT_EQ(second[1].column_name, "c");
  EXPECT_EQ(TreeText(condition->Root()), "(AND (= L.a 1:INTEGER) (= L.a L.b))");

  auto single = Parse("L.a = R.c");
  // The vectors still hold the pairs of the call before, yet the result is 1: it counts only what
  // this call extracted.
  EXPECT_EQ(single->ExtractJoinFields(&tree.left, &tree.right, first, second), 1);
  EXPECT_EQ(single->Root(), nullptr);

  FakeOperator both_left({{"L", "k"}, {"L", "j"}});
  FakeOperator both_right({{"R", "k"}, {"R", "j"}});
  auto ambiguous = Parse("k = L.k");
  // The bare k is found once in each input, two matches in all, which raises 10404, the code for
  // the first operand.
  EXPECT_EQ(
      NativeErrorOf([&] { ambiguous->ExtractJoinFields(&both_left, &both_right, first, second); }),
      10404);
}

// An alias means its column where the tables read have no column of that
// name; a column of the name comes first.
TEST(JoinDistributionTest, SelectListAliasesNameTheirColumns) {
  std::vector<TRZSelectListItem> items(4);
  items[0].column_name = "CUST_NO";
  items[0].alias = "code";
  items[1].is_expression = true;
  items[1].alias = "total";
  items[2].table_name = "c";
  items[2].column_name = "CUST_NAME";
  items[2].alias = "name";
  items[3].column_name = "CUST_NO";
  items[3].alias = "kind";
  FakeOperator from({{"c", "CUST_NO"}, {"c", "CUST_NAME"}, {"c", "kind"}});
  auto condition =
      Parse("code = 1 AND total = 2 AND c.name = 'x' AND d.name = 'y' AND kind = 3");
  condition->ResolveSelectListItems(items, {&from});
  // Only code and c.name are replaced. The item behind total is an expression, d.name has another
  // qualifier than its item's table c, and kind is a real column of the table read.
  EXPECT_EQ(TreeText(condition->Root()),
            "(AND (= CUST_NO 1:INTEGER) (= total 2:INTEGER) (= c.CUST_NAME 'x':STRING) "
            "(= d.name 'y':STRING) (= kind 3:INTEGER))");
}

}  // namespace
}  // namespace rz
