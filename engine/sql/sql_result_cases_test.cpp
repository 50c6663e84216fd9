// Statements whose results were once wrong or refused, each on the MEMORY
// database and on a database file: the rows they must give.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sql/ddl_test_support.h"
#include "engine/sql/query.h"
#include "engine/sql/scratch_database_test_support.h"

namespace rz {
namespace {

using Rows = std::vector<std::string>;

struct Case {
  const char* sql;
  Rows rows;
};

class SqlResultCasesTest : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override {
    for (const std::string& name : made_) runner_.ErrorOf("DROP TABLE " + name);
  }

  // Creates the table (the statement's text after CREATE TABLE name) and
  // inserts the rows, each the text of a VALUES list.
  void Make(const std::string& name, const std::string& columns, const Rows& rows) {
    runner_.ErrorOf("DROP TABLE " + name);
    runner_.Exec("CREATE TABLE " + name + " " + columns);
    made_.push_back(name);
    for (const std::string& row : rows) runner_.Exec("INSERT INTO " + name + " VALUES " + row);
  }
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      try {
        EXPECT_EQ(runner_.Rows(c.sql), c.rows) << c.sql;
      } catch (const std::exception& e) {
        ADD_FAILURE() << c.sql << "\n" << e.what();
      }
    }
  }

  ScratchDatabase database_{GetParam()};
  DdlRunner runner_{GetParam()};
  std::vector<std::string> made_;
};

INSTANTIATE_TEST_SUITE_P(Databases, SqlResultCasesTest, ::testing::Values("MEMORY", "CasesDisk"),
                         [](const auto& info) { return std::string(info.param); });

// The operands of a set operation are computed when it is built; a join
// among them was opened a second time once its own operands were gone.
TEST_P(SqlResultCasesTest, SetOperationsTakeJoinOperands) {
  Make("T0", "(K INTEGER)", {});
  Make("T1", "(K INTEGER, I2 INTEGER)", {});
  const std::string join = "SELECT a1.K FROM T1 a1 JOIN T0 a2 ON a1.I2 = a2.K";
  Check({{(join + " UNION ALL SELECT a3.K FROM T0 a3").c_str(), {}}});
  runner_.Exec("INSERT INTO T0 VALUES (1)");
  runner_.Exec("INSERT INTO T0 VALUES (2)");
  runner_.Exec("INSERT INTO T1 VALUES (5, 1)");
  runner_.Exec("INSERT INTO T1 VALUES (2, 2)");
  runner_.Exec("INSERT INTO T1 VALUES (7, 9)");
  const std::string both = join + " WHERE a1.I2 > 1";
  Check({
      {("(" + join + " UNION ALL SELECT a3.K FROM T0 a3) ORDER BY 1").c_str(),
       {"1", "2", "2", "5"}},
      {(join + " UNION SELECT a3.K FROM T0 a3").c_str(), {"1", "2", "5"}},
      {(join + " INTERSECT SELECT a3.K FROM T0 a3").c_str(), {"2"}},
      {(join + " EXCEPT SELECT a3.K FROM T0 a3").c_str(), {"5"}},
      {("SELECT a3.K FROM T0 a3 EXCEPT " + both).c_str(), {"1"}},
      {(join + " UNION " + both).c_str(), {"2", "5"}},
  });
}

// IN over a subquery with no rows is false for every value, NULL included.
TEST_P(SqlResultCasesTest, InOverAnEmptySubqueryIsFalseForNull) {
  Make("T", "(K INTEGER, S VARCHAR(10))", {"(1, NULL)", "(2, 'a')", "(3, 'b')"});
  Make("E", "(K INTEGER, S VARCHAR(10))", {});
  Make("F", "(K INTEGER, S VARCHAR(10))", {"(1, 'a')"});
  Check({
      {"SELECT K FROM T WHERE S NOT IN (SELECT S FROM E) ORDER BY K", {"1", "2", "3"}},
      {"SELECT K FROM T WHERE S IN (SELECT S FROM E)", {}},
      {"SELECT K FROM T WHERE NOT (S IN (SELECT S FROM E)) ORDER BY K", {"1", "2", "3"}},
      // Over rows a NULL value is unknown: neither IN nor NOT IN holds.
      {"SELECT K FROM T WHERE S NOT IN (SELECT S FROM F) ORDER BY K", {"3"}},
      {"SELECT K FROM T WHERE S IN (SELECT S FROM F)", {"2"}},
  });
}

