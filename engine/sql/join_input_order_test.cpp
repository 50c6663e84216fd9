// Joins whose inputs the engine reorders (the smaller input first) or thins
// out (DISTINCT dropping repeated operand rows) must give the rows SQLite
// gives for the same statement, and the column names of the written order.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/sql/operator_test_support.h"
#include "engine/sql/sql_processor.h"

namespace rz {
namespace {

// Runs each statement through the engine's SQL processor on MEMORY tables and through an in-memory
// SQLite database holding the same rows, then compares the results. SetUp fills both sides from
// one list and records the real table names, which Resolve needs before it can replace the short
// letters. Both row lists are sorted first, so row order is free while repeated rows still count.
// Column names are checked against literals, as the peer hands back rows only.
class JoinInputOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sqlite3_open(":memory:", &peer_);
    // Sizes 6, 4 and 3, with repeated rows and NULL keys.
    Make("A", {"K:I", "V:S"},
         {{"2", "a2"}, {"1", "a1"}, {"2", "a3"}, {"NULL", "an"}, {"2", "a2"}, {"3", "a4"}});
    Make("B", {"K:I", "W:S"}, {{"2", "x"}, {"3", "y"}, {"NULL", "x"}, {"2", "x"}});
    Make("C", {"K:I", "Z:I"}, {{"2", "7"}, {"3", "8"}, {"3", "8"}});
  }
  void TearDown() override { sqlite3_close(peer_); }

  void Make(const std::string& name, const std::vector<std::string>& columns,
            const std::vector<std::vector<std::string>>& rows) {
    names_[name] = tables_.Make(name, columns, rows);
    std::string create = "CREATE TABLE " + names_[name] + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
      const bool is_int = columns[i].back() == 'I';
      create += (i == 0 ? "" : ", ") + columns[i].substr(0, columns[i].find(':')) +
                (is_int ? " INTEGER" : " TEXT");
    }
    PeerExec(create + ")");
    for (const auto& row : rows) {
      std::string insert = "INSERT INTO " + names_[name] + " VALUES (";
      for (size_t i = 0; i < row.size(); ++i) {
        // The word NULL stays unquoted even in a text column, so it goes in as a null. Quotes
        // inside a value are not doubled, so the test data must do without them.
        const bool quoted = columns[i].back() == 'S' && row[i] != "NULL";
        insert += (i == 0 ? "" : ", ") + (quoted ? "'" + row[i] + "'" : row[i]);
      }
      PeerExec(insert + ")");
    }
  }
  void PeerExec(const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(peer_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }

  // The statement with A, B and C (standing alone) replaced by the tables'
  // names; "T." qualifiers keep working through the aliases written.
  std::string Resolve(std::string sql) const {
    std::string out;
    for (size_t i = 0; i < sql.size(); ++i) {
      // A.K keeps its letter because a dot follows, and AND keeps its A because N follows. In FROM
      // A JOIN the letter is replaced by the real name and then A, which becomes the alias A.K
      // needs.
      const bool alone = (i == 0 || !std::isalnum(static_cast<unsigned char>(sql[i - 1]))) &&
                         (i + 1 == sql.size() || sql[i + 1] == ' ' || sql[i + 1] == ')');
      const auto found = names_.find(std::string(1, sql[i]));
      out += alone && found != names_.end() ? found->second + " " + sql[i] : std::string(1, sql[i]);
    }
    return out;
  }

  TestRows PeerRows(const std::string& sql) {
    TestRows rows;
    // Captures nothing, so it converts to the function pointer sqlite3_exec takes; the row list
    // arrives through the void pointer.
    auto collect = [](void* out, int count, char** values, char**) {
      std::string row;
      for (int i = 0; i < count; ++i) {
        row += (i == 0 ? "" : "|") + std::string(values[i] == nullptr ? "NULL" : values[i]);
      }
      static_cast<TestRows*>(out)->push_back(row);
      return 0;
    };
    // EXPECT, because a fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(sqlite3_exec(peer_, sql.c_str(), collect, &rows, nullptr), SQLITE_OK) << sql;
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  TestRows EngineRows(const std::string& sql, std::vector<std::string>* names = nullptr) {
    processor_.SetSQLText(sql);
    processor_.Execute();
    auto& result = static_cast<TRZOperatorTable&>(*processor_.ResultTable());
    TestRows rows = TableRows(result);
    std::sort(rows.begin(), rows.end());
    if (names != nullptr) {
      const TRZFieldDefs& fields = result.Cursor()->VisibleFieldDefs();
      for (int32_t i = 0; i < fields.GetCount(); ++i)
        names->push_back(fields.GetFieldDef(i).Name());
    }
    return rows;
  }

  static TRZQuerySettings MemorySettings() {
    TRZQuerySettings settings;
    settings.database_name = "MEMORY";
    return settings;
  }

  MemoryTables tables_;
  std::map<std::string, std::string> names_;
  sqlite3* peer_ = nullptr;
  // The processor keeps a reference to its settings.
  TRZQuerySettings settings_ = MemorySettings();
  // Must stay below settings_: members are built in declaration order and destroyed in reverse, so
  // the settings outlive the processor.
  TRZLocalSQLProcessor processor_{settings_};
};

// A has 6 rows and B has 4, so writing the pair both ways puts the smaller input once second and
// once first, and the names must follow the text each time. A JOIN B gives 7 rows: three A rows
// with key 2 times two of B, plus one pair for key 3.
TEST_F(JoinInputOrderTest, JoinsWrittenEitherWayKeepRowsAndColumnNames) {
  struct Case {
    std::string sql;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"SELECT * FROM A JOIN B ON A.K = B.K", {"K", "V", "K_1", "W"}},
      {"SELECT * FROM B JOIN A ON A.K = B.K", {"K", "W", "K_1", "V"}},
      {"SELECT * FROM A FULL JOIN C ON A.K = C.K", {"K", "V", "K_1", "Z"}},
      {"SELECT * FROM C FULL JOIN A ON C.K = A.K", {"K", "Z", "K_1", "V"}},
      {"SELECT * FROM A JOIN B ON A.K = B.K AND B.W = 'x'", {"K", "V", "K_1", "W"}},
      {"SELECT * FROM A FULL JOIN B ON A.K = B.K AND A.V = 'a2'", {"K", "V", "K_1", "W"}},
      {"SELECT B.W, A.V FROM A JOIN B ON A.K = B.K", {"W", "V"}},
      {"SELECT * FROM A JOIN B ON A.K = B.K JOIN C ON B.K = C.K",
       {"K", "V", "K_1", "W", "K_12", "Z"}},
  };
  for (const Case& c : cases) {
    const std::string sql = Resolve(c.sql);
    SCOPED_TRACE(sql);
    std::vector<std::string> names;
    EXPECT_EQ(EngineRows(sql, &names), PeerRows(sql));
    EXPECT_EQ(names, c.names);
  }
}

