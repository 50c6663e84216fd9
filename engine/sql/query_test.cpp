/*
 * Checks the SQL dataset from outside: text and parameters go in, and the tests read back column
 * values, row counts and error numbers. A fixture gives each test a three-row table and one query,
 * while changes behind that query's back run through a second one, so that the first keeps its
 * open result. The last test uses a database file to check refresh inside a transaction.
 */
#include "engine/sql/query.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/base/rz_exception.h"
#include "engine/components/database.h"
#include "engine/sql/operator_test_support.h"
#include "platform/data/database_error.h"

namespace rz {
namespace {

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rows are stored out of key order, so tests can tell stored order (b, a, c) from sorted
    // order (a, b, c).
    t_ = tables_.Make("T", {"K:I", "V:S"}, {{"2", "b"}, {"1", "a"}, {"3", "c"}});
    query_.SetDatabaseName("MEMORY");
  }

  // Walks all rows and ends each value with ';', so two rows give "b;c;" and no rows give an empty
  // string. The query is left past its last row.
  std::string Column(const std::string& field) {
    std::string values;
    for (query_.First(); !query_.Eof(); query_.Next()) {
      values += query_.FieldByName(field)->AsString() + ";";
    }
    return values;
  }

  int32_t ErrorOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const ERZException& e) {
      return e.NativeError();
    }
    return 0;
  }

  // Runs a changing statement through a query of its own.
  void Exec(const std::string& sql) {
    TRZQuery change;
    change.SetDatabaseName("MEMORY");
    change.SetSQL(sql);
    change.ExecSQL();
  }

  MemoryTables tables_;
  std::string t_;
  // Declared last, so it is destroyed, and with that closed, before the tables it reads.
  TRZQuery query_;
};

// K >= 2 selects rows 2 and 3, K >= 3 only row 3. The second value is set as LOW, so names must
// match regardless of case.
TEST_F(QueryTest, OpensWithNamedParameters) {
  query_.SetSQL("SELECT V FROM " + t_ + " WHERE K >= :low ORDER BY K");
  ASSERT_EQ(query_.Params().Count(), 1);
  query_.ParamByName("low").SetAsInteger(2);
  query_.Open();
  EXPECT_EQ(Column("V"), "b;c;");
  EXPECT_EQ(query_.RecordCount(), 2);
  query_.Close();
  query_.ParamByName("LOW").SetAsInteger(3);
  query_.Open();
  EXPECT_EQ(Column("V"), "c;");
}

// The second text is parsed into new parameters: k keeps its 1, v is new, and the quoted colon
// adds none, which makes two.
TEST_F(QueryTest, ChangingTheTextKeepsValuesOfSurvivingParameters) {
  query_.SetSQL("SELECT V FROM " + t_ + " WHERE K = :k");
  query_.ParamByName("k").SetAsInteger(1);
  query_.SetSQL("SELECT V FROM " + t_ + " WHERE K = :k AND V <> \":\" AND V <> :v");
  ASSERT_EQ(query_.Params().Count(), 2);
  EXPECT_EQ(query_.ParamByName("k").AsInteger(), 1);
}

// Rows 2 and 3 match K > 1. ExecSQL frees the processor at its end, so the 2 must come from the
// count saved before that; -1 stands for no run yet.
TEST_F(QueryTest, ExecSqlCountsRowsAfterTheProcessorIsGone) {
  EXPECT_EQ(query_.RowsAffected(), -1);
  query_.SetSQL("UPDATE " + t_ + " SET V = :v WHERE K > 1");
  query_.ParamByName("v").SetAsString("z");
  query_.ExecSQL();
  EXPECT_FALSE(query_.Prepared());
  EXPECT_EQ(query_.RowsAffected(), 2);
  query_.SetSQL("SELECT V FROM " + t_ + " ORDER BY K");
  query_.Open();
  EXPECT_EQ(Column("V"), "a;z;z;");
}

// Prepare sets a flag of its own that Close does not clear, so the processor survives until
// UnPrepare. Preparing again while open raises 30141.
TEST_F(QueryTest, PreparedQueryStaysPreparedAfterClose) {
  query_.SetSQL("SELECT K FROM " + t_);
  query_.Prepare();
  query_.Open();
  EXPECT_EQ(ErrorOf([&] { query_.Prepare(); }), 30141);
  query_.Close();
  EXPECT_TRUE(query_.Prepared());
  query_.UnPrepare();
  EXPECT_FALSE(query_.Prepared());
}

// Without lines, ExecSQL fails with 20034 before it prepares. A single blank is below the two
// characters that preparing asks for and gives 30142.
TEST_F(QueryTest, MissingTextIsRefused) {
  EXPECT_EQ(ErrorOf([&] { query_.ExecSQL(); }), 20034);
  query_.SetSQL(" ");
  EXPECT_EQ(ErrorOf([&] { query_.Prepare(); }), 30142);
}

