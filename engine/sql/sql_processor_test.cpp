/*
 * Runs SQL text through the processor against small in-memory tables and checks rows, error codes,
 * affected counts and the read-only flag. Most tests are tables of cases: Sql puts the real table
 * names into the text, Run executes it and returns the result rows as strings, and ErrorOf returns
 * the code raised. One processor serves all cases of a test, so each case also runs after whatever
 * the former one left behind. Tests that change data either rebuild the tables for each case or
 * count the rows afterwards to show that nothing was lost.
 */
#include "engine/sql/sql_processor.h"

#include <gtest/gtest.h>

#include "engine/base/rz_exception.h"
#include "engine/sql/operator_test_support.h"

namespace rz {
namespace {

// Members are destroyed in reverse order, so the processor and its kept statement go before the
// settings it borrows and the tables it reads.
class SqlProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The processor already exists here, but it reads the borrowed settings only when it runs.
    settings_.database_name = "MEMORY";
    MakeTables();
  }

  // Fresh tables under new names; the former ones are dropped.
  void MakeTables() {
    tables_ = std::make_unique<MemoryTables>();
    // K repeats 1 and V repeats b, which gives DISTINCT, GROUP BY and UNION duplicates to work on.
    t_ = tables_->Make("T", {"K:I", "V:S"},
                       {{"2", "b"}, {"1", "a"}, {"3", "c"}, {"1", "d"}, {"4", "b"}});
    // Shares the keys 1 and 3 with T; 5 exists only here, 2 and 4 only in T.
    u_ = tables_->Make("U", {"K:I", "W:S"}, {{"1", "x"}, {"3", "y"}, {"5", "z"}});
    p_ = tables_->Make("P", {"A:I", "B:I"}, {{"1", "10"}, {"2", "20"}, {"3", "2"}});
  }

  // The text with T and U standing for the fixture's tables.
  std::string Sql(std::string text) const {
    for (const auto& [from, to] :
         {std::pair{"{T}", t_}, std::pair{"{U}", u_}, std::pair{"{P}", p_}}) {
      // Each search starts again at the front and ends once no placeholder is left, so a
      // replacement must not contain its own placeholder.
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from)) {
        // The length 3 fits all three placeholders; a longer one would need its own length.
        text.replace(at, 3, to);
      }
    }
    return text;
  }

  // The last statement must produce a result table, because the pointer is dereferenced without a
  // check. An ERZException passes through to the caller.
  TestRows Run(const std::string& text, bool live = false) {
    processor_.SetSQLText(Sql(text));
    processor_.SetRequestLive(live);
    processor_.Execute();
    return TableRows(static_cast<TRZOperatorTable&>(*processor_.ResultTable()));
  }

  // Returns 0 when the text runs without an error, so a missing failure shows up as a wrong code.
  // Exceptions of other types are not caught here.
  int32_t ErrorOf(const std::string& text) {
    processor_.SetSQLText(Sql(text));
    try {
      processor_.Execute();
    } catch (const ERZException& e) {
      return e.NativeError();
    }
    return 0;
  }

  std::unique_ptr<MemoryTables> tables_;
  std::string t_;
  std::string u_;
  std::string p_;
  TRZQuerySettings settings_;
  TRZLocalSQLProcessor processor_{settings_};
};