// UPDATE and DELETE read their rows through a SELECT of their own making,
// and their subqueries are parsed again from its tokens.
TEST_P(SqlResultCasesTest, SubqueriesInUpdateAndDeleteConditions) {
  Make("T0", "(K INTEGER, V INTEGER)", {"(1, 0)", "(2, 0)", "(3, 0)", "(4, 0)"});
  Make("T1", "(K INTEGER, D INTEGER)", {"(1, 5)", "(2, 4)"});
  const struct {
    const char* change;
    Rows after;
  } cases[] = {
      {"UPDATE T0 SET V = 1 WHERE K IN (SELECT a1.K FROM T1 a1)", {"1|1", "2|1", "3|0", "4|0"}},
      {"UPDATE T0 SET V = V + 2 WHERE EXISTS (SELECT * FROM T1 a WHERE a.K = T0.K AND a.D = 4)",
       {"1|1", "2|3", "3|0", "4|0"}},
      {"UPDATE T0 SET V = 9 WHERE NOT EXISTS (SELECT a.K FROM T1 a WHERE a.K = T0.K) AND K > 3",
       {"1|1", "2|3", "3|0", "4|9"}},
      {"DELETE FROM T0 WHERE K IN (SELECT a1.K FROM T1 a1 WHERE a1.D = 5)", {"2|3", "3|0", "4|9"}},
      {"DELETE FROM T0 WHERE V < (SELECT MAX(D) FROM T1)", {"4|9"}},
  };
  for (const auto& c : cases) {
    try {
      runner_.Exec(c.change);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.change << "\n" << e.what();
    }
    EXPECT_EQ(runner_.Rows("SELECT K, V FROM T0 ORDER BY K"), c.after) << c.change;
  }
}

// Each select-list item is a column of the result, also where two name the
// same table column; a repeated name is made unique.
TEST_P(SqlResultCasesTest, RepeatedSelectListColumns) {
  Make("T0", "(K INTEGER, F1 INTEGER)", {"(1, 10)", "(2, 20)"});
  Make("T1", "(K INTEGER)", {"(2)"});
  Check({
      {"SELECT a1.K, a1.K FROM T0 a1 ORDER BY 1", {"1|1", "2|2"}},
      {"SELECT a1.F1 AS c1, a1.F1 AS c2, a1.K FROM T0 a1 WHERE a1.K = 2", {"20|20|2"}},
      {"SELECT a1.K, a2.K, a1.K FROM T0 a1, T1 a2 WHERE a1.K = a2.K", {"2|2|2"}},
      {"SELECT DISTINCT F1, F1 FROM T0 ORDER BY 1", {"10|10", "20|20"}},
      {"SELECT a1.F1, a1.F1 FROM T0 a1 ORDER BY 1 DESC, 2", {"20|20", "10|10"}},
  });
  TRZQuery query;
  query.SetDatabaseName(GetParam());
  query.SetSQL("SELECT K, K, F1 AS C, F1 AS D FROM T0");
  query.Open();
  std::vector<std::string> names;
  for (int32_t i = 0; i < query.Fields().Count(); ++i) {
    names.push_back(query.Fields()[i]->FieldName());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"K", "K_1", "C", "D"}));
}

// A subquery whose condition reads only the outer row.
TEST_P(SqlResultCasesTest, SubqueriesReadingOnlyOuterColumns) {
  Make("T0", "(K INTEGER, I1 INTEGER)", {"(1, 1)", "(2, 0)", "(3, 1)"});
  Make("T1", "(K INTEGER)", {"(1)", "(2)"});
  Make("T3", "(K INTEGER, D1 INTEGER)", {"(1, 5)", "(2, 4)"});
  Check({
      {"SELECT a1.K FROM T0 a1 WHERE 1 <= (SELECT COUNT(*) FROM T1 a4 WHERE a1.I1 = 1) ORDER BY 1",
       {"1", "3"}},
      {"SELECT a1.K FROM T0 a1 WHERE EXISTS (SELECT * FROM T1 WHERE a1.K > 2)", {"3"}},
      {"SELECT a2.K, a3.K FROM T0 a2, T3 a3 WHERE a3.D1 IN (SELECT a4.D1 FROM T3 a4 WHERE 1 < "
       "a2.K) ORDER BY 1, 2",
       {"2|1", "2|2", "3|1", "3|2"}},
  });
}

