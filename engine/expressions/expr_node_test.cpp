/*
 * Exercises field, constant, comparison and boolean nodes, both built by hand and parsed from SQL
 * text. A record cursor or a fake operator supplies the column values; a node is bound to it once
 * and then read again after the record changes, without binding again. Failures are checked by
 * native error number and, for missing fields, by message text as well, so changing either breaks
 * these tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/expressions/expression.h"
#include "engine/expressions/fake_operator_test_support.h"
#include "engine/expressions/field_node.h"
#include "engine/expressions/predicate_nodes.h"
#include "engine/expressions/record_cursor_test_support.h"

namespace rz {
namespace {

using A = AdvancedFieldType;

TEST(ExprNodeTest, FieldValuesComeFromTheRecord) {
  RecordCursor cursor;
  TRZExprNodeField qty("", "qty");
  qty.BindToCursor(&cursor, nullptr, nullptr);
  EXPECT_TRUE(qty.GetValue().IsNull());  // NULL bit set: the bytes are not read
  cursor.SetQty(5);
  EXPECT_EQ(qty.GetValue().GetAsInteger(), 5);
  EXPECT_EQ(qty.GetDataType(), A::kInteger);

  // Text is referenced in place: changing the record changes the value
  // object, which is the same object on every evaluation.
  TRZExprNodeField name("t", "NAME");
  name.BindToCursor(&cursor, nullptr, nullptr);
  cursor.SetName("abc");
  TRZVariant& first = name.GetValue();
  EXPECT_EQ(first.GetAsString(), "abc");
  cursor.SetName("xyz");
  EXPECT_EQ(first.GetAsString(), "xyz");
  EXPECT_EQ(&name.GetValue(), &first);
  // The size is that of the column, 10, although the record now holds three characters.
  EXPECT_EQ(name.GetDataSize(), 10);

  TRZExprNodeField note("", "NOTE");
  note.BindToCursor(&cursor, nullptr, nullptr);
  // A text of 5000 characters must come back whole through the same kind of field node as the
  // short NAME.
  cursor.SetMemo(std::string(5000, 'm'));
  EXPECT_EQ(note.GetValue().GetAsString(), std::string(5000, 'm'));
}

// A NULL QTY passes "qty <> 3" and "qty + 1 <> 4" but fails "qty < 3 OR qty > 3", so an inequality
// must not be rewritten as a pair of range tests. With QTY 3, "qty * 2 + 1 = 7" computes 6 + 1 and
// "(qty + 1) / 2 = 2" computes 4 / 2.
TEST(ExprNodeTest, FiltersFollowSqlNullRules) {
  RecordCursor cursor;
  const struct {
    const char* filter;
    bool with_null_qty;
    bool with_qty_3;
  } kCases[] = {
      {"qty = 3", false, true},
      {"qty <> 3", true, false},
      {"qty < 3 OR qty > 3", false, false},
      {"qty * 2 + 1 = 7", false, true},
      {"qty + 1 <> 4", true, false},
      {"-qty = -3 AND qty >= 3 AND qty <= 3", false, true},
      {"qty IS NULL", true, false},
      {"NOT (qty IS NULL)", false, true},
      {"(qty + 1) / 2 = 2", false, true},
      {"name || 'b' = 'b'", true, true},
  };
  // This loop depends on the cursor starting out with a NULL QTY, so it has to run before
  // SetQty(3).
  for (const auto& c : kCases) {
    EXPECT_EQ(Filter(cursor, c.filter), c.with_null_qty) << c.filter << " with NULL";
  }
  cursor.SetQty(3);
  for (const auto& c : kCases) {
    EXPECT_EQ(Filter(cursor, c.filter), c.with_qty_3) << c.filter << " with 3";
  }
}

TEST(ExprNodeTest, AndOrNotAreThreeValued) {
  // The variant has a logical type but is NULL until assigned, so -1 is made by leaving it alone.
  auto constant = [](int value) {  // 1 true, 0 false, -1 NULL
    TRZVariant v(BaseFieldType::kLogical);
    if (value >= 0) v.SetAsBoolean(static_cast<int16_t>(value));
    return MakeConstNode(v);
  };
  auto evaluate = [&](ExprOperator op, std::vector<int> operands) {
    TRZExprNode::Children children;
    for (int operand : operands) children.push_back(constant(operand));
    TRZExprNodeBoolean node(op, true, std::move(children));
    // The reference points into the local node, so the result is reduced to an int before the node
    // is destroyed.
    const TRZVariant& value = node.GetValue();
    return value.IsNull() ? -1 : (value.GetAsBoolean() != 0 ? 1 : 0);
  };
  EXPECT_EQ(evaluate(ExprOperator::kAnd, {1, -1}), -1);
  // One false operand decides AND even when a NULL comes before it, just as one true operand
  // decides OR below.
  EXPECT_EQ(evaluate(ExprOperator::kAnd, {-1, 0}), 0);
  EXPECT_EQ(evaluate(ExprOperator::kAnd, {1, 1, 1}), 1);
  EXPECT_EQ(evaluate(ExprOperator::kOr, {-1, 1}), 1);
  EXPECT_EQ(evaluate(ExprOperator::kOr, {0, -1}), -1);
  EXPECT_EQ(evaluate(ExprOperator::kNot, {-1}), -1);
  EXPECT_EQ(evaluate(ExprOperator::kNot, {0}), 1);

  // A NULL result rejects a row unless the caller keeps it.
  TRZExpression expression(constant(-1));
  // NULL is checked first because GetBooleanValue writes false into the root's value object, and a
  // constant root does not compute its value anew.
  EXPECT_TRUE(expression.GetValue(true)->IsNull());
  EXPECT_FALSE(expression.GetBooleanValue());
  // Without a tree, GetValue reports the absence by a null pointer, while GetBooleanValue has no
  // value to convert and raises 30110.
  TRZExpression empty;
  EXPECT_EQ(empty.GetValue(false), nullptr);
  EXPECT_EQ(NativeErrorOf([&] { empty.GetBooleanValue(); }), 30110);
}

TEST(ExprNodeTest, KeyValueComparisonsTreatNullAsAValue) {
  RecordCursor cursor;
  std::vector<TRZVariant> values(1);
  // Clear gives the key value a type and leaves it NULL, which is the case under test.
  values[0].Clear(BaseFieldType::kInteger);
  TRZExpression expression;
  expression.BuildKeyValuesCondition(&cursor, "QTY", values, false, false);
  EXPECT_TRUE(expression.GetBooleanValue());  // NULL equals NULL here
  cursor.SetQty(1);
  EXPECT_FALSE(expression.GetBooleanValue());
  TRZVariant two;
  two.SetAsInteger(2);
  // The second build replaces the first condition in the same object; QTY is 1 by now, so 1 < 2
  // holds.
  expression.BuildFieldComparison(&cursor, "QTY", ExprOperator::kLess, two);
  EXPECT_TRUE(expression.GetBooleanValue());
}

TEST(ExprNodeTest, TypesOfConditionsAndArithmetic) {
  RecordCursor cursor;
  TRZExpression condition;
  condition.ParseFilter(&cursor, "qty > 1", false, false);
  // A comparison used as a value is a truth value, whatever its operands.
  EXPECT_EQ(condition.GetDataType(), A::kLogical);
  condition.ParseFilter(&cursor, "qty IS NULL AND price = 1", false, false);
  EXPECT_EQ(condition.GetDataType(), A::kLogical);

  // Sizes are nonzero for text only: NAME has 10 and 'abc' adds 3, which gives 13. The literal
  // 2147483647 is typed as a large integer although it would fit 32 bits.
  const struct {
    const char* sql;
    A type;
    int32_t size;
  } kCases[] = {
      {"qty + 1", A::kInteger, 0},       {"qty * price", A::kFloat, 0},
      {"name || 'abc'", A::kString, 13}, {"2147483647", A::kLargeint, 0},
      {"'abcd'", A::kString, 4},
  };
  for (const auto& c : kCases) {
    TRZLexer lexer(c.sql, nullptr);
    // The lexer must be moved to a command before parsing; ParseFilter does this itself,
    // ParseValueExpression leaves it to the caller.
    lexer.NextCommand();
    TRZExpression expression;
    expression.ParseValueExpression(nullptr, lexer);
    // ParseValueExpression does not bind, and a field has no type before binding, so this must
    // come before the type and size are read.
    expression.BindToCursor(&cursor, nullptr, nullptr);
    EXPECT_EQ(expression.GetDataType(), c.type) << c.sql;
    EXPECT_EQ(expression.GetDataSize(), c.size) << c.sql;
  }
}

TEST(ExprNodeTest, BindingErrors) {
  RecordCursor cursor;
  TRZExprNodeField field("", "QTY");
  // An unbound field fails with a different number for each use: 30196 for its value, 30284 for
  // its type and 30202 for binding to no cursor at all.
  EXPECT_EQ(NativeErrorOf([&] { field.GetValue(); }), 30196);
  EXPECT_EQ(NativeErrorOf([&] { field.GetDataType(); }), 30284);
  EXPECT_EQ(NativeErrorOf([&] { field.BindToCursor(nullptr, nullptr, nullptr); }), 30202);
  TRZExprNodeField missing("", "NOPE");
  const ERZException error = CaughtERZ([&] { missing.BindToCursor(&cursor, nullptr, nullptr); });
  EXPECT_EQ(error.NativeError(), 30115);
  EXPECT_NE(error.Message().find("Field 'NOPE' not found"), std::string::npos);
}

TEST(ExprNodeTest, FieldsBoundToARelationalOperator) {
  FakeOperator columns({{"T", "A", A::kInteger, 0}, {"T", "B", A::kString, 20}});
  columns.Value(0).SetAsInteger(41);
  columns.Value(1).SetAsString("xyz");
  TRZExprNodeField a("T", "A");
  a.BindToAO(&columns, nullptr, nullptr);
  EXPECT_EQ(a.GetValue().GetAsInteger(), 41);
  EXPECT_EQ(a.GetDataType(), A::kInteger);
  TRZExprNodeField b("", "B");
  // The first operator is absent, so the column can only come from the second one, which also
  // makes the node an outer reference, as checked at the end.
  b.BindToAO(nullptr, &columns, nullptr);  // found in the outer operator
  EXPECT_EQ(b.GetValue().GetAsString(), "xyz");
  EXPECT_EQ(b.GetDataSize(), 20);
  // Column A exists, but only under table T, so the qualifier U must make the lookup fail.
  TRZExprNodeField other("U", "A");
  const ERZException error = CaughtERZ([&] { other.BindToAO(&columns, nullptr, nullptr); });
  EXPECT_EQ(error.NativeError(), 30197);
  EXPECT_NE(error.Message().find("Field 'U.A' not found"), std::string::npos);

  // Neither operator is given a column C, so IsBoundTo answers false here instead of raising an
  // error as BindToAO does above.
  TRZExprNodeField outer("", "C");
  EXPECT_FALSE(outer.IsBoundTo(&columns, nullptr, nullptr));
  EXPECT_TRUE(b.IsBoundTo(nullptr, &columns, nullptr));
  EXPECT_TRUE(b.IsOuterReference());
}

}  // namespace
}  // namespace rz