// Code gives k no value, so each open reads it from the master's field K; skip was set by code and
// is left alone.
TEST_F(QueryTest, DetailQueryTakesUnboundParametersFromTheMaster) {
  const std::string m = tables_.Make("M", {"K:I", "N:S"}, {{"1", "one"}, {"3", "three"}});
  TRZQuery master;
  master.SetDatabaseName("MEMORY");
  master.SetSQL("SELECT K, N FROM " + m);
  plat::TDataSource source;
  source.SetDataSet(&master);
  query_.SetSQL("SELECT V FROM " + t_ + " WHERE K = :k AND V <> :skip ORDER BY V");
  query_.ParamByName("skip").SetAsString("z");
  query_.SetDataSource(&source);
  master.Open();
  query_.Open();
  EXPECT_EQ(Column("V"), "a;");
  // Moving the master reopens the detail with the new value; the value
  // code gave stays.
  master.Next();
  EXPECT_EQ(Column("V"), "c;");
  // Setting a value does not run the query again; moving the master away and back does. K is 3
  // again and c is now skipped, so no row is left.
  query_.ParamByName("skip").SetAsString("c");
  master.First();
  master.Next();
  EXPECT_TRUE(query_.IsEmpty());
  // A parameter the master has no field for is an error of the framework.
  query_.Close();
  query_.SetSQL("SELECT V FROM " + t_ + " WHERE K = :nosuch");
  EXPECT_THROW(query_.Open(), plat::EDatabaseError);
}

TEST_F(QueryTest, DataSourceLinkedBackToTheQueryIsRefused) {
  plat::TDataSource own;
  own.SetDataSet(&query_);
  EXPECT_THROW(query_.SetDataSource(&own), plat::EDatabaseError);
  // A longer circle: query_ would read from detail, which reads from query_ through own.
  TRZQuery detail;
  detail.SetDataSource(&own);
  plat::TDataSource of_detail;
  of_detail.SetDataSet(&detail);
  try {
    query_.SetDataSource(&of_detail);
    FAIL();
  } catch (const plat::EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("Circular datalinks are not allowed"), std::string::npos);
  }
  EXPECT_EQ(query_.DataSource(), nullptr);
}