TEST_F(SqlProcessorTest, SelectStatementsGiveTheirRows) {
  struct Case {
    const char* sql;
    TestRows rows;
  };
  // Worked from the fixture: the groups of V sum to a 1, b 2+4=6, c 3 and d 1, so HAVING above 2
  // keeps b and c. TOP 2, 3 over the ordered keys 1, 1, 2, 3, 4 gives the third and fourth rows, 2
  // and 3. In the three-table join, key 1 matches two T rows, so B=10 sums to 2.
  const Case cases[] = {
      {"SELECT V FROM {T} WHERE K > 2", {"b", "c"}},
      {"SELECT K, V FROM {T} ORDER BY V DESC, K", {"1|d", "3|c", "2|b", "4|b", "1|a"}},
      {"SELECT V, K FROM {T} ORDER BY 2, 1", {"a|1", "d|1", "b|2", "c|3", "b|4"}},
      {"SELECT DISTINCT V FROM {T} ORDER BY V", {"a", "b", "c", "d"}},
      {"SELECT TOP 2, 3 K FROM {T} ORDER BY K", {"2", "3"}},
      {"SELECT TOP 0 K FROM {T}", {}},
      {"SELECT V, SUM(K) AS S FROM {T} GROUP BY V HAVING SUM(K) > 2 ORDER BY V", {"b|6", "c|3"}},
      {"SELECT COUNT(*) FROM {T}", {"5"}},
      {"SELECT K * 10 AS X FROM {T} WHERE X > 30", {"40"}},
      {"SELECT a.V, b.W FROM {T} a, {U} b WHERE a.K = b.K ORDER BY a.V", {"a|x", "c|y", "d|x"}},
      {"SELECT a.K, b.W FROM {T} a LEFT JOIN {U} b ON a.K = b.K WHERE a.K > 2 ORDER BY a.K",
       {"3|y", "4|NULL"}},
      {"SELECT K FROM {T} WHERE K < 3 UNION SELECT K FROM {U}", {"1", "2", "3", "5"}},
      {"SELECT K FROM {U} EXCEPT SELECT K FROM {T}", {"5"}},
      {"SELECT K FROM {U} MINUS SELECT K FROM {T}", {"5"}},
      {"SELECT K FROM {T} INTERSECT SELECT K FROM {U}", {"1", "3"}},
      {"SELECT K FROM {T} WHERE K = 2 UNION SELECT K FROM {U} INTERSECT SELECT K FROM {T}",
       {"1", "2", "3"}},
      {"SELECT {P}.B, SUM({T}.K) FROM {T}, {U}, {P} WHERE {T}.K = {U}.K AND {U}.K = {P}.A "
       "GROUP BY {P}.B",
       {"10|2", "2|3"}},
      {"SELECT V FROM {T} WHERE K IN (SELECT K FROM {U})", {"a", "c", "d"}},
      {"SELECT V FROM {T} WHERE K = (SELECT MAX(K) FROM {U} WHERE K < 5)", {"c"}},
      {"SELECT K FROM {U} WHERE K > ALL (SELECT K FROM {T})", {"5"}},
      {"SELECT V FROM {T} a WHERE EXISTS (SELECT K FROM {U} b WHERE b.K = a.K)", {"a", "c", "d"}},
      {"SELECT V FROM {T} a WHERE NOT EXISTS (SELECT K FROM {U} b WHERE b.K = a.K)", {"b", "b"}},
      {"(SELECT K FROM {T} UNION SELECT K FROM {U}) ORDER BY 1 DESC", {"5", "4", "3", "2", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TestRows rows;
    EXPECT_NO_THROW(rows = Run(c.sql));
    // Without ORDER BY the row order is not part of the expectation, so the rows are sorted as
    // strings and the expected lists are written in that order. Cases with ORDER BY are compared
    // as returned.
    if (std::string(c.sql).find("ORDER") == std::string::npos) {
      std::sort(rows.begin(), rows.end());
    }
    EXPECT_EQ(rows, c.rows);
  }
}

TEST_F(SqlProcessorTest, ErrorsCarryTheirCodes) {
  struct Case {
    const char* sql;
    int32_t code;
  };
  // The codes come from different stages: 30145 when the lexer finds no command, 30153 and 30154
  // for a first word that starts no statement, 20260 for leftover tokens. ORDER BY positions count
  // from 1, so both 0 and 3 fail for two columns.
  const Case cases[] = {
      {"", 30145},
      {"/* only a comment */", 30145},
      {"GRANT ALL", 30153},
      {"foo bar", 30154},
      {"SELECT K FROM {T} x y", 20260},
      {"SELECT K, V FROM {T} ORDER BY 0", 20243},
      {"SELECT K, V FROM {T} ORDER BY 3", 20243},
      {"SELECT K FROM {T} ORDER BY nosuch", 30195},
      {"SELECT * FROM {T} WHERE nosuch.c = 1", 30144},
      {"SELECT K, V WHERE K = 1", 30184},
      {"SELECT TOP x K FROM {T}", 30158},
      {"SELECT K FROM {T} GROUP K", 30185},
      {"SELECT K FROM nosuch_table", 10303},
      {"SELECT K FROM {T} ORDER", 30161},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ErrorOf(c.sql), c.code);
  }
}

TEST_F(SqlProcessorTest, GroupingOverJoinsAndComputedKeys) {
  // Both joined tables have NAME; the aggregated column is no join key.
  const std::string a = tables_->Make("A", {"K:I", "NAME:S"}, {{"1", "x"}, {"2", "y"}, {"3", "x"}});
  const std::string b = tables_->Make("B", {"K:I", "NAME:S", "Q:I"},
                                      {{"1", "p", "5"}, {"2", "q", "7"}, {"3", "r", "1"}});
  // Characters 4 to 5 of D are the grouping key: "02" collects 1+2=3 and "03" holds 4. With X > 1
  // the first row drops out and "02" sums to 2.
  const std::string d = tables_->Make(
      "D", {"D:S", "X:I"}, {{"01/02/2568", "1"}, {"05/02/2568", "2"}, {"07/03/2568", "4"}});
  struct Case {
    std::string sql;
    TestRows rows;
  };
  // Ends inside the WHERE clause, so a case can append either AND or GROUP BY. NAME x joins Q
  // values 5 and 1 for a sum of 6, y joins 7.
  const std::string ab = a + " a, " + b + " b WHERE a.K = b.K";
  const Case cases[] = {
      {"SELECT a.NAME, SUM(b.Q) FROM " + ab + " GROUP BY a.NAME", {"x|6", "y|7"}},
      {"SELECT a.NAME, SUM(b.Q) FROM " + a + " a JOIN " + b +
           " b ON a.K = b.K GROUP BY a.NAME "
           "HAVING SUM(b.Q) > 6",
       {"y|7"}},
      {"SELECT a.NAME, b.Q * 2 FROM " + ab + " AND b.K IN (SELECT K FROM " + a + ")",
       {"x|10", "x|2", "y|14"}},
      {"SELECT SUBSTRING(a.NAME FROM 1 FOR 1) AS n, SUM(b.Q) FROM " + ab + " GROUP BY n",
       {"x|6", "y|7"}},
      {"SELECT SUBSTRING(D FROM 4 FOR 2) AS m, SUM(X) FROM " + d + " GROUP BY m", {"02|3", "03|4"}},
      {"SELECT SUBSTRING(D FROM 4 FOR 2) AS m, SUBSTRING(D FROM 7 FOR 4) AS y, SUM(X) FROM " + d +
           " WHERE X > 1 GROUP BY m, y",
       {"02|2568|2", "03|2568|4"}},
      // TOP cuts the grouped rows and keeps their aggregates.
      {"SELECT TOP 1 SUBSTRING(D FROM 4 FOR 2) AS m, SUM(X) FROM " + d +
           " GROUP BY m ORDER BY m "
           "DESC",
       {"03|4"}},
      {"SELECT TOP 1 D, SUM(X) FROM " + d + " GROUP BY D ORDER BY D", {"01/02/2568|1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // The table names are already spliced in, so the text does not go through Sql.
    processor_.SetSQLText(c.sql);
    TestRows rows;
    EXPECT_NO_THROW({
      processor_.Execute();
      rows = TableRows(static_cast<TRZOperatorTable&>(*processor_.ResultTable()));
    });
    // Every case is sorted, so this test does not check order. The TOP 1 cases still depend on
    // ORDER BY, as it decides which group survives: descending keeps "03", not "02".
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, c.rows);
  }
}

// A result is writable only when it was requested live and reads one table; a join stays read-only
// despite the request, and a single table does without it.
TEST_F(SqlProcessorTest, OnlyASingleTableSelectIsLive) {
  Run("SELECT K, V FROM {T}", true);
  EXPECT_FALSE(processor_.ReadOnly());
  Run("SELECT a.K FROM {T} a, {U} b WHERE a.K = b.K", true);
  EXPECT_TRUE(processor_.ReadOnly());
  Run("SELECT K, V FROM {T}", false);
  EXPECT_TRUE(processor_.ReadOnly());
}

// The count of 1 comes from the INSERT, which is already freed when the SELECT ends; the sum has
// kept it.
TEST_F(SqlProcessorTest, ScriptReturnsTheLastResultAndSumsRowsAffected) {
  EXPECT_EQ(Run("INSERT INTO {T} VALUES (9, 'z'); SELECT V FROM {T} WHERE K = 9"), TestRows{"z"});
  EXPECT_EQ(processor_.RowsAffected(), 1);
}

// The second statement lacks its column list. Had the DELETE run before that was found, the count
// would be 0 instead of 5.
TEST_F(SqlProcessorTest, SyntaxErrorAnywhereStopsTheScriptBeforeItRuns) {
  EXPECT_EQ(ErrorOf("DELETE FROM {T}; SELECT FROM {T}"), 30160);
  EXPECT_EQ(Run("SELECT COUNT(*) FROM {T}"), TestRows{"5"});
}

TEST_F(SqlProcessorTest, ChangesReportTheirRowsAndLeaveTheTableAsExpected) {
  struct Case {
    const char* sql;
    int64_t affected;
    const char* dump;
    TestRows rows;
  };
  // V is a second sort key because K = 1 occurs twice, and its two rows need a fixed order.
  const char* t_dump = "SELECT K, V FROM {T} ORDER BY K, V";
  const char* p_dump = "SELECT A, B FROM {P} ORDER BY A";
  // Right-hand sides read the old row: A = B, B = A turns 1|10 into 10|1. The INSERT that selects
  // from its own table adds only 13 and 14, although both new keys meet K > 2 as well.
  const Case cases[] = {
      {"INSERT INTO {T} (V, K) VALUES ('q', 0)",
       1,
       t_dump,
       {"0|q", "1|a", "1|d", "2|b", "3|c", "4|b"}},
      {"INSERT INTO {T} VALUES (NULL, NULL)",
       1,
       t_dump,
       {"NULL|NULL", "1|a", "1|d", "2|b", "3|c", "4|b"}},
      {"INSERT INTO {T} SELECT K, W FROM {U} WHERE K > 1",
       2,
       t_dump,
       {"1|a", "1|d", "2|b", "3|c", "3|y", "4|b", "5|z"}},
      {"INSERT INTO {T} (SELECT K + 10, V FROM {T} WHERE K > 2)",
       2,
       t_dump,
       {"1|a", "1|d", "2|b", "3|c", "4|b", "13|c", "14|b"}},
      // Each row leaves the WHERE and moves ahead in K order; each counts once.
      {"UPDATE {T} SET K = K + 10 WHERE K < 3", 3, t_dump, {"3|c", "4|b", "11|a", "11|d", "12|b"}},
      {"UPDATE {T} SET {T}.V = NULL WHERE K = 2",
       1,
       t_dump,
       {"1|a", "1|d", "2|NULL", "3|c", "4|b"}},
      {"UPDATE {T} SET V = 'x'", 5, t_dump, {"1|x", "1|x", "2|x", "3|x", "4|x"}},
      {"UPDATE {P} SET A = B, B = A WHERE A < 3", 2, p_dump, {"3|2", "10|1", "20|2"}},
      {"DELETE FROM {T} WHERE K = 1", 2, t_dump, {"2|b", "3|c", "4|b"}},
      {"DELETE FROM {T}", 5, t_dump, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // Every expected dump assumes the original rows, so no change may carry over from the case
    // before.
    MakeTables();
    processor_.SetSQLText(Sql(c.sql));
    processor_.Execute();
    // Must be read before the dump runs, since that execution resets the count.
    EXPECT_EQ(processor_.RowsAffected(), c.affected);
    EXPECT_EQ(Run(c.dump), c.rows);
  }
}

TEST_F(SqlProcessorTest, FailedStatementOnMemoryChangesNothing) {
  // The third row each statement writes hits the primary key; the rows
  // written before it are taken back, and the stored order stays.
  const char* cases[] = {
      "INSERT INTO {P} SELECT K + 10, 0 FROM {U} WHERE K <> 5 UNION ALL SELECT 8, 0 FROM {U} "
      "WHERE K = 5",
      "UPDATE {P} SET B = 0, A = A * 10 WHERE A < 10",
  };
  for (const char* sql : cases) {
    SCOPED_TRACE(sql);
    tables_ = std::make_unique<MemoryTables>();
    u_ = tables_->Make("U", {"K:I", "W:S"}, {{"1", "x"}, {"3", "y"}, {"5", "z"}});
    // The last argument makes A the primary key, which the fixture's own P lacks; without it
    // neither statement would fail.
    p_ = tables_->Make("P", {"A:I", "B:I"}, {{"3", "1"}, {"5", "2"}, {"8", "3"}, {"80", "4"}}, "A");
    processor_.SetSQLText(Sql(sql));
    EXPECT_ANY_THROW(processor_.Execute());
    // Has no ORDER BY on purpose: the rows must come back in their stored order, not merely as the
    // same set.
    EXPECT_EQ(Run("SELECT A, B FROM {P}"), (TestRows{"3|1", "5|2", "8|3", "80|4"}));
  }
}

TEST_F(SqlProcessorTest, ChangeStatementErrors) {
  struct Case {
    const char* sql;
    int32_t code;
  };
  // 20256 reports leftovers inside the parentheses of an INSERT query, while 20260 reports them
  // after a whole statement. START alone and START followed by a wrong word have separate codes.
  const Case cases[] = {
      {"INSERT INTO {T} (K, V) VALUES (1)", 20259},
      // Values are separated by commas only.
      {"INSERT INTO {T} VALUES (1 2)", 30212},
      {"INSERT INTO {T} (SELECT K FROM {U} x y)", 20256},
      {"INSERT {T} VALUES (1)", 30206},
      {"DELETE {T} WHERE K = 1", 30184},
      // A misspelt WHERE is no alias followed by nothing: the statement fails.
      {"DELETE FROM {T} WHRE K = 1", 20260},
      {"UPDATE {T} x SET x.K = 2", 30221},
      {"UPDATE {T} SET K = 1 V = 2", 30222},
      {"UPDATE {T} K = 1", 30220},
      {"START", 30459},
      {"START WORK", 30460},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ErrorOf(c.sql), c.code);
  }
  // All cases ran against the same tables, so five rows show that none of the failed INSERT or
  // DELETE statements took effect.
  EXPECT_EQ(Run("SELECT COUNT(*) FROM {T}"), TestRows{"5"});
}

}  // namespace
}  // namespace rz
