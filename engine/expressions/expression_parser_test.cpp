/*
 * Parses short SQL texts and compares the printed tree, or the native code of the raised error,
 * with what stands beside each text. A text goes through a lexer placed on its first command, then
 * into an expression whose root is printed as nested parentheses, operator first. No cursor is
 * set, so column names stay unresolved and may be invented. A change in tree shape or in printing
 * shows up as a different string.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/base/test_helpers.h"
#include "engine/expressions/expression.h"
#include "engine/expressions/function_nodes.h"
#include "engine/expressions/stub_query_test_support.h"

namespace rz {
namespace {

// The null query is enough for texts without subqueries. Grammar errors pass through to the
// caller, which the error tests depend on.
std::string ConditionTree(std::string_view sql, const TRZSQLParams* params = nullptr,
                          bool partial = false) {
  TRZLexer lexer(sql, params);
  // The parser starts at the lexer's current token, so a command has to be made current first;
  // without one ParseCondition raises 30118.
  lexer.NextCommand();
  TRZExpression expression;
  // Has to be set before parsing, because the star is stripped from the constant while the tree is
  // built, not when the comparison is evaluated.
  expression.SetPartialCompare(partial);
  expression.ParseCondition(nullptr, lexer);
  return TreeText(expression.Root());
}

std::string ValueTree(std::string_view sql) {
  TRZLexer lexer(sql, nullptr);
  lexer.NextCommand();
  TRZExpression expression;
  expression.ParseValueExpression(nullptr, lexer);
  return TreeText(expression.Root());
}

// NOT binds tighter than AND, and AND tighter than OR, so the second case is an OR whose second
// operand is the AND. A chain of ANDs, even a parenthesised one, is kept flat in one node, while a
// chain of ORs nests to the left. The last case shows that parsing stops after the condition and
// leaves the remaining words alone.
TEST(ExpressionParserTest, ConditionsToTrees) {
  const struct {
    const char* sql;
    const char* tree;
  } kCases[] = {
      {"a = 1", "(= a 1:INTEGER)"},
      {"a = 1 OR b = 2 AND NOT c = 3",
       "(OR (= a 1:INTEGER) (AND (= b 2:INTEGER) (NOT (= c 3:INTEGER))))"},
      {"a = 1 AND (b = 2 AND c = 3)", "(AND (= a 1:INTEGER) (= b 2:INTEGER) (= c 3:INTEGER))"},
      {"a = 1 OR b = 1 OR c = 1", "(OR (OR (= a 1:INTEGER) (= b 1:INTEGER)) (= c 1:INTEGER))"},
      {"t.a <> 'x'", "(<> t.a 'x':STRING)"},
      {"[my field] >= -5", "(>= my field (- 5:INTEGER))"},
      {"a LIKE 'x%' AND b NOT LIKE 'y'", "(AND (LIKE a 'x%':STRING) (NOT LIKE b 'y':STRING))"},
      {"a IS NULL OR b IS NOT NULL", "(OR (IS NULL a) (IS NOT NULL b))"},
      {"d BETWEEN 1 AND 2 AND e NOT BETWEEN 3 AND 4",
       "(AND (BETWEEN d 1:INTEGER 2:INTEGER) (NOT BETWEEN e 3:INTEGER 4:INTEGER))"},
      // "1 -2" is one item, a difference, as in any SQL.
      {"x IN (1 -2)", "(IN x (+ 1:INTEGER (- 2:INTEGER)))"},
      {"x IN (1, -2, 'a') AND y NOT IN (3)",
       "(AND (IN x 1:INTEGER (- 2:INTEGER) 'a':STRING) (NOT IN y 3:INTEGER))"},
      {"(a = 1) IS NOT TRUE", "(NOT (= a 1:INTEGER))"},
      {"a = 1 IS FALSE", "(NOT (= a 1:INTEGER))"},
      {"(a = 1) IS UNKNOWN", "(IS NULL (= a 1:INTEGER))"},
      {"TRUE", "TRUE:LOGICAL"},
      {"TRUE = flag", "(= TRUE:LOGICAL flag)"},
      {"(f_end = \"1\") and (m_code = 2)", "(AND (= f_end '1':STRING) (= m_code 2:INTEGER))"},
      // A parenthesis may open a value as well as a condition.
      {"(a + b) > 5", "(> (+ a b) 5:INTEGER)"},
      {"(a) = 1", "(= a 1:INTEGER)"},
      {"((a) = 1)", "(= a 1:INTEGER)"},
      {"5 < (a + b)", "(< 5:INTEGER (+ a b))"},
      {"NOT (a = 1 OR b = 2)", "(NOT (OR (= a 1:INTEGER) (= b 2:INTEGER)))"},
      {"a = NULL", "(= a NULL:INTEGER)"},
      {"a = 1 extra words", "(= a 1:INTEGER)"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ConditionTree(c.sql), c.tree) << c.sql;
  }
}

// Subtraction has no node of its own: a - b - c is a sum of a and two negated operands, whereas *
// and / nest to the left. A + beside a string constant becomes a concatenation, but between two
// plain columns it stays a sum. 2147483646 is an INTEGER and 2147483647 already a LARGEINT. TODATE
// and TOSTRING print their picture ahead of the value.
TEST(ExpressionParserTest, ValueExpressionsToTrees) {
  const struct {
    const char* sql;
    const char* tree;
  } kCases[] = {
      {"a - b - c", "(+ a (- b) (- c))"},
      {"a * b / c", "(/ (* a b) c)"},
      {"-a + b * -2", "(+ (- a) (* b (- 2:INTEGER)))"},
      {"price + qty", "(+ price qty)"},
      {"'abc' || name", "(|| 'abc':STRING name)"},
      {"name + 'abc'", "(|| name 'abc':STRING)"},
      {"a || b || c", "(|| a b c)"},
      {"2147483646", "2147483646:INTEGER"},
      {"2147483647", "2147483647:LARGEINT"},
      {"1.5", "1.5:FLOAT"},
      {"t.*", "t.*"},
      {"`select`", "select"},
      {"substring(v_bill from 1 for 5)", "(SUBSTRING v_bill 1:INTEGER 5:INTEGER)"},
      {"substring(x, 2)", "(SUBSTRING x 2:INTEGER)"},
      {"UPPER(TRIM(a)) || LOWER(b)", "(|| (UPPER (TRIM a)) (LOWER b))"},
      {"POSITION('c' IN 'abc') + LENGTH(x)", "(+ (POS 'c':STRING 'abc':STRING) (LENGTH x))"},
      {"ROUND(a) * POWER(2, 10)", "(* (ROUND a) (POWER 2:INTEGER 10:INTEGER))"},
      {"COUNT(*)", "COUNT(*)"},
      {"sum(Pro_Qty)", "(SUM Pro_Qty)"},
      {"COUNT(DISTINCT x)", "(COUNT DISTINCT x)"},
      {"COUNT DISTINCT (x)", "(COUNT DISTINCT x)"},
      {"AVG(DISTINCT x)", "(AVG DISTINCT x)"},
      {"CAST(a AS CHAR(3))", "(CAST CHAR a 3:INTEGER)"},
      {"CAST(NULL AS INTEGER)", "(CAST INTEGER NULL:INTEGER)"},
      {"CASE x WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE 'z' END",
       "(CASE x (WHEN 1:INTEGER 'a':STRING) (WHEN 2:INTEGER 'b':STRING) (ELSE 'z':STRING))"},
      {"CASE WHEN a > 1 THEN 1 END", "(CASE (WHEN (> a 1:INTEGER) 1:INTEGER))"},
      {"TODATE(d, 'dd/mm/yyyy')", "(TODATE 'dd/mm/yyyy' d)"},
      {"TOSTRING(SYSDATE FROM 'yyyy')", "(TOSTRING 'yyyy' SYSDATE)"},
      {"LASTAUTOINC(v_rent MEMORY, auto)", "LASTAUTOINC v_rent.auto MEMORY"},
      {"MIMETOBIN('QUI=')", "(MIMETOBIN 'QUI=':STRING)"},
      {"(a + 1) * 2", "(* (+ a 1:INTEGER) 2:INTEGER)"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ValueTree(c.sql), c.tree) << c.sql;
  }
}

// A parameter appears in the tree as a constant of the type it was set with: n holds a double, so
// :n prints as 2:FLOAT where a written 2 would be INTEGER. The parameter z gets no value and
// prints like a written NULL.
TEST(ExpressionParserTest, ParametersBecomeConstants) {
  TRZSQLParams params;
  params.Add().SetName("s");
  params.Items(0).SetAsString("M001");
  params.Add().SetName("n");
  params.Items(1).SetAsDouble(2);
  params.Add().SetName("d");
  // Day 700000 is 15 July 1917 when 1 January of year 1 is day 1, which is the date expected in
  // the BETWEEN tree below.
  params.Items(2).SetAsDateDays(700000);
  params.Add().SetName("b");
  params.Items(3).SetAsBoolean(-1);
  params.Add().SetName("z");
  EXPECT_EQ(ConditionTree("cust_no =:s and qty > :n", &params),
            "(AND (= cust_no 'M001':STRING) (> qty 2:FLOAT))");
  // A date parameter is a date expression, not a number.
  EXPECT_EQ(ConditionTree("d between :d and :d", &params),
            "(BETWEEN d 15/07/1917:DATE 15/07/1917:DATE)");
  EXPECT_EQ(ConditionTree(":b", &params), "TRUE:LOGICAL");
  EXPECT_EQ(ConditionTree("x = :z", &params), "(= x NULL:INTEGER)");
}

// With the option on, the star is dropped and the comparison itself is marked partial; with it
// off, the star is an ordinary character of the constant.
TEST(ExpressionParserTest, PartialCompareStripsTheStar) {
  EXPECT_EQ(ConditionTree("Name = 'Sm*'", nullptr, true), "(= partial Name 'Sm':STRING)");
  EXPECT_EQ(ConditionTree("Name = 'Sm*'"), "(= Name 'Sm*':STRING)");
}

// The second number printed for a subquery is the zero-based index of its SELECT token. In the
// first text x is 0, IN is 1, the parenthesis is 2 and SELECT is 3. Extra parentheses shift the
// index without being counted as the start: in the third text they are tokens 3 and 4, and SELECT
// is 5.
TEST(ExpressionParserTest, SubqueriesRecordWhereTheirTokensStart) {
  StubQuery query;
  const struct {
    const char* sql;
    const char* tree;
  } kCases[] = {
      {"x IN (SELECT a FROM t) AND EXISTS (SELECT 1 FROM u)",
       "(AND (IN x SUBQUERY 0:3) (EXISTS SUBQUERY 0:11))"},
      // Only the parentheses opened before SELECT are closed by it.
      {"(EXISTS (SELECT b FROM t)) AND y = 1", "(AND (EXISTS SUBQUERY 0:3) (= y 1:INTEGER))"},
      {"a > ALL ((SELECT b FROM t)) OR a = ANY (SELECT c FROM u)",
       "(OR (> ALL a SUBQUERY 0:5) (= ANY a SUBQUERY 0:16))"},
      {"(SELECT MAX(b) FROM t) = a", "(= SUBQUERY 0:1 a)"},
  };
  for (const auto& c : kCases) {
    TRZLexer lexer(c.sql, nullptr);
    lexer.NextCommand();
    TRZExpression expression;
    expression.ParseCondition(&query, lexer);
    EXPECT_EQ(TreeText(expression.Root()), c.tree) << c.sql;
  }
}

// The code tells which part of a construct was missing. TODATE, for example, has separate codes
// for the opening parenthesis (30105), the argument (30107), the separator (30108), the picture
// (30109) and the closing parenthesis (30106). CASE with an operand and CASE with conditions also
// differ: a missing END gives 30472 in one and 30478 in the other. A length too large for 32 bits
// gives the same 30465 as a malformed one.
TEST(ExpressionParserTest, ParseErrors) {
  const struct {
    const char* sql;
    int32_t code;
  } kCases[] = {
      {"a", 30066},
      {"= 1", 30066},
      {"(a = 1) IS maybe", 30067},
      {"(a = 1 b)", 30063},
      {"x IN (1 2 3)", 30069},
      {"x IN (1, )", 30070},
      {"x IN (1 = 2)", 30069},
      {"(a LIKE )", 30072},
      {"(a = 'x' || )", 30068},
      {"a = 'x' + ", 30068},
      {"a = (1 2)", 30071},
      {"a = COUNT(* x)", 30073},
      {"a = SUM x", 30074},
      {"a = SUM( )", 30102},
      {"a = COUNT(DISTINCT *)", 30102},
      {"a = SUM(x y)", 30075},
      {"a = CAST(x AS FOO)", 30077},
      {"a = CAST(x AS BLOB)", 30077},
      {"a = CAST(x AS CHAR(3 x))", 30465},
      {"a = CAST(x AS VARCHAR(99999999999))", 30465},
      {"a = CAST(x AS INTEGER x)", 30076},
      {"a = POS 'a'", 30078},
      {"a = POS(, 'a')", 30079},
      {"a = POS('a' 'b')", 30080},
      {"a = POS('a', )", 30081},
      {"a = POS('a', 'b' x)", 30082},
      {"a = LENGTH 'a'", 30083},
      {"a = LENGTH('a' x)", 30084},
      {"a = LENGTH()", 30085},
      {"a = LASTAUTOINC t", 30086},
      {"a = LASTAUTOINC(t f)", 30334},
      {"a = LASTAUTOINC(t, f x)", 30089},
      {"a = SQRT 4", 20261},
      {"a = SQRT()", 20262},
      {"a = SQRT(4 x)", 20263},
      {"a = POWER 2", 20264},
      {"a = POWER(, 2)", 20265},
      {"a = POWER(2 2)", 20267},
      {"a = POWER(2, )", 20268},
      {"a = POWER(2, 2 x)", 20266},
      {"a = UPPER 'x'", 30090},
      {"a = UPPER('x' 'y')", 30091},
      {"a = UPPER()", 30092},
      {"a = TOSTRING d", 30093},
      {"a = TOSTRING(, 'y')", 30094},
      {"a = TOSTRING(d 'y')", 30095},
      {"a = TOSTRING(d, y)", 30096},
      {"a = TOSTRING(d, 'y' x)", 30097},
      {"a = SUBSTRING 'x'", 30098},
      {"a = SUBSTRING()", 30099},
      {"a = SUBSTRING('x' 1)", 30100},
      {"a = SUBSTRING('x' FROM )", 30101},
      {"a = SUBSTRING('x' FROM 1 2)", 30103},
      {"a = SUBSTRING('x' FROM 1 FOR 2 x)", 30104},
      {"a = TODATE 'x'", 30105},
      {"a = TODATE()", 30107},
      {"a = TODATE('x' 'y')", 30108},
      {"a = TODATE('x', y)", 30109},
      {"a = TODATE('x', 'y' x)", 30106},
      {"a = CASE WHEN 1 THEN 2 END", 30066},
      {"a = CASE x 1 END", 30468},
      {"a = CASE x WHEN THEN 1 END", 30469},
      {"a = CASE x WHEN 1 2 END", 30470},
      {"a = CASE x WHEN 1 THEN END", 30469},
      {"a = CASE x WHEN 1 THEN 2 ELSE END", 30471},
      {"a = CASE x WHEN 1 THEN 2", 30472},
      {"a = CASE , END", 30467},
      {"a = CASE WHEN THEN 1 END", 30474},
      {"a = CASE WHEN b = 1 2 END", 30475},
      {"a = CASE WHEN b = 1 THEN END", 30476},
      {"a = CASE WHEN b = 1 THEN 2 ELSE END", 30477},
      {"a = CASE WHEN b = 1 THEN 2", 30478},
      {"a = MIMETOBIN 'x'", 30479},
      {"a = MIMETOBIN(x)", 30480},
      {"a = MIMETOBIN('x' y)", 30481},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(NativeErrorOf([&] { ConditionTree(c.sql); }), c.code) << c.sql;
  }
}

TEST(ExpressionParserTest, ErrorMessagesQuoteTokenAndPosition) {
  const ERZException missing = CaughtERZ([] { ConditionTree("x IN (1\n  2)"); });
  EXPECT_NE(missing.Message().find("Token ',' or ')' expected, but '2' found at line 2, column 3"),
            std::string::npos)
      << missing.Message();
  const ERZException argument = CaughtERZ([] { ConditionTree("a = COUNT(DISTINCT *)"); });
  EXPECT_NE(argument.Message().find("Argument expected for function 'COUNT' at line 1, column 20"),
            std::string::npos)
      << argument.Message();
  // No command is made current here, so both parse methods meet a lexer without a token and raise
  // their own codes.
  TRZLexer lexer("", nullptr);
  TRZExpression expression;
  EXPECT_EQ(NativeErrorOf([&] { expression.ParseCondition(nullptr, lexer); }), 30118);
  EXPECT_EQ(NativeErrorOf([&] { expression.ParseValueExpression(nullptr, lexer); }), 30136);
  EXPECT_EQ(NativeErrorOf([&] { expression.ParseFilter(nullptr, " -- ", false, false); }), 30119);
}

TEST(ExpressionParserTest, KeyValueConditions) {
  TRZExpression expression;
  std::vector<TRZVariant> values(2);
  values[0].SetAsString("M001");
  values[1].SetAsInteger(3);
  // Names and values are paired by position, and the names come out trimmed and upper-cased. A
  // null cursor is enough to build and print the tree.
  expression.BuildKeyValuesCondition(nullptr, " cust_no ; qty", values, false, false);
  EXPECT_EQ(TreeText(expression.Root()), "(AND (= CUST_NO 'M001':STRING) (= QTY 3:INTEGER))");
  const ERZException error = CaughtERZ([&] {
    expression.BuildKeyValuesCondition(nullptr, "A;B", {values.data(), 1}, false, false);
  });
  EXPECT_EQ(error.NativeError(), 30112);
  EXPECT_NE(error.Message().find("Count of FieldNames (2) not equal counts of KeyValues (1)"),
            std::string::npos);
  // An empty list gives no names at all, not one empty name.
  EXPECT_EQ(SplitFieldNames(""), std::vector<std::string>{});
}

}  // namespace
}  // namespace rz