// TOP keeps the first rows in the order asked, also by a computed column.
TEST_P(SqlResultCasesTest, TopOrdersByComputedColumns) {
  Make("T0", "(K INTEGER, D1 INTEGER)", {"(1, 5)", "(2, 3)", "(3, 5)", "(4, 1)"});
  Check({
      {"SELECT TOP 1 a1.K + 1 FROM T0 a1 ORDER BY 1", {"2"}},
      {"SELECT TOP 2 a1.K * 2 FROM T0 a1 ORDER BY 1 DESC", {"8", "6"}},
      {"SELECT TOP 2 K, D1 + K AS E FROM T0 ORDER BY E DESC", {"3|8", "1|6"}},
      {"SELECT TOP 2 K, D1 + K AS E FROM T0 ORDER BY D1, K DESC", {"4|5", "2|5"}},
  });
}

// A column sorted a second time only breaks ties of the first: never.
TEST_P(SqlResultCasesTest, RepeatedOrderByColumns) {
  Make("T0", "(K INTEGER, D1 INTEGER)", {"(1, 5)", "(2, 3)", "(3, 5)", "(4, 1)"});
  Check({
      {"SELECT a1.D1, a1.K FROM T0 a1 ORDER BY 1, a1.D1 DESC, 2", {"1|4", "3|2", "5|1", "5|3"}},
      {"SELECT D1, K FROM T0 ORDER BY D1 DESC, D1, K", {"5|1", "5|3", "3|2", "1|4"}},
  });
}

// A term may take its own sign, also after an operator.
TEST_P(SqlResultCasesTest, SignedTermsAfterOperators) {
  Make("T0", "(K INTEGER)", {"(2)", "(4)"});
  Check({
      {"SELECT K FROM T0 WHERE 0 + -2 IS NULL", {}},
      {"SELECT K FROM T0 WHERE K = 0 - -2", {"2"}},
      {"SELECT K + -1, K - +1, -K - -K, K * -2 FROM T0 ORDER BY 1", {"1|1|0|-4", "3|3|0|-8"}},
      {"SELECT K FROM T0 WHERE K - -1 - 2 * 2 = 1", {"4"}},
  });
}

// Every key scan with no index, an ascending and a descending one, with
// NULLs among the keys: NULL meets no comparison (but "<>"), and a DELETE
// takes the rows the SELECT finds.
TEST_P(SqlResultCasesTest, KeyScansLeaveNullsOutWhateverTheIndexOrder) {
  const Rows rows = {"(1, NULL, NULL)", "(2, 3, 'a')", "(3, 9, 'b')", "(4, 5, 'c')",
                     "(5, NULL, NULL)"};
  const Case cases[] = {
      {"I <= 5", {"2", "4"}},     {"I < 5", {"2"}},
      {"I >= 5", {"3", "4"}},     {"I > 3", {"3", "4"}},
      {"I = 5", {"4"}},           {"I <> 5", {"1", "2", "3", "5"}},
      {"5 >= I", {"2", "4"}},     {"I BETWEEN 3 AND 5", {"2", "4"}},
      {"I IS NULL", {"1", "5"}},  {"I IS NOT NULL", {"2", "3", "4"}},
      {"S < 'b'", {"2"}},         {"S >= 'b'", {"3", "4"}},
      {"I > 3 AND I < 9", {"4"}}, {"I > 3 OR S = 'a'", {"2", "3", "4"}},
  };
  for (const char* order : {"", "ASC", "DESC"}) {
    SCOPED_TRACE(std::string("index ") + order);
    for (const Case& c : cases) {
      Make("T", "(K INTEGER, I INTEGER, S VARCHAR(10))", rows);
      if (*order != '\0') {
        runner_.Exec(std::string("CREATE INDEX IX_I ON T (I ") + order + ")");
        runner_.Exec(std::string("CREATE INDEX IX_S ON T (S ") + order + ")");
      }
      const std::string where = std::string(" FROM T WHERE ") + c.sql;
      EXPECT_EQ(runner_.Rows("SELECT K" + where + " ORDER BY K"), c.rows) << c.sql;
      runner_.Exec("DELETE" + where);
      EXPECT_EQ(runner_.Rows("SELECT COUNT(*) FROM T"),
                Rows{std::to_string(rows.size() - c.rows.size())})
          << c.sql;
    }
  }
}

}  // namespace
}  // namespace rz
