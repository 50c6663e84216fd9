// Statements whose results were once wrong or refused, each on the MEMORY
// database and on a database file connected single-user and multi-user:
// the rows they must give, written out or as SQLite gives them over the
// same tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/sql/ddl_test_support.h"
#include "engine/sql/query.h"
#include "engine/sql/scratch_database_test_support.h"
#include "engine/sql/sqlite_peer_test_support.h"
#include "platform/rtl/exception.h"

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
  // inserts the rows, each the text of a VALUES list; the peer makes it
  // too, with its own columns' text where given.
  void Make(const std::string& name, const std::string& columns, const Rows& rows,
            const std::string& peer_columns = "") {
    runner_.ErrorOf("DROP TABLE " + name);
    runner_.Exec("CREATE TABLE " + name + " " + columns);
    made_.push_back(name);
    peer_.Exec("DROP TABLE IF EXISTS " + name);
    peer_.Exec("CREATE TABLE " + name + " " + (peer_columns.empty() ? columns : peer_columns));
    for (const std::string& row : rows) Both("INSERT INTO " + name + " VALUES " + row);
  }
  // Runs the statement here and on the peer (its own text where given).
  void Both(const std::string& sql, const std::string& peer_sql = "") {
    runner_.Exec(sql);
    peer_.Exec(peer_sql.empty() ? sql : peer_sql);
  }
  // Each query gives the peer's rows, in any order.
  void CheckWithPeer(const std::vector<std::string>& queries) {
    for (const std::string& sql : queries) {
      try {
        Rows rows = runner_.Rows(sql);
        Rows expected = peer_.Rows(sql);
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows, expected) << sql;
      } catch (const std::exception& e) {
        ADD_FAILURE() << sql << "\n" << e.what();
      }
    }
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

  // The names of the fields the statement's result shows.
  Rows FieldNames(const std::string& sql) {
    TRZQuery query;
    query.SetDatabaseName(GetParam());
    query.SetSQL(sql);
    query.Open();
    Rows names;
    for (int32_t i = 0; i < query.Fields().Count(); ++i) {
      names.push_back(query.Fields()[i]->FieldName());
    }
    return names;
  }

  ScratchDatabase database_{GetParam(), std::string(GetParam()) == "CasesShared"};
  DdlRunner runner_{GetParam()};
  SqlitePeer peer_;
  std::vector<std::string> made_;
};