TEST_F(QueryTest, RefreshRunsTheStatementAgainAndKeepsBookmarks) {
  // Other statements of the connection change the table; the refreshed
  // query shows it as it now is and stands on its first row, and a
  // bookmark taken before leads to its row where that row still is.
  struct Case {
    const char* sql;
    std::vector<std::string> changes;
    const char* marked;
    const char* marked_after;  // empty: the row is gone
    const char* after;
  };
  // In the second case the changed row lies between the unchanged b and c, so it is matched by
  // place and the bookmark of a finds z. In the third, a moves from third to fourth place. In the
  // last, the deleted b has no counterpart, so its bookmark raises.
  const Case cases[] = {
      {"SELECT * FROM {T}",
       {"DELETE FROM {T} WHERE V = 'b'", "INSERT INTO {T} VALUES (4, 'n')"},
       "c",
       "c",
       "a;c;n;"},
      {"SELECT * FROM {T}", {"UPDATE {T} SET V = 'z' WHERE V = 'a'"}, "a", "z", "b;z;c;"},
      {"SELECT V FROM {T} ORDER BY V DESC",
       {"INSERT INTO {T} VALUES (4, 'd')"},
       "a",
       "a",
       "d;c;b;a;"},
      {"SELECT K, V FROM {T} WHERE K < 9", {"DELETE FROM {T} WHERE V = 'b'"}, "b", "", "a;c;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    MemoryTables tables;
    const std::string t = tables.Make("T", {"K:I", "V:S"}, {{"2", "b"}, {"1", "a"}, {"3", "c"}});
    // Replaces the first {T} only, so each statement must hold exactly one; without one, replace
    // would throw.
    auto named = [&](std::string sql) { return sql.replace(sql.find("{T}"), 3, t); };
    query_.SetSQL(named(c.sql));
    query_.Open();
    ASSERT_TRUE(query_.Locate("V", {plat::VarFromString(c.marked)}, {}));
    const plat::TBookmark bookmark = query_.GetBookmark();
    // Moves away from the first row, so that RecNo 1 below is the work of Refresh.
    query_.Last();
    for (const std::string& change : c.changes) Exec(named(change));
    query_.Refresh();
    EXPECT_EQ(query_.RecNo(), 1);
    EXPECT_EQ(query_.FieldByName("V")->AsString(), std::string(c.after).substr(0, 1));
    if (*c.marked_after == '\0') {
      EXPECT_ANY_THROW(query_.GotoBookmark(bookmark));
    } else {
      query_.GotoBookmark(bookmark);
      EXPECT_EQ(query_.FieldByName("V")->AsString(), c.marked_after);
    }
    EXPECT_EQ(Column("V"), c.after);
    query_.Close();
  }
}

TEST_F(QueryTest, RecNoAndRecordCount) {
  query_.SetSQL("SELECT K, V FROM " + t_ + " WHERE K > :k");
  query_.ParamByName("k").SetAsInteger(1);
  EXPECT_EQ(query_.RecordCount(), 0);
  query_.Open();
  EXPECT_EQ(query_.RecordCount(), 2);
  EXPECT_EQ(query_.RecNo(), 1);
  query_.Next();
  EXPECT_EQ(query_.RecNo(), 2);
  EXPECT_EQ(query_.FieldByName("V")->AsString(), "c");
  query_.Close();
  // An empty result reads as "" and 0 without an error.
  query_.ParamByName("k").SetAsInteger(9);
  query_.Open();
  EXPECT_TRUE(query_.IsEmpty());
  EXPECT_EQ(query_.RecordCount(), 0);
  EXPECT_EQ(query_.FieldByName("V")->AsString(), "");
  EXPECT_EQ(query_.FieldByName("K")->AsInteger(), 0);
}

// Covers both ways to store the parameter, changing row 1 and inserting row 5; V IS NULL must then
// find both keys.
TEST_F(QueryTest, NullParameterOfADeclaredTypeClearsTheField) {
  const std::vector<std::string> statements = {
      "UPDATE " + t_ + " SET V = :v WHERE K = 1",
      "INSERT INTO " + t_ + " (K, V) VALUES (5, :v)",
  };
  for (const std::string& sql : statements) {
    query_.SetSQL(sql);
    query_.ParamByName("v").SetAsString("");
    query_.ExecSQL();
  }
  query_.SetSQL("SELECT K FROM " + t_ + " WHERE V IS NULL ORDER BY K");
  query_.Open();
  EXPECT_EQ(Column("K"), "1;5;");
}

TEST_F(QueryTest, SqlIsKeptAsLines) {
  query_.SQL().Add("SELECT V");
  query_.SQL().Add("FROM " + t_);
  query_.SQL().Add("WHERE K = :k");
  EXPECT_EQ(query_.SQL().Count(), 3);
  EXPECT_EQ(query_.SQL().Text(), "SELECT V\nFROM " + t_ + "\nWHERE K = :k");
  ASSERT_EQ(query_.Params().Count(), 1);
  query_.ParamByName("k").SetAsInteger(3);
  query_.Open();
  EXPECT_EQ(Column("V"), "c;");
  // Changing the lines closes the query; errors count the lines.
  query_.SQL().Add("ORDER");
  EXPECT_FALSE(query_.Active());
  try {
    query_.Open();
    FAIL();
  } catch (const ERZException& e) {
    EXPECT_EQ(e.NativeError(), 30161);
    EXPECT_NE(std::string(e.what()).find("line 4"), std::string::npos) << e.what();
  }
}

// Refresh must follow the connection both ways: inside the transaction it shows two rows with z
// first, after the rollback again the one row with a.
TEST(QueryOnFileTest, RefreshShowsTheConnectionsUncommittedRows) {
  // mkdtemp writes the unique name over the six X's, so it needs this writable string.
  std::string folder = (std::filesystem::temp_directory_path() / "rz_query_XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  {
    TRZDatabase database;
    database.SetDatabaseName("QueryRefreshFile");
    database.SetDatabaseFileName(folder + "/dat_rent.abs");
    database.CreateDatabase();
    database.Open();
    auto run = [](const std::string& sql) {
      TRZQuery change;
      change.SetDatabaseName("QueryRefreshFile");
      change.SetSQL(sql);
      change.ExecSQL();
    };
    TRZTable table;
    table.SetDatabaseName("QueryRefreshFile");
    table.SetTableName("T");
    table.FieldDefs().Add("K", plat::TFieldType::ftInteger, 0);
    table.FieldDefs().Add("V", plat::TFieldType::ftString, 10);
    table.CreateTable();
    run("INSERT INTO T VALUES (1, 'a')");
    TRZQuery query;
    query.SetDatabaseName("QueryRefreshFile");
    query.SetSQL("SELECT V FROM T");
    query.Open();
    EXPECT_EQ(query.RecordCount(), 1);
    database.StartTransaction();
    run("INSERT INTO T VALUES (2, 'b')");
    run("UPDATE T SET V = 'z' WHERE K = 1");
    query.Refresh();
    EXPECT_EQ(query.RecordCount(), 2);
    EXPECT_EQ(query.FieldByName("V")->AsString(), "z");
    database.Rollback();
    query.Refresh();
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.FieldByName("V")->AsString(), "a");
    query.Close();
    database.Close();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace rz
