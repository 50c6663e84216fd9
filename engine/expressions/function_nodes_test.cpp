/*
 * Checks the function nodes from SQL text to result: each expression is parsed, bound to a
 * RecordCursor and evaluated, and its value, type, size or native error code is compared.
 * Table-driven cases go through ExpectCases, which evaluates before and after sizing because
 * sizing may change the tree. Aggregates go through a helper that resets the state, accumulates
 * one row per name and reads the result twice. The cursor's fields stay NULL until a test sets
 * them, and many cases rely on that.
 */
#include "engine/expressions/function_nodes.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/base/test_helpers.h"
#include "engine/expressions/expression.h"
#include "engine/expressions/record_cursor_test_support.h"
#include "engine/expressions/stub_query_test_support.h"
#include "platform/rtl/exception.h"

namespace rz {
namespace {

using A = AdvancedFieldType;

// The cursor and the query are passed by address, so callers keep both alive as long as the
// returned expression. The lexer is local and ends with this call.
std::unique_ptr<TRZExpression> Parse(std::string_view sql, RecordCursor& cursor,
                                     ExprQueryContext* query = nullptr) {
  TRZLexer lexer(sql, nullptr);
  lexer.NextCommand();
  auto expression = std::make_unique<TRZExpression>();
  expression->ParseValueExpression(query, lexer);
  expression->BindToCursor(&cursor, nullptr, nullptr);
  return expression;
}

// NULL becomes a word so that one string comparison covers both NULL and ordinary results.
std::string Text(const TRZVariant& value) { return value.IsNull() ? "NULL" : value.GetAsString(); }

struct Case {
  const char* sql;
  const char* value;
  A type;
  int32_t size = -1;  // -1: not checked
};

// QTY is NULL unless a case sets it.
void ExpectCases(std::initializer_list<Case> cases, RecordCursor& cursor) {
  for (const Case& c : cases) {
    // A fresh tree for each case, so casts added while sizing one expression cannot affect the
    // next.
    auto expression = Parse(c.sql, cursor);
    // This read comes before GetDataSize, so it sees the tree as it was parsed.
    EXPECT_EQ(Text(*expression->GetValue(true)), c.value) << c.sql;
    EXPECT_EQ(expression->GetDataType(), c.type) << c.sql;
    if (c.size >= 0) {
      EXPECT_EQ(expression->GetDataSize(), c.size) << c.sql;
    }
    // Sizing may wrap operands in casts; the value stays the same.
    EXPECT_EQ(Text(*expression->GetValue(true)), c.value) << c.sql << " after sizing";
  }
}

TEST(FunctionNodesTest, ArithmeticAndMath) {
  RecordCursor cursor;
  // ROUND takes a half to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. RAND(1) can only
  // give 0, which makes it testable. Two INTEGER operands divide as integers, 7 / 2 = 3, while 7.0
  // makes the division a FLOAT one.
  ExpectCases(
      {
          {"ROUND(2.5)", "2", A::kInteger},
          {"ROUND(3.5)", "4", A::kInteger},
          {"ROUND(-2.5)", "-2", A::kInteger},
          {"ROUND(2.6)", "3", A::kInteger},
          {"CEIL(-1.5)", "-1", A::kInteger},
          {"FLOOR(-1.5)", "-2", A::kInteger},
          {"SIGN(-3) + SIGN(0) * 10", "-1", A::kInteger},
          {"POWER(2, 10)", "1024", A::kFloat},
          {"SQRT(16) + EXP(0) + LOG(1)", "5", A::kFloat},
          {"SQR(-3)", "9", A::kInteger},
          {"VIZ(-7) + VIZ(2)", "9", A::kInteger},
          {"7 / 2", "3", A::kInteger},
          {"7.0 / 2", "3.5", A::kFloat},
          {"RAND(1)", "0", A::kInteger},
          {"qty + 1", "NULL", A::kInteger},
          {"-qty", "NULL", A::kInteger},
      },
      cursor);
  // Reading NULL as a number is refused rather than guessed.
  EXPECT_EQ(NativeErrorOf([&] { Parse("ROUND(qty)", cursor)->GetValue(true); }), 30016);
  EXPECT_EQ(NativeErrorOf([&] { Parse("1 / 0", cursor)->GetValue(true); }), 30128);
}

TEST(FunctionNodesTest, IntegerResultsOutsideTheirTypeRaiseOverflow) {
  RecordCursor cursor;
  // With QTY at 2147483647, adding 1 is already too much. The negative side has one more value, so
  // the case there subtracts 2: -2147483647 - 2 = -2147483649, one below the smallest INTEGER.
  cursor.SetQty(INT_MAX);
  for (const char* sql :
       {"qty + 1", "qty * 2", "SQR(qty)", "-(qty + 1)", "-qty - 2", "CEIL(1e12)", "ROUND(-1e10)"}) {
    EXPECT_THROW(Parse(sql, cursor)->GetValue(true), plat::EIntOverflow) << sql;
  }
  // Within range nothing changes, and a wider type takes the result.
  EXPECT_EQ(Text(*Parse("qty - 1 + 1", cursor)->GetValue(true)), "2147483647");
  // The literal 2147483648 does not fit INTEGER, so the sum's common type is wider and 2147483647
  // + 2147483648 is held in full.
  EXPECT_EQ(Text(*Parse("qty + 2147483648", cursor)->GetValue(true)), "4294967295");
  // RAND needs a range.
  EXPECT_THROW(Parse("RAND(0)", cursor)->GetValue(true), plat::Exception);
}

TEST(FunctionNodesTest, StringFunctions) {
  RecordCursor cursor;
  cursor.SetName("Ab");
  // The '|' after a trimmed text shows which blanks are left at its end. A start of 0 works like
  // 1, and SUBSTRING's size is that of its whole operand, 6 for 'abcdef'. Concatenation adds
  // sizes: name (10), '-' (1) and an INTEGER as text (11) make 22, and the NULL qty adds no text
  // to the value.
  ExpectCases(
      {
          {"LENGTH(note)", "0", A::kInteger},  // note is NULL
          {"LENGTH(name)", "2", A::kInteger},
          {"LENGTH(12345)", "5", A::kInteger},
          {"UPPER(note)", "NULL", A::kString},
          {"UPPER(name)", "AB", A::kChar, 10},
          {"LOWER(name)", "ab", A::kChar, 10},
          {"TRIM('  ab  ') || '|'", "ab|", A::kString},
          {"LTRIM('  ab  ') || '|'", "ab  |", A::kString},
          {"RTRIM('  ab  ') || '|'", "  ab|", A::kString},
          {"SUBSTRING('abcdef' FROM 0 FOR 3)", "abc", A::kString, 6},
          {"SUBSTRING('abcdef', 3)", "cdef", A::kString},
          {"SUBSTRING(name FROM 2 FOR 1)", "b", A::kChar, 10},
          // An empty text is NULL in the engine.
          {"SUBSTRING('abc' FROM 5)", "NULL", A::kString},
          {"SUBSTRING('abc' FROM 2 FOR -1)", "NULL", A::kString},
          {"POSITION('c' IN 'abc')", "3", A::kInteger},
          {"POS('z', 'abc')", "0", A::kInteger},
          // A number joins text as its text, sized as CHAR of its type.
          {"'n' || 5", "n5", A::kString, 12},
          {"name || '-' || qty", "Ab-", A::kString, 22},
      },
      cursor);
  // QTY is NULL here, and POS refuses it with the code ROUND gives for NULL.
  EXPECT_EQ(NativeErrorOf([&] { Parse("POS(name, qty)", cursor)->GetValue(true); }), 30016);
}

TEST(FunctionNodesTest, CastCaseDatesAndBlobs) {
  RecordCursor cursor;
  // An unsized CAST takes the width of its operand's type, not of the value: 98765 has 5 digits
  // but is sized 11, enough for -2147483648. A CASE takes its largest result, so 'abc' (3) beside
  // 5 cast to text (11) gives 11. A NULL result has no type, which leaves INTEGER from the ELSE 5.
  ExpectCases(
      {
          {"CAST('abcdef' AS CHAR(3))", "abc", A::kChar, 3},
          {"CAST(98765 AS CHAR)", "98765", A::kChar, 11},
          {"CAST(2.5 AS VARCHAR)", "2.5", A::kString, 26},
          {"CAST('12' AS INTEGER) + 1", "13", A::kInteger, 0},
          {"CAST(NULL AS INTEGER)", "NULL", A::kInteger},
          // A simple CASE ignores case; a matching THEN of NULL is NULL.
          {"CASE 'a' WHEN 'A' THEN 1 ELSE 2 END", "1", A::kInteger},
          {"CASE WHEN 1 = 1 THEN NULL ELSE 5 END", "NULL", A::kInteger},
          {"CASE WHEN 1 = 2 THEN 'x' END", "NULL", A::kString},
          // A NULL input matches no WHEN, not even NULL.
          {"CASE qty WHEN NULL THEN 1 ELSE 2 END", "2", A::kInteger},
          // A NULL condition is not true.
          {"CASE WHEN qty IN (1, 2) THEN 'in' ELSE 'out' END", "out", A::kString, 3},
          {"CASE WHEN 1 = 1 THEN 'abc' ELSE 5 END", "abc", A::kString, 11},
          {"TOSTRING(TODATE('25/12/2020', 'DD/MM/YYYY'), 'DD.MM.YYYY')", "25.12.2020", A::kString,
           10},
          {"TODATE(name, 'DD/MM/YYYY')", "NULL", A::kDate},  // name is NULL
          {"TOSTRING(qty FROM 'YYYY')", "NULL", A::kString},
          {"MIMETOBIN('QUI=')", "AB", A::kString, 0},
      },
      cursor);
  // NAME and NOTE have a width as text, so an unsized CAST of either does not raise 30466.
  EXPECT_EQ(NativeErrorOf([&] { Parse("CAST(name AS CHAR)", cursor)->GetDataSize(); }), 0);
  EXPECT_EQ(NativeErrorOf([&] { Parse("CAST(note AS CHAR)", cursor)->GetDataSize(); }), 0);
}

TEST(FunctionNodesTest, SystemFunctions) {
  RecordCursor cursor;
  // Two ROWNUM nodes with separate counters give 1 * 10 + 1 = 11, then 2 * 10 + 2 = 22. One shared
  // counter would give 1 * 10 + 2 = 12 at the first evaluation.
  auto rownum = Parse("ROWNUM * 10 + ROWNUM", cursor);
  EXPECT_EQ(rownum->GetValue(true)->GetAsInteger(), 11);
  EXPECT_EQ(rownum->GetValue(true)->GetAsInteger(), 22);  // each node counts its own

  StubQuery query;
  query.autoinc_tables["v_rent MEMORY"] = 41;
  // The value is 41 + 1 = 42 at both reads, so evaluating does not advance the counter. The type
  // is asked for first, which already opens the table, and the single opening counted below covers
  // that call as well.
  auto last = Parse("LASTAUTOINC(v_rent MEMORY, id) + 1", cursor, &query);
  EXPECT_EQ(last->GetDataType(), A::kAutoincLargeint);
  EXPECT_EQ(Text(*last->GetValue(true)), "42");
  EXPECT_EQ(Text(*last->GetValue(true)), "42");
  EXPECT_EQ(query.opened_tables, 1);  // opened once, kept with the node
  // Without MEMORY the table is looked up under its bare name. It exists, so the error that
  // follows is about the field.
  query.autoinc_tables["v_rent"] = 1;
  EXPECT_EQ(
      NativeErrorOf([&] { Parse("LASTAUTOINC(v_rent, nope)", cursor, &query)->GetValue(true); }),
      30337);

  auto now = Parse("SYSDATE", cursor);
  EXPECT_EQ(now->GetDataType(), A::kDateTime);
  EXPECT_GT(now->GetValue(true)->GetAsDateTime(), 40000.0);  // after 2009
  // A date-time is a number of days with the time as its fraction, so cutting SYSDATE to a whole
  // number gives CURRENT_DATE.
  EXPECT_EQ(Parse("CURRENT_DATE", cursor)->GetValue(true)->GetAsDateTime(),
            static_cast<double>(static_cast<int64_t>(now->GetValue(true)->GetAsDateTime())));
}

// Feeds the values through Accumulate and reads the aggregate twice.
std::string Aggregate(std::string_view sql, std::initializer_list<const char*> names,
                      A* type = nullptr) {
  RecordCursor cursor;
  auto expression = Parse(sql, cursor);
  // The state is cleared before the first row, as at the start of a group.
  expression->ResetAggregates();
  for (const char* name : names) {
    TRZVariant value;
    // A null name leaves both fields of the row NULL.
    if (name != nullptr) value.SetAsString(name);
    cursor.Set(1, value);
    TRZVariant qty;
    // QTY is field 0 and NAME field 1, so "abc" gives a row with QTY 3.
    if (name != nullptr) qty.SetAsString(std::to_string(std::string(name).size()));
    cursor.Set(0, qty);
    // Accumulate reads the cursor's current row, so both fields have to be set before it.
    expression->Accumulate();
  }
  if (type != nullptr) *type = expression->GetDataType();
  const std::string first = Text(*expression->GetValue(true));
  // A second read must not work on an already finished result: AVG over a total of 5 and 2 values
  // has to give 2.5 both times.
  EXPECT_EQ(Text(*expression->GetValue(true)), first) << sql << ": reading changed the result";
  return first;
}

TEST(FunctionNodesTest, Aggregates) {
  // QTY is each name's length.
  A type;
  // 2 + 3 = 5, with the NULL row skipped. The sum of an INTEGER column is LARGEINT.
  EXPECT_EQ(Aggregate("SUM(qty)", {"ab", "abc", nullptr}, &type), "5");
  EXPECT_EQ(type, A::kLargeint);
  // Without rows SUM is NULL, but COUNT is 0.
  EXPECT_EQ(Aggregate("SUM(qty)", {}), "NULL");
  EXPECT_EQ(Aggregate("COUNT(qty)", {}), "0");
  // COUNT(*) counts rows, so the NULL one is included; COUNT of a column leaves it out.
  EXPECT_EQ(Aggregate("COUNT(*)", {"a", nullptr}), "2");
  EXPECT_EQ(Aggregate("COUNT(name)", {"a", nullptr, "a"}), "2");
  // The NULL row is missing from the divisor too: (1 + 4) / 2 = 2.5.
  EXPECT_EQ(Aggregate("AVG(qty)", {"a", "abcd", nullptr}, &type), "2.5");
  EXPECT_EQ(type, A::kFloat);
  EXPECT_EQ(Aggregate("AVG(qty)", {nullptr}), "NULL");
  // MIN and MAX ignore case and keep the first of equal values.
  EXPECT_EQ(Aggregate("MAX(name)", {"abc", "ABC", "ab"}), "abc");
  EXPECT_EQ(Aggregate("MAX(name)", {"ABC", "abc"}), "ABC");
  // The leading NULL is passed over, and "A" stays because "a" is equal to it and comes later.
  EXPECT_EQ(Aggregate("MIN(name)", {nullptr, "b", "A", "a"}), "A");
  // Their result column holds the operand's values, so it has its size.
  RecordCursor cursor;
  const int32_t name_size = Parse("name", cursor)->GetDataSize();
  EXPECT_GT(name_size, 0);
  EXPECT_EQ(Parse("MAX(name)", cursor)->GetDataSize(), name_size);
  EXPECT_EQ(Parse("MIN(name)", cursor)->GetDataSize(), name_size);
  // DISTINCT counts and adds each non-NULL value once; "=" tells values
  // apart, so case matters.
  EXPECT_EQ(Aggregate("COUNT DISTINCT (name)", {"a", "a", "A", nullptr, "b"}), "3");
  // The lengths are 1, 1 and 2, so two distinct values are counted and they add up to 3.
  EXPECT_EQ(Aggregate("COUNT(DISTINCT qty)", {"a", "b", "cc"}), "2");
  EXPECT_EQ(Aggregate("SUM(DISTINCT qty)", {"a", "b", "cc"}), "3");
  // The lengths 1, 1 and 3 average (1 + 3) / 2 = 2; counting the repeated 1 would give 5 / 3.
  EXPECT_EQ(Aggregate("AVG(DISTINCT qty)", {"a", "b", "ccc"}), "2");

  // The operand's values are checked as rows are added, so one text row is enough to raise.
  EXPECT_EQ(NativeErrorOf([] { Aggregate("SUM(name)", {"a"}); }), 30132);
  EXPECT_EQ(NativeErrorOf([] { Aggregate("AVG(name)", {"a"}); }), 30133);
}

TEST(FunctionNodesTest, SumOfIntegersDoesNotWrap) {
  RecordCursor cursor;
  auto sum = Parse("SUM(qty)", cursor);
  sum->ResetAggregates();
  for (int i = 0; i < 3; ++i) {
    cursor.SetQty(INT_MAX);
    sum->Accumulate();
  }
  // 3 * 2147483647 = 6442450941, far beyond INTEGER, so the running total has to be held in the
  // wider type.
  EXPECT_EQ(Text(*sum->GetValue(true)), "6442450941");
}

}  // namespace
}  // namespace rz
