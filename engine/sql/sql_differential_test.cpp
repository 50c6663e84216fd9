// Runs random statements on this engine's MEMORY database and on a
// database file, each without and with indexes on the filtered columns,
// and on SQLite (in memory) over the same random tables, and compares the
// results as multisets (in order where ORDER BY sorts every column). Left
// out because the dialects differ by design: NULL values (comparisons with
// NULL), AVG (integer vs. float results), ROUND halving, LIMIT/TOP and the
// case-sensitivity of LIKE (only lower-case text is generated). Set
// RZ_SQL_DIFF_STATEMENTS for a longer run.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/sql/operator_test_support.h"
#include "engine/sql/sql_processor.h"

namespace rz {
namespace {

class Peer {
 public:
  Peer() { sqlite3_open(":memory:", &db_); }
  ~Peer() { sqlite3_close(db_); }
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string text = error != nullptr ? error : "";
      sqlite3_free(error);
      throw std::runtime_error(text + ": " + sql);
    }
  }
  TestRows Rows(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + ": " + sql);
    }
    TestRows rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* text = sqlite3_column_text(statement, i);
        row += (i == 0 ? "" : "|") + (text == nullptr
                                          ? std::string("NULL")
                                          : std::string(reinterpret_cast<const char*>(text)));
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Int(0, static_cast<int>(items.size()) - 1)];
  }

  std::vector<std::vector<std::string>> Rows() {
    std::vector<std::vector<std::string>> rows(Int(0, 12));
    for (auto& row : rows)
      row = {std::to_string(Int(0, 6)), std::to_string(Int(0, 6)), Pick(kTexts)};
    return rows;
  }

  // A condition over the integer columns c1, c2 and the text column s.
  std::string Condition(const std::string& c1, const std::string& c2, const std::string& s,
                        int depth = 0) {
    const std::string n = std::to_string(Int(0, 6));
    switch (Int(0, depth < 2 ? 7 : 4)) {
      case 0:
        return c1 + " " + Pick<std::string>({"=", "<>", "<", "<=", ">", ">="}) + " " + n;
      case 1:
        return c1 + " " + Pick<std::string>({"=", "<", ">="}) + " " + c2;
      case 2:
        return c2 + " BETWEEN " + n + " AND " + std::to_string(Int(0, 6));
      case 3:
        return c1 + " IN (" + n + ", " + std::to_string(Int(0, 6)) + ")";
      case 4:
        return s + Pick<std::string>({" LIKE ", " NOT LIKE "}) +
               Pick<std::string>({"'a%'", "'%b'", "'_b%'", "'%a%'", "'abc'"});
      case 5:
        return "NOT (" + Condition(c1, c2, s, depth + 1) + ")";
      default:
        return "(" + Condition(c1, c2, s, depth + 1) + Pick<std::string>({" AND ", " OR "}) +
               Condition(c1, c2, s, depth + 1) + ")";
    }
  }

  // One query over tables a (K, X, S) and b (K, Y, S).
  std::string Query(const std::string& a, const std::string& b) {
    switch (Int(0, 8)) {
      case 0:
        return "SELECT K, X, S FROM " + a + " WHERE " + Condition("K", "X", "S");
      case 1:
        return "SELECT DISTINCT X FROM " + a + " WHERE " + Condition("K", "X", "S");
      case 2:
        return "SELECT X, COUNT(*), SUM(K), MIN(K), MAX(X) FROM " + a + " GROUP BY X" +
               (Int(0, 1) ? " HAVING COUNT(*) > " + std::to_string(Int(0, 2)) : "");
      case 3:
        return "SELECT " + a + ".K, " + b + ".Y FROM " + a + ", " + b + " WHERE " + a +
               ".K = " + b + ".K AND " + Condition(a + ".X", b + ".Y", a + ".S");
      case 4:
        return "SELECT K FROM " + a + " WHERE " + Condition("K", "X", "S") + " " +
               Pick<std::string>({"UNION", "UNION ALL", "INTERSECT", "EXCEPT"}) +
               " SELECT K FROM " + b + " WHERE " + Condition("K", "Y", "S");
      case 5:
        return "SELECT " + a + ".K, " + b + ".Y FROM " + a + " LEFT JOIN " + b + " ON " + a +
               ".K = " + b + ".K";
      case 6:
        return "SELECT K, S FROM " + a + " WHERE X IN (SELECT Y FROM " + b + " WHERE " +
               Condition("K", "Y", "S") + ")";
      case 7:
        return "SELECT K FROM " + a + " WHERE " + Pick<std::string>({"", "NOT "}) +
               "EXISTS (SELECT Y FROM " + b + " WHERE " + b + ".K = " + a + ".X)";
      default:
        return "SELECT X, UPPER(S), K * 2 + 1 FROM " + a + " WHERE " + Condition("K", "X", "S") +
               " ORDER BY 3, 2, 1";
    }
  }

 private:
  static inline const std::vector<std::string> kTexts = {"a", "b", "ab", "ba", "abc", "c"};
  std::mt19937 random_;
};