INSTANTIATE_TEST_SUITE_P(Databases, SqlResultCasesTest,
                         ::testing::Values("MEMORY", "CasesDisk", "CasesShared"),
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

// IN is "= ANY" and NOT IN "<> ALL", over the comparisons' two-valued
// NULL rule (a NULL operand makes "<>" true and "=" false): a NULL value is
// in no subquery's result and NOT IN every one, and a NULL row equals no
// value. IN with a list keeps its own rule: a NULL value is unknown there.
TEST_P(SqlResultCasesTest, InAndQuantifiedComparisonsWithNulls) {
  Make("T", "(K INTEGER, S VARCHAR(10))", {"(1, NULL)", "(2, 'a')", "(3, 'b')"});
  Make("E", "(K INTEGER, S VARCHAR(10))", {});
  Make("F", "(K INTEGER, S VARCHAR(10))", {"(1, 'a')", "(2, NULL)"});
  for (const char* rows : {"E", "F"}) {
    const std::string sub = std::string("(SELECT S FROM ") + rows + ")";
    const bool empty = std::string(rows) == "E";
    Check({
        {("SELECT K FROM T WHERE S NOT IN " + sub + " ORDER BY K").c_str(),
         empty ? Rows{"1", "2", "3"} : Rows{"1", "3"}},
        {("SELECT K FROM T WHERE S <> ALL " + sub + " ORDER BY K").c_str(),
         empty ? Rows{"1", "2", "3"} : Rows{"1", "3"}},
        {("SELECT K FROM T WHERE NOT (S IN " + sub + ") ORDER BY K").c_str(),
         empty ? Rows{"1", "2", "3"} : Rows{"1", "3"}},
        {("SELECT K FROM T WHERE S IN " + sub).c_str(), empty ? Rows{} : Rows{"2"}},
        {("SELECT K FROM T WHERE S = ANY " + sub).c_str(), empty ? Rows{} : Rows{"2"}},
    });
  }
  Check({
      {"SELECT K FROM T WHERE S <> 'a' ORDER BY K", {"1", "3"}},
      {"SELECT K FROM T WHERE S NOT IN ('a', 'c') ORDER BY K", {"3"}},
      {"SELECT K FROM T WHERE S IN ('a', NULL)", {"2"}},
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
  EXPECT_EQ(FieldNames("SELECT K, K, F1 AS C, F1 AS D FROM T0"), (Rows{"K", "K_1", "C", "D"}));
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

// Columns of one name from two tables are all shown: the later ones under
// the name followed by "_1", "_2", ... as repeated fields are named, and
// each at its place.
TEST_P(SqlResultCasesTest, SameColumnNameFromTwoTables) {
  Make("T1", "(K INTEGER, I1 INTEGER)", {"(1, 7)", "(2, 8)"});
  Make("T2", "(K INTEGER, I1 INTEGER)", {"(2, 5)"});
  Check({
      {"SELECT a2.I1, a1.I1 FROM T1 a1, T2 a2 ORDER BY 2", {"5|7", "5|8"}},
      {"SELECT a2.I1, a1.I1 FROM T1 a1 INNER JOIN T2 a2 ON a1.K = a2.K", {"5|8"}},
      {"SELECT a2.I1, a1.I1, a1.I1, a2.K FROM T1 a1, T2 a2 WHERE a1.K = a2.K", {"5|8|8|2"}},
  });
  EXPECT_EQ(FieldNames("SELECT a2.I1, a1.I1, a1.I1 AS X, a1.K AS X FROM T1 a1, T2 a2"),
            (Rows{"I1", "I1_1", "X", "X_1"}));
}

// ORDER BY by position sorts by the column at that place, a constant or a
// repeated column among them, and TOP keeps the select list's order.
TEST_P(SqlResultCasesTest, OrderByPositionsOverConstantsAndRepeats) {
  Make("T0", "(K INTEGER, I1 INTEGER, I2 INTEGER, D1 FLOAT)",
       {"(1, 1, 2, 1.5)", "(2, 2, 1, NULL)", "(3, 3, 3, 4.5)"});
  Make("T1", "(K INTEGER, D1 FLOAT, F1 FLOAT)", {"(1, NULL, 10.75)", "(2, 2.5, 3.5)"});
  Make("T2", "(K INTEGER, F1 FLOAT)", {"(22, 10.75)", "(25, 2.25)"});
  Check({
      {"SELECT TOP 1 'a', a1.F1 FROM T2 a1 ORDER BY 2 DESC, 1", {"a|10.75"}},
      {"SELECT TOP 2 3.5, 'a', a2.K FROM T2 a2 ORDER BY 2, 3 DESC, 1", {"3.5|a|25", "3.5|a|22"}},
      {"SELECT TOP 1 a2.D1, 5, 'a' FROM T0 a1 INNER JOIN T0 a2 ON a1.I1 = a2.I2 ORDER BY 3, 1 "
       "DESC, 2 DESC",
       {"4.5|5|a"}},
      {"SELECT TOP 4 a1.F1, a1.D1, 1, a1.F1 FROM T1 a1 ORDER BY 1, 3, 2, 4 DESC",
       {"3.5|2.5|1|3.5", "10.75|NULL|1|10.75"}},
      {"SELECT a1.D1, a1.F1, a1.D1 FROM T1 a1 ORDER BY 3 DESC, 2",
       {"2.5|3.5|2.5", "NULL|10.75|NULL"}},
      {"SELECT TOP 1 a1.D1, a1.F1, a1.D1 FROM T1 a1 WHERE a1.K > 0 ORDER BY 3, 2",
       {"NULL|10.75|NULL"}},
      {"SELECT 'a', 0.5, a3.K, a2.K FROM T2 a1, T2 a2, T2 a3 ORDER BY 3, 2, 4, 1",
       {"a|0.5|22|22", "a|0.5|22|22", "a|0.5|22|25", "a|0.5|22|25", "a|0.5|25|22", "a|0.5|25|22",
        "a|0.5|25|25", "a|0.5|25|25"}},
  });
}

// A correlated subquery in the select list of a join of three tables
// reads the outer row's columns, also those of a joined pair whose rows are
// already stored.
TEST_P(SqlResultCasesTest, CorrelatedScalarSubqueryOverAThreeWayJoin) {
  Make("T1", "(K INTEGER, I1 INTEGER)", {"(1, 7)", "(2, 8)"});
  Check({
      {"SELECT a1.I1, (SELECT SUM(1) FROM T1 a5 WHERE 1 = a1.K) FROM T1 a1, T1 a2, T1 a3 "
       "ORDER BY 1, 2",
       {"7|2", "7|2", "7|2", "7|2", "8|NULL", "8|NULL", "8|NULL", "8|NULL"}},
      {"SELECT a1.K, (SELECT COUNT(*) FROM T1 a5 WHERE a5.K < a2.I1 - 6), a3.I1 FROM T1 a1, T1 "
       "a2, T1 a3 WHERE a1.K = a2.K AND a2.K = a3.K ORDER BY 1",
       {"1|0|7", "2|1|8"}},
  });
}

// UPDATE and DELETE whose condition reads the changed table again: the
// rows and the values read are those before the statement, and inside the
// subquery the table's name means the outer row (an alias hides it).
TEST_P(SqlResultCasesTest, ChangesReadTheirOwnTableAsItWasBefore) {
  const Rows rows = {"(1, 'x', 'y')", "(2, 'y', 'z')", "(3, 'z', 'q')"};
  Make("T", "(K INTEGER, S1 VARCHAR(10), S2 VARCHAR(10))", rows);
  Check({{"SELECT K FROM T WHERE EXISTS (SELECT 1 FROM T a1 WHERE a1.S2 = T.S1) ORDER BY K",
          {"2", "3"}}});
  runner_.Exec(
      "UPDATE T SET S2 = T.S1 WHERE EXISTS (SELECT 1 FROM T a1 WHERE a1.S2 = T.S1 AND a1.K >= 1)");
  EXPECT_EQ(runner_.Rows("SELECT K, S1, S2 FROM T ORDER BY K"), (Rows{"1|x|y", "2|y|y", "3|z|z"}));
  Make("T", "(K INTEGER, S1 VARCHAR(10), S2 VARCHAR(10))", rows);
  runner_.Exec("DELETE FROM T WHERE S1 IN (SELECT a1.S2 FROM T a1)");
  EXPECT_EQ(runner_.Rows("SELECT K FROM T"), Rows{"1"});
}

// A bare name in ORDER BY that a shown column shows means that column,
// also where a table before it in the join has a column of that name that
// the result does not show.
TEST_P(SqlResultCasesTest, OrderByAShownNameInAJoinOfTablesSharingNames) {
  Make("ITEM", "(CODE VARCHAR(5), NAME VARCHAR(10), TCODE VARCHAR(5))",
       {"('i1', 'x', 'tz')", "('i2', 'y', 'ta')", "('i3', 'w', 'tm')"});
  Make("ITYPE", "(CODE VARCHAR(5), NAME VARCHAR(10))",
       {"('tz', 'z-type')", "('ta', 'a-type')", "('tm', 'm-type')"});
  const std::string join = " FROM ITEM i JOIN ITYPE t ON i.TCODE = t.CODE ORDER BY ";
  Check({
      {("SELECT t.NAME" + join + "NAME").c_str(), {"a-type", "m-type", "z-type"}},
      {("SELECT t.NAME" + join + "NAME DESC").c_str(), {"z-type", "m-type", "a-type"}},
      {("SELECT t.NAME, i.CODE" + join + "NAME").c_str(), {"a-type|i2", "m-type|i3", "z-type|i1"}},
      {("SELECT i.CODE, t.CODE" + join + "CODE_1").c_str(), {"i2|ta", "i3|tm", "i1|tz"}},
      {("SELECT t.NAME" + join + "i.NAME").c_str(), {"m-type", "z-type", "a-type"}},
      {("SELECT t.NAME AS TNAME, i.NAME" + join + "NAME").c_str(),
       {"m-type|w", "z-type|x", "a-type|y"}},
      {"SELECT c.NAME FROM ITEM i JOIN ITYPE t ON i.TCODE = t.CODE JOIN ITYPE c ON c.CODE = "
       "t.CODE ORDER BY NAME",
       {"a-type", "m-type", "z-type"}},
  });
}

// DISTINCT reads its rows a key at a time ("> the last key") under the
// WHERE's equality on the first key column: both hold for the later keys
// of the same first value.
TEST_P(SqlResultCasesTest, DistinctUnderAnEqualityOnItsFirstColumn) {
  Make("B", "(G INTEGER, S VARCHAR(5))",
       {"(8, 'a')", "(8, 'b')", "(7, 'c')", "(8, 'a')", "(9, 'a')", "(8, NULL)"});
  Check({
      {"SELECT DISTINCT G, S FROM B WHERE G = 8", {"8|NULL", "8|a", "8|b"}},
      {"SELECT DISTINCT G, S FROM B WHERE G = 8 ORDER BY G DESC, S DESC", {"8|b", "8|a", "8|NULL"}},
      {"SELECT DISTINCT G, S FROM B WHERE G = 8 AND S > 'a'", {"8|b"}},
      {"SELECT DISTINCT S, G FROM B WHERE S = 'a'", {"a|8", "a|9"}},
      {"SELECT DISTINCT G, S FROM B WHERE G >= 8 AND G <= 8", {"8|NULL", "8|a", "8|b"}},
  });
}

// DISTINCT over a column named three times and more names each repeat by
// the result's own field.
TEST_P(SqlResultCasesTest, DistinctOverAColumnNamedThreeTimes) {
  Make("T0", "(K INTEGER, D1 INTEGER)", {"(1, 5)", "(1, 5)", "(2, 5)"});
  Check({
      {"SELECT DISTINCT K, K, K FROM T0", {"1|1|1", "2|2|2"}},
      {"SELECT DISTINCT D1, D1, D1 FROM T0", {"5|5|5"}},
      {"SELECT DISTINCT K, D1, K, K FROM T0 ORDER BY 1", {"1|5|1|1", "2|5|2|2"}},
  });
}

// EXCEPT and INTERSECT compare the columns the operands show, also when a
// joined table the operand does not show has a column of the same name.
TEST_P(SqlResultCasesTest, SetOperationsOverAThreeTableJoin) {
  Make("T0", "(D1 INTEGER, S2 VARCHAR(5))", {"(16, 'b')"});
  Make("T1", "(D1 INTEGER, S2 VARCHAR(5))", {"(20, 'b')", "(16, 'b')"});
  const std::string join =
      "SELECT a3.D1 FROM T0 a1 JOIN T0 a2 ON a1.D1 = a2.D1 JOIN T1 a3 ON a1.S2 = a3.S2";
  Check({
      {(join + " EXCEPT SELECT a5.D1 FROM T0 a5").c_str(), {"20"}},
      {(join + " INTERSECT SELECT a5.D1 FROM T0 a5").c_str(), {"16"}},
      {(join + " UNION SELECT a5.D1 FROM T0 a5").c_str(), {"16", "20"}},
      {("SELECT a5.D1 FROM T1 a5 EXCEPT " + join).c_str(), {}},
  });
}

// A TOP count or first row beyond what its field holds is refused as the
// token it is, with the dialect's error.
TEST_P(SqlResultCasesTest, TopNumbersBeyondTheirRange) {
  Make("T", "(K INTEGER)", {"(1)"});
  EXPECT_EQ(runner_.ErrorOf("SELECT TOP 6666666666 * FROM T"), 30158);
  EXPECT_EQ(runner_.ErrorOf("SELECT TOP 2147483648 * FROM T"), 30158);
  EXPECT_EQ(runner_.ErrorOf("SELECT TOP 1, 99999999999 * FROM T"), 30159);
  Check({{"SELECT TOP 2147483647 * FROM T", {"1"}}});
}

// Conditions on a MEMO column, plain and compressed, read what the open
// transaction wrote and what it found there, in SELECT, UPDATE and DELETE
// alike, before and after the commit.
TEST_P(SqlResultCasesTest, MemoConditionsInsideAnOpenTransaction) {
  for (const char* stored : {"", " BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 5"}) {
    SCOPED_TRACE(stored);
    Make("TT", std::string("(ID INTEGER, M MEMO") + stored + ")", {"(0, 'zzz')", "(5, NULL)"},
         "(ID INTEGER, M MEMO)");
    Both("START TRANSACTION", "BEGIN");
    Both("INSERT INTO TT VALUES (1, 'abc')");
    CheckWithPeer({"SELECT ID FROM TT WHERE M IS NOT NULL", "SELECT ID FROM TT WHERE M LIKE 'a%'",
                   "SELECT ID FROM TT WHERE M = 'zzz' OR M IS NULL", "SELECT ID, M FROM TT"});
    Both("UPDATE TT SET ID = ID + 10 WHERE M = 'abc'");
    Both("DELETE FROM TT WHERE M = 'zzz'");
    CheckWithPeer({"SELECT ID, M FROM TT"});
    Both("COMMIT");
    CheckWithPeer({"SELECT ID FROM TT WHERE M LIKE '%b%'", "SELECT ID, M FROM TT"});
  }
}

// An alias names a result column: WHERE, ON and the other items read the
// table's column of that name; only a name no table has means the aliased
// column (the dialect's rule, SQLite's too).
TEST_P(SqlResultCasesTest, SelectListAliasesNamedLikeOtherColumns) {
  Make("ITEM", "(CODE VARCHAR(5), NAME VARCHAR(10), TCODE INTEGER)",
       {"('i1', 'x', 1)", "('i2', 'y', 2)"});
  Make("ITYPE", "(CODE INTEGER, NAME VARCHAR(10))", {"(1, 'z-type')", "(2, 'a-type')"});
  Make("T", "(A INTEGER, B INTEGER)", {"(1, 20)", "(2, 30)"});
  CheckWithPeer({
      "SELECT NAME AS CODE FROM ITYPE WHERE CODE = 1",
      "SELECT B AS X, A AS B FROM T",
      "SELECT A AS B, B AS A FROM T",
      "SELECT A AS B, B AS A FROM T WHERE B = 20",
      "SELECT B AS A, A + 1 FROM T",
      "SELECT DISTINCT B AS A, A AS B FROM T",
      "SELECT t.NAME AS CODE FROM ITEM i JOIN ITYPE t ON i.TCODE = t.CODE",
      "SELECT t.NAME AS CODE FROM ITEM i, ITYPE t WHERE i.TCODE = t.CODE AND t.CODE = 1",
      "SELECT NAME AS CODE FROM ITYPE WHERE CODE = 1 UNION SELECT NAME FROM ITEM WHERE CODE = 'i2'",
      "SELECT A AS X FROM T WHERE X > 1",
      "SELECT t.NAME AS TN FROM ITEM i JOIN ITYPE t ON i.TCODE = t.CODE WHERE TN = 'a-type'",
  });
}

// A derived table over a join shows each of its columns under its name,
// also to a qualified reference.
TEST_P(SqlResultCasesTest, QualifiedColumnsOfADerivedJoin) {
  Make("ITEM", "(CODE VARCHAR(5), NAME VARCHAR(10), TCODE INTEGER)",
       {"('i1', 'x', 1)", "('i2', 'y', 2)"});
  Make("ITYPE", "(CODE INTEGER, NAME VARCHAR(10))", {"(1, 'z-type')", "(2, 'a-type')"});
  const std::string derived =
      " FROM (SELECT t.NAME, i.CODE FROM ITEM i JOIN ITYPE t ON i.TCODE = t.CODE) x";
  CheckWithPeer({
      "SELECT x.NAME" + derived,
      "SELECT NAME" + derived,
      "SELECT x.CODE, x.NAME" + derived + " WHERE x.NAME = 'a-type'",
      "SELECT x.NAME FROM (SELECT i.CODE, t.NAME FROM ITEM i, ITYPE t WHERE i.TCODE = t.CODE) x",
  });
}

// SUBSTRING reads its start and length as 32-bit integers: one beyond is
// refused as an integer result beyond its type is, never wrapped. The text
// functions take a MEMO as they take its text; a concatenation leaves a
// NULL out (the dialect's rule).
TEST_P(SqlResultCasesTest, TextFunctionsOverLongNumbersAndMemos) {
  Make("T", "(S VARCHAR(10), M MEMO)", {"('abcd', ' Memo Text ')", "('xy', NULL)"});
  for (const char* sql : {"SELECT SUBSTRING(S FROM 1 FOR 4294967296) FROM T",
                          "SELECT SUBSTRING(S FROM 4294967297) FROM T",
                          "SELECT SUBSTRING(S FROM -4294967295 FOR 2) FROM T",
                          "SELECT S FROM T WHERE SUBSTRING(M FROM 1 FOR 4294967297) = 'a'"}) {
    EXPECT_THROW(runner_.Rows(sql), plat::EIntOverflow) << sql;
  }
  CheckWithPeer({
      "SELECT SUBSTRING(S, 2, 2147483647) FROM T",
      "SELECT UPPER(M), LOWER(M), TRIM(M) FROM T",
      "SELECT S FROM T WHERE UPPER(M) LIKE '%MEMO%'",
  });
  Check({{"SELECT LOWER(M) || S FROM T ORDER BY S", {" memo text abcd", "xy"}}});
}

// A number that a whole-number column cannot hold, or one with a fraction,
// is compared as the number it is also where an index on the column finds
// the rows: an equality meets no row, a range ends at the type's own limit
// or at the whole number next to the fraction.
TEST_P(SqlResultCasesTest, NumbersBeyondAnIndexedWholeNumberColumn) {
  const std::string columns = "(K INTEGER, SI SMALLINT, B BYTE, I INTEGER, L LARGEINT)";
  const Rows rows = {"(1, -32768, 0, -2147483648, -9223372036854775807)",
                     "(2, -5, 5, -5, -5)",
                     "(3, 0, 6, 0, 0)",
                     "(4, 5, 250, 5, 5)",
                     "(5, 6, 255, 6, 9223372036854775807)",
                     "(6, 32767, NULL, 2147483647, NULL)",
                     "(7, NULL, 1, NULL, 1)"};
  const std::vector<std::string> conditions = {
      // Beyond the type, a fraction, either side of the comparison.
      "SI = 65541", "SI = 5.5", "SI = 5.0", "SI = -65531", "65541 = SI", "SI > 40000",
      "SI >= 40000", "SI < 40000", "SI <= 40000", "40000 > SI", "SI > -40000", "SI < -40000",
      "SI > 5.5", "SI >= 5.5", "SI < 5.5", "SI <= 5.5", "5.5 < SI", "SI < -5.5", "SI > -5.5",
      "SI BETWEEN 5.5 AND 40000", "SI > 5.5 AND SI < 40000",
      // A type without sign, wider types, indexes in descending order.
      "B > 256", "B < 256", "B = 261", "B > -1", "B < -1", "B >= 4.5", "B = 255", "I = 4294967301",
      "I > 2147483648", "I < -2147483649", "I >= -2147483648.5", "L < 1E19", "L > 1E19", "L = 5.5",
      "L > -1E19", "L > 9.2E18",
      // The index's second column.
      "K = 4 AND SI = 65541", "K = 4 AND SI = 5.5", "K = 4 AND SI = 5"};
  Make("T", columns, rows);
  std::vector<Rows> unindexed;
  for (const std::string& condition : conditions) {
    unindexed.push_back(runner_.Rows("SELECT K FROM T WHERE " + condition + " ORDER BY K"));
  }
  for (const char* index : {"IX_SI ON T (SI)", "IX_B ON T (B DESC)", "IX_I ON T (I)",
                            "IX_L ON T (L DESC)", "IX_KSI ON T (K, SI)"}) {
    Both(std::string("CREATE INDEX ") + index);
  }
  std::vector<std::string> queries;
  for (size_t i = 0; i < conditions.size(); ++i) {
    queries.push_back("SELECT K FROM T WHERE " + conditions[i]);
    try {
      EXPECT_EQ(runner_.Rows(queries.back() + " ORDER BY K"), unindexed[i]) << conditions[i];
    } catch (const std::exception& e) {
      ADD_FAILURE() << conditions[i] << "\n" << e.what();
    }
  }
  CheckWithPeer(queries);

  // A kept statement's parameter is such a number at one run and a
  // fitting one at the next.
  const auto kept = [&](const std::string& condition,
                        const std::vector<std::function<void(plat::TParam&)>>& values,
                        const std::vector<std::string>& literals) {
    TRZQuery query;
    query.SetDatabaseName(GetParam());
    query.SetSQL("SELECT K FROM T WHERE " + condition);
    query.Prepare();
    for (size_t i = 0; i < values.size(); ++i) {
      values[i](query.ParamByName("P"));
      query.Open();
      Rows found;
      for (; !query.Eof(); query.Next()) found.push_back(query.Fields()[0]->AsString());
      query.Close();
      std::sort(found.begin(), found.end());
      std::string literal = condition;
      literal.replace(literal.find(":P"), 2, literals[i]);
      EXPECT_EQ(found, peer_.Rows("SELECT K FROM T WHERE " + literal + " ORDER BY K")) << literal;
    }
  };
  const auto whole = [](int64_t n) {
    return std::function<void(plat::TParam&)>([n](plat::TParam& p) { p.SetAsLargeInt(n); });
  };
  const auto real = [](double n) {
    return std::function<void(plat::TParam&)>([n](plat::TParam& p) { p.SetAsFloat(n); });
  };
  kept("SI = :P", {whole(65541), whole(5), real(5.5), whole(-5)}, {"65541", "5", "5.5", "-5"});
  kept("I > :P", {whole(4294967301), whole(2), real(-5.5), whole(-4294967301)},
       {"4294967301", "2", "-5.5", "-4294967301"});
  kept("B < :P", {whole(261), whole(6), real(5.5)}, {"261", "6", "5.5"});
}

// A change whose new values read a MEMO of the row it changes is no change
// by another process: reading the MEMO leaves the stored row as it was.
TEST_P(SqlResultCasesTest, UpdatesThatReadAMemo) {
  for (const char* stored : {"", " BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 5"}) {
    SCOPED_TRACE(stored);
    Make("T", std::string("(K INTEGER, S VARCHAR(20), N INTEGER, M MEMO") + stored + ")",
         {"(1, 'x', 0, '  abc ')", "(2, 'y', 0, NULL)", "(3, 'z', 0, 'b')"},
         "(K INTEGER, S VARCHAR(20), N INTEGER, M MEMO)");
    Both("UPDATE T SET S = M");
    CheckWithPeer({"SELECT K, S FROM T"});
    Both("UPDATE T SET S = TRIM(M), N = LENGTH(M) WHERE M IS NOT NULL");
    CheckWithPeer({"SELECT K, S, N FROM T"});
    Both("UPDATE T SET N = N + 1 WHERE M = S");
    CheckWithPeer({"SELECT K, S, N, M FROM T"});
  }
}

// A MEMO compared with a text column of another table is read anew for
// each pair, and leaves later comparisons with text as they were.
TEST_P(SqlResultCasesTest, MemoJoinedWithATextColumn) {
  Make("T0", "(K INTEGER, M1 MEMO)", {"(1, 'ba')", "(2, 'b')", "(3, NULL)"});
  Make("T1", "(K INTEGER, S1 VARCHAR(5))", {"(3, 'b')", "(4, 'ba')", "(5, 'c')"});
  CheckWithPeer({"SELECT a1.K, a2.K FROM T0 a1, T1 a2 WHERE a1.M1 = a2.S1",
                 "SELECT a1.K, a2.K FROM T0 a1 JOIN T1 a2 ON a2.S1 = a1.M1",
                 "SELECT a1.K, a2.K FROM T1 a2, T0 a1 WHERE a2.S1 = a1.M1 AND a2.K > 3",
                 "SELECT a1.K, a2.K FROM T0 a1 LEFT JOIN T1 a2 ON a1.M1 = a2.S1",
                 "SELECT a1.K, a2.K FROM T0 a1 RIGHT JOIN T1 a2 ON a1.M1 = a2.S1 AND a2.K < 5",
                 "SELECT a1.K, a2.K FROM T0 a1 FULL JOIN T1 a2 ON a1.M1 = a2.S1",
                 "SELECT a1.K, a2.K FROM T0 a1 JOIN T0 a2 ON a1.M1 = a2.M1",
                 "SELECT K FROM T0 WHERE M1 = 'b'", "SELECT K FROM T0 WHERE 'ba' = M1"});
}

// SUBSTRING takes the rest of a MEMO's text whatever the length asked
// beyond it, as it does for a VARCHAR; an empty part is NULL, as every
// empty text is (the dialect's rule).
TEST_P(SqlResultCasesTest, MemoSubstringsLongerThanTheText) {
  Make("T", "(S VARCHAR(10), M MEMO)", {"('abc', 'abc')", "('xy', NULL)"});
  CheckWithPeer({"SELECT SUBSTRING(M, 2, 2147483647), SUBSTRING(S, 2, 2147483647) FROM T",
                 "SELECT SUBSTRING(M, 1, 2147483647) FROM T",
                 "SELECT S FROM T WHERE SUBSTRING(M, 3, 2147483647) = 'c'"});
  Check({{"SELECT SUBSTRING(M FROM 2 FOR 2147483647) FROM T ORDER BY S", {"bc", "NULL"}},
         {"SELECT SUBSTRING(M FROM 2147483647 FOR 2147483647) FROM T", {"NULL", "NULL"}}});
}

// A set operation read alone as a derived table shows the columns the
// outer select list names, and only those.
TEST_P(SqlResultCasesTest, SetOperationAsADerivedTable) {
  Make("T0", "(K INTEGER, I1 INTEGER, S1 VARCHAR(10))",
       {"(1, 1, 'a')", "(2, 5, 'b')", "(3, 5, 'b')", "(4, NULL, 'c')"});
  Make("T3", "(K INTEGER, S1 VARCHAR(10))", {"(5, 'b')", "(7, 'd')"});
  const std::string all = " FROM (SELECT I1 FROM T0 UNION ALL SELECT K FROM T3) u";
  const std::string except = " FROM (SELECT I1, S1 FROM T0 EXCEPT SELECT K, S1 FROM T3) u";
  CheckWithPeer({
      "SELECT u.I1" + all,
      "SELECT 5" + all,
      "SELECT I1, I1 + 1" + all + " WHERE I1 > 1",
      "SELECT DISTINCT u.I1" + except,
      "SELECT DISTINCT u.I1" + except + " ORDER BY 1",
      "SELECT u.S1, COUNT(*)" + except + " GROUP BY u.S1",
      "SELECT *" + except,
      "SELECT u.K FROM (SELECT K FROM T0 INTERSECT SELECT K - 2 FROM T3) u",
  });
}

// The conditions of a derived table's query and of the query over it all
// hold, wherever each is evaluated; so do an ON condition and a WHERE on
// one table, and conditions over a set operation that name no column.
TEST_P(SqlResultCasesTest, ConditionsAtBothLevelsOfADerivedTable) {
  Make("T0", "(K INTEGER, I1 INTEGER)", {"(1, 0)", "(7, 5)", "(200, 5)", "(3, NULL)"});
  Make("T3", "(K INTEGER, D1 INTEGER)", {"(1, 2)", "(7, 2)", "(200, 4)"});
  const std::string join = "SELECT a.K FROM T0 a JOIN T3 b ON a.K = b.K";
  const std::string set = " FROM (SELECT K FROM T0 UNION SELECT K FROM T3) u JOIN T0 c ON u.K = c.K";
  CheckWithPeer({
      "SELECT x.K FROM (SELECT K FROM T0 WHERE K > 5) x WHERE x.K < 100",
      "SELECT x.K FROM (SELECT K FROM T0 WHERE K > 5) x WHERE 1 = 1",
      "SELECT x.K FROM (" + join + " WHERE a.I1 > 1) x WHERE 1 = 1",
      "SELECT x.K FROM (" + join + " WHERE a.I1 > 1) x WHERE x.K < 100",
      "SELECT x.K FROM (" + join + " AND a.I1 > 1) x WHERE x.K < 100",
      join + " AND a.I1 > 1 WHERE a.K < 100",
      "SELECT u.K" + set + " WHERE 1 = 2",
      "SELECT u.K" + set + " WHERE 1 = 1 AND u.K > 1",
  });
}

// An item shown under an alias leaves its column's name free for another
// item: the names a result shows are its own, whatever the columns below
// are called.
TEST_P(SqlResultCasesTest, ItemsNamedLikeAColumnAnotherItemShows) {
  Make("T", "(A INTEGER, B INTEGER)", {"(1, 20)", "(2, 30)", "(2, 40)", "(3, 30)"});
  Make("U", "(A INTEGER, C INTEGER)", {"(1, 5)", "(2, 5)", "(2, 6)", "(3, 7)", "(3, 7)"});
  CheckWithPeer({
      "SELECT A AS X, 1 AS A FROM T",
      "SELECT A AS K, MIN(B) AS A FROM T GROUP BY A",
      "SELECT A AS B, B + 1 AS A FROM T WHERE A > 1",
      "SELECT DISTINCT p.A AS X, q.C + 1 AS A FROM T p JOIN U q ON p.A = q.A",
      "SELECT DISTINCT p.B AS C, q.C * 2 AS B, q.A FROM T p JOIN U q ON p.A = q.A",
      "SELECT DISTINCT q.C AS A, p.B + 0 AS C FROM T p, U q WHERE p.A = q.A",
      // B is a column of the join the result does not show.
      "SELECT DISTINCT p.A AS X, q.C + 1 AS B FROM T p JOIN U q ON p.A = q.A",
      "SELECT DISTINCT q.C + 1 AS B, p.A FROM T p JOIN U q ON p.A = q.A ORDER BY 1",
      // The alias first, the column it names read after it.
      "SELECT 1 AS A, A AS X FROM T",
      "SELECT B + 1 AS A, A AS X, A AS Y FROM T",
      "SELECT 1 AS A, T.A AS X FROM T",
      "SELECT 1 AS A, A FROM T",
      "SELECT MIN(B) AS A, A AS K FROM T GROUP BY A",
      "SELECT DISTINCT q.C + 1 AS A, p.A AS X FROM T p JOIN U q ON p.A = q.A",
  });
  EXPECT_EQ(FieldNames("SELECT A AS X, 1 AS A FROM T"), (Rows{"X", "A"}));
  EXPECT_EQ(FieldNames("SELECT 1 AS A, A AS X FROM T"), (Rows{"A", "X"}));
}

// A name over a derived table means the column its query shows under that
// name, though a table the query reads has another column of the name.
TEST_P(SqlResultCasesTest, NamesOverADerivedTableMeanItsShownColumns) {
  Make("T1", "(K INTEGER, I1 INTEGER, I2 INTEGER)", {"(1, 7, 0)", "(2, 8, 0)", "(3, 1, 9)"});
  Make("T0", "(K INTEGER, S VARCHAR(5))", {"(7, 'a')", "(1, 'b')", "(2, 'c')"});
  const std::string x = " FROM (SELECT a.K AS I2, a.I1 AS K FROM T1 a) x";
  const std::string d = " FROM (SELECT p.K AS S FROM T1 p JOIN T0 q ON p.K = q.K) d";
  CheckWithPeer({
      "SELECT K" + x,
      "SELECT x.K, I2" + x,
      "SELECT K" + x + " WHERE K > 5",
      "SELECT I2" + x + " WHERE K = 1",
      "SELECT x.I2" + x + " WHERE x.K > 5 ORDER BY x.K",
      "SELECT K, COUNT(*)" + x + " GROUP BY K",
      "SELECT S" + d,
      "SELECT S" + d + " WHERE S > 1",
      "SELECT c.S, x.K" + x + " JOIN T0 c ON x.K = c.K",
      "SELECT c.S, (SELECT COUNT(*) FROM T1 s WHERE s.I1 = x.K)" + x + " JOIN T0 c ON x.K = c.K",
  });
  Check({{("SELECT K" + x + " ORDER BY K DESC").c_str(), {"8", "7", "1"}}});
}

// DISTINCT tells MEMO texts apart by their whole value, as GROUP BY does:
// a text that begins another is a value of its own, and equal texts are
// one, alone or joined, before and inside a transaction.
TEST_P(SqlResultCasesTest, DistinctMemoTexts) {
  Make("TM", "(K INTEGER, M MEMO)",
       {"(1, 'abc')", "(2, 'ab')", "(3, 'ab')", "(4, 'abcd')", "(5, NULL)", "(6, 'b')",
        "(7, NULL)", "(8, 'abc')"});
  Make("TJ", "(K INTEGER, S VARCHAR(5))", {"(1, 'x')", "(2, 'x')", "(3, 'x')", "(4, 'y')",
                                          "(5, 'x')", "(7, 'x')", "(8, 'x')"});
  const std::vector<std::string> queries = {
      "SELECT DISTINCT M FROM TM",
      "SELECT DISTINCT M FROM TM WHERE K > 1",
      "SELECT DISTINCT M FROM TM ORDER BY M",
      "SELECT DISTINCT p.M, q.S FROM TM p JOIN TJ q ON p.K = q.K",
      "SELECT DISTINCT p.M FROM TM p, TJ q WHERE p.K = q.K AND q.S = 'x'",
      "SELECT M, COUNT(*) FROM TM GROUP BY M",
  };
  CheckWithPeer(queries);
  Both("START TRANSACTION", "BEGIN");
  Both("INSERT INTO TM VALUES (9, 'ab')");
  Both("INSERT INTO TJ VALUES (9, 'x')");
  CheckWithPeer(queries);
  Both("COMMIT");
  CheckWithPeer(queries);
}

// A user's index over a MEMO column keys where each value is kept, not
// the value: conditions on the column compare its whole text instead.
TEST_P(SqlResultCasesTest, ConditionsOnAnIndexedMemo) {
  Make("TI", "(K INTEGER, M MEMO)",
       {"(1, 'abc')", "(2, 'ab')", "(3, 'b')", "(4, NULL)", "(5, 'ab')", "(6, 'abcd')"});
  runner_.Exec("CREATE INDEX TI_M ON TI (M)");
  CheckWithPeer({
      "SELECT K FROM TI WHERE M = 'ab'",
      "SELECT K FROM TI WHERE M = 'abc' AND K > 0",
      "SELECT K FROM TI WHERE M > 'ab'",
      "SELECT K FROM TI WHERE M BETWEEN 'ab' AND 'abz'",
      "SELECT K FROM TI WHERE M LIKE 'ab%'",
      "SELECT K FROM TI WHERE M IS NULL",
      "SELECT K FROM TI WHERE M IS NOT NULL",
  });
}

// A read-only SELECT * of one table without BLOBs copies each row's record
// whole. The rows are the ones a computed column's result copies value by
// value, whatever the kinds of the columns (NULL in each); the copy is read back
// and forth, after its count, by bookmark, by Locate and twice, and stays
// as it was read once the table changes.
TEST_P(SqlResultCasesTest, WholeRowsOfATableStayAsRead) {
  runner_.ErrorOf("DROP TABLE WR");
  runner_.Exec(
      "CREATE TABLE WR (A AUTOINC, I INTEGER, H SMALLINT, L LARGEINT, S VARCHAR(12), C CHAR(4), "
      "F FLOAT, M MONEY, D DATE, T TIME, TS TIMESTAMP, B BOOLEAN)");
  made_.push_back("WR");
  // A date is written through TODATE; the time stays NULL.
  for (const char* values :
       {"5, -2, 9000000000, 'five', 'ab', 1.5, 2.25, TODATE('29/02/2024', 'DD/MM/YYYY'), NULL, "
        "TODATE('01/03/2024', 'DD/MM/YYYY'), TRUE",
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
        "7, 3, -1, 'seven', 'cd', -0.5, 0, TODATE('31/12/2023', 'DD/MM/YYYY'), NULL, "
        "TODATE('01/01/2023', 'DD/MM/YYYY'), FALSE",
        "1, 0, 0, '', 'e', 1e300, -7.5, TODATE('01/01/2000', 'DD/MM/YYYY'), NULL, "
        "TODATE('31/12/1999', 'DD/MM/YYYY'), TRUE"}) {
    runner_.Exec(std::string("INSERT INTO WR (I, H, L, S, C, F, M, D, T, TS, B) VALUES (") +
                 values + ")");
  }
  const auto without_last = [](Rows rows) {
    for (std::string& row : rows) row.erase(row.rfind('|'));
    return rows;
  };
  // A computed column makes the copy go value by value.
  const std::string by_values = "SELECT A, I, H, L, S, C, F, M, D, T, TS, B, 0 AS X FROM WR";
  for (const char* where : {"", " WHERE I <> 7 OR I IS NULL ORDER BY S", " WHERE A > 1"}) {
    EXPECT_EQ(runner_.Rows(std::string("SELECT * FROM WR") + where),
              without_last(runner_.Rows(by_values + where)))
        << where;
  }

  TRZQuery query;
  query.SetDatabaseName(GetParam());
  query.SetSQL("SELECT * FROM WR WHERE A > 1");
  query.Open();
  const Rows read = without_last(runner_.Rows(by_values + " WHERE A > 1"));
  EXPECT_EQ(query.RecordCount(), 3);
  query.Last();
  EXPECT_EQ(query.FieldByName("A")->AsInteger(), 4);
  query.Prior();
  EXPECT_EQ(query.FieldByName("S")->AsString(), "seven");
  const plat::TBookmark seven = query.GetBookmark();
  query.First();
  EXPECT_TRUE(query.FieldByName("I")->IsNull());
  query.GotoBookmark(seven);
  EXPECT_EQ(query.FieldByName("A")->AsInteger(), 3);
  ASSERT_TRUE(query.Locate("I", {plat::VarFromInt(1)}, {}));
  EXPECT_EQ(query.FieldByName("A")->AsInteger(), 4);
  EXPECT_EQ(DatasetRows(query), read);
  runner_.Exec("UPDATE WR SET S = 'changed', F = 2 WHERE A = 3");
  runner_.Exec("DELETE FROM WR WHERE A = 4");
  runner_.Exec("INSERT INTO WR (I) VALUES (8)");
  EXPECT_EQ(DatasetRows(query), read);
  EXPECT_EQ(query.RecordCount(), 3);
  query.Close();
}

// A condition no index narrows, on a table whose records are much wider
// than an index's keys, is tested on the keys of an index holding its
// columns. Its answers must be the records' own: for texts whole in the key
// and ones cut at the key's prefix length (20) or filling it exactly, Thai
// texts, NULLs, the empty text, a fixed-size column, indexes in either
// order and either case rule, every pattern piece, and inside a
// transaction that changed the table. (The dialect stores an empty text
// as NULL, so a blank stands for the shortest text.)
TEST_P(SqlResultCasesTest, ConditionsTestedOnAnIndexsKeys) {
  const std::string filler = "'" + std::string(200, 'f') + "'";
  const std::vector<std::string> names = {
      "'abc'", "'Abc'", "'xabcx'", "'a_c'", "'a%c'", "' '", "NULL", "' abc '",
      "'item 4567 drama'",
      // 20 bytes: the key holds it whole, though it may have been cut.
      "'abcdefghijklmnopqrst'",
      "'abcdefghijklmnopqrstuvwxyz 4567'", "'ABCDEFGHIJKLMNOPQRSTUVWXYZ'",
      "'\xA1\xA2\xA4'", "'\xA2\xA1\xA4\xA7'",
      "'\xA1\xA2\xA4\xA7\xA8\xA1\xA2\xA4\xA7\xA8\xA1\xA2\xA4\xA7\xA8\xA1\xA2\xA4\xA7\xA8\xA2\xA9'"};
  Rows rows;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string code = i % 4 == 0 ? "NULL" : "'c" + std::to_string(i % 3) + "'";
    rows.push_back("(" + std::to_string(i + 1) + ", " + names[i] + ", " + code + ", " + filler +
                   ", " + filler + ")");
  }
  const std::vector<std::string> conditions = {
      "N LIKE '%abc%'", "N LIKE 'abc'", "N LIKE 'a_c'", "N LIKE '%'", "N LIKE '%%'",
      "N LIKE ''", "N LIKE '_'", "N LIKE '%4567%'", "N LIKE '%\xA2%'", "N LIKE '\xA1%'",
      "N LIKE '%\xA2\xA9'", "N LIKE '%c'", "N LIKE 'A%'", "N LIKE '%st'", "N LIKE '%z%'",
      "N LIKE '%Z'", "N LIKE '_b%'", "N NOT LIKE '%abc%'", "N IS NULL",
      "N LIKE '%abc%' AND K > 2", "N LIKE '%abc%' OR N IS NULL", "UPPER(N) LIKE '%ABC%'",
      "C LIKE '%1'", "C IS NULL OR N LIKE '%4567%'"};
  peer_.Exec("PRAGMA case_sensitive_like = ON");
  for (const char* index : {"N", "N NOCASE DESC", "C"}) {
    SCOPED_TRACE(index);
    Make("TK", "(K INTEGER, N VARCHAR(40), C VARCHAR(2), F1 VARCHAR(200), F2 VARCHAR(200))",
         rows);
    // Enough pages that reading the records of a few cut keys costs less
    // than a walk of them all.
    for (int copy = 1; copy <= 16; copy *= 2) {
      Both("INSERT INTO TK SELECT K + " + std::to_string(copy * 100) +
           ", 'filler', C, F1, F2 FROM TK WHERE K < " + std::to_string(copy * 100));
    }
    runner_.Exec(std::string("CREATE INDEX IX_TK ON TK (") + index + ")");
    // A result kept in order is filled by one walk of its matches.
    std::vector<std::string> queries;
    for (const std::string& condition : conditions) {
      queries.push_back("SELECT K, N FROM TK WHERE " + condition + " ORDER BY K");
      queries.push_back("SELECT K, N FROM TK WHERE " + condition);
    }
    queries.push_back("SELECT K, N FROM TK WHERE N LIKE '%a%' ORDER BY N, K");
    CheckWithPeer(queries);
    Both("START TRANSACTION", "BEGIN");
    Both("INSERT INTO TK VALUES (100, 'new abc', 'c1', 'f', 'f')");
    Both("UPDATE TK SET N = 'was 4567' WHERE K = 2");
    Both("DELETE FROM TK WHERE K = 3");
    CheckWithPeer(queries);
    Both("COMMIT");
  }
}

}  // namespace
}  // namespace rz