// Dropping repeats early must not lose a column that a later step reads. In the first case the
// join makes 8 rows, 3*2*1 for key 2 and 1*1*2 for key 3, which DISTINCT reduces to 2|7 and 3|8.
TEST_F(JoinInputOrderTest, DistinctJoinsGiveThePeersRows) {
  // Each case has repeated rows in a joined operand; conditions, ON
  // remainders and expressions read columns the select list leaves out.
  const char* const cases[] = {
      "SELECT DISTINCT A.K, C.Z FROM A JOIN B ON A.K = B.K JOIN C ON B.K = C.K",
      "SELECT DISTINCT C.Z FROM C JOIN B ON C.K = B.K JOIN A ON B.K = A.K",
      "SELECT DISTINCT A.V FROM A JOIN B ON A.K = B.K JOIN C ON B.K = C.K WHERE B.W = 'x'",
      "SELECT DISTINCT C.Z FROM A LEFT JOIN B ON A.K = B.K AND B.W = 'y' JOIN C ON A.K = C.K",
      "SELECT DISTINCT A.K * 10 + C.Z FROM A JOIN B ON A.K = B.K JOIN C ON B.K = C.K",
      "SELECT DISTINCT B.W, C.Z FROM A JOIN B ON A.K = B.K FULL JOIN C ON B.K = C.K",
      "SELECT DISTINCT A.V, B.W FROM A LEFT JOIN B ON A.K = B.K",
      "SELECT DISTINCT C.Z FROM A JOIN B ON A.K = B.K JOIN C ON B.K = C.K AND A.V = 'a3'",
      "SELECT DISTINCT C.Z FROM A JOIN B ON A.K = B.K JOIN C ON B.K = C.K "
      "WHERE A.V = 'a3' OR C.Z = 8",
      "SELECT DISTINCT UPPER(A.V) FROM A JOIN B ON A.K = B.K JOIN C ON B.K = C.K",
  };
  for (const char* text : cases) {
    const std::string sql = Resolve(text);
    SCOPED_TRACE(sql);
    EXPECT_EQ(EngineRows(sql), PeerRows(sql));
  }
}

}  // namespace
}  // namespace rz