TestRows EngineRows(TRZSQLProcessor& processor, const std::string& sql) {
  processor.SetSQLText(sql);
  processor.Execute();
  return TableRows(static_cast<TRZOperatorTable&>(*processor.ResultTable()));
}

// An index on each column the conditions filter on; the second pass of
// every query reads through them where the planner picks them.
void IndexFilteredColumns(const std::string& database, const std::string& table,
                          const std::string& second) {
  TRZTable component;
  component.SetDatabaseName(database);
  component.SetTableName(table);
  for (const std::string column : {"K", second.c_str(), "S"}) {
    component.AddIndex("IX_" + column, column);
  }
  component.AddIndex("IX_K_" + second, "K;" + second);
}

// The parameter names the database: MEMORY, or a database file made for
// the test, connected single-user (DiffDisk) or multi-user (DiffShared).
class SqlDifferentialTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!OnDisk()) return;
    folder_ = (std::filesystem::temp_directory_path() / "rz_sql_diff_XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder_.data()), nullptr);
    file_database_.SetDatabaseName(GetParam());
    file_database_.SetDatabaseFileName(folder_ + "/dat_rent.abs");
    file_database_.SetMultiUser(std::string(GetParam()) == "DiffShared");
    file_database_.CreateDatabase();
    file_database_.Open();
  }
  void TearDown() override {
    if (!OnDisk()) return;
    file_database_.Close();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  bool OnDisk() const { return std::string(GetParam()) != "MEMORY"; }

  std::string folder_;
  TRZDatabase file_database_;
};

INSTANTIATE_TEST_SUITE_P(Databases, SqlDifferentialTest,
                         ::testing::Values("MEMORY", "DiffDisk", "DiffShared"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(SqlDifferentialTest, RandomQueriesMatchThePeerWithAndWithoutIndexes) {
  const char* requested = std::getenv("RZ_SQL_DIFF_STATEMENTS");
  // The file's run is shorter: its commits cost more than the queries.
  const int statements = requested != nullptr ? std::atoi(requested) : OnDisk() ? 500 : 1500;
  Generator generator(20261212);
  TRZQuerySettings settings;
  settings.database_name = GetParam();
  int run = 0;
  int failures = 0;
  while (run < statements && failures < 10) {
    MemoryTables tables(GetParam());
    Peer peer;
    const auto a_rows = generator.Rows();
    const auto b_rows = generator.Rows();
    const std::string a = tables.Make("A", {"K:I", "X:I", "S:S"}, a_rows);
    const std::string b = tables.Make("B", {"K:I", "Y:I", "S:S"}, b_rows);
    for (const auto& [name, rows, second] :
         {std::tuple{a, a_rows, "X"}, std::tuple{b, b_rows, "Y"}}) {
      peer.Exec("CREATE TABLE " + name + " (K INTEGER, " + second + " INTEGER, S TEXT)");
      for (const auto& row : rows) {
        peer.Exec("INSERT INTO " + name + " VALUES (" + row[0] + ", " + row[1] + ", '" + row[2] +
                  "')");
      }
    }
    std::vector<std::string> queries;
    for (int i = 0; i < 50 && run < statements; ++i, ++run)
      queries.push_back(generator.Query(a, b));
    for (const bool indexed : {false, true}) {
      if (indexed) {
        IndexFilteredColumns(GetParam(), a, "X");
        IndexFilteredColumns(GetParam(), b, "Y");
      }
      // A processor per pass: its last result may hold a table open,
      // which adding an index would wait for.
      TRZLocalSQLProcessor processor(settings);
      for (const std::string& sql : queries) {
        if (failures >= 10) break;
        TestRows expected = peer.Rows(sql);
        TestRows actual;
        try {
          actual = EngineRows(processor, sql);
        } catch (const std::exception& e) {
          ADD_FAILURE() << (indexed ? "indexed: " : "") << sql << "\n" << e.what();
          ++failures;
          continue;
        }
        if (sql.find("ORDER BY") == std::string::npos) {
          std::sort(expected.begin(), expected.end());
          std::sort(actual.begin(), actual.end());
        }
        if (actual != expected) {
          ++failures;
          ADD_FAILURE() << (indexed ? "indexed: " : "") << sql
                        << "\nengine: " << ::testing::PrintToString(actual)
                        << "\npeer:   " << ::testing::PrintToString(expected);
        }
      }
    }
  }
}

}  // namespace
}  // namespace rz
