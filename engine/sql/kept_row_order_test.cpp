// A filtered table that is ordered (by ORDER BY under a derived result or
// TOP, or by a join's keys) sorts only the rows its condition keeps. These
// statements check that such results are the rows SQLite gives, in its
// order where the ORDER BY decides every row, and that rows with equal
// keys keep the order an index over the whole table gives them: on MEMORY
// and on a file, with and without indexes on the keys, with NULL and
// repeated keys, and inside a transaction that has added rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/sql/ddl_test_support.h"
#include "engine/sql/scratch_database_test_support.h"
#include "engine/sql/sqlite_peer_test_support.h"

namespace rz {
namespace {

using Rows = std::vector<std::string>;

struct Case {
  const char* engine;
  // Null: the same text.
  const char* peer;
  // Compared in order (the ORDER BY ends with a unique column), else as
  // multisets.
  bool ordered;
};

// (database, keys indexed)
class KeptRowOrderTest : public ::testing::TestWithParam<std::tuple<const char*, bool>> {
 protected:
  void SetUp() override {
    Make("KR_T", "(ID INTEGER, K INTEGER, S VARCHAR(10), F INTEGER)", "K");
    Make("KR_P", "(K INTEGER, NAME VARCHAR(10))", "K");
    Make("KR_Q", "(S VARCHAR(10), NOTE VARCHAR(10))", "S");
    // Long runs of keys between the ones a small filtered side joins, on
    // the whole table a join searches rather than walks.
    Make("KR_R", "(K INTEGER, S VARCHAR(10), V VARCHAR(10))", "K");
    // A file commits the rows once.
    const bool on_file = std::string(std::get<0>(GetParam())) != "MEMORY";
    if (on_file) runner_.Exec("START TRANSACTION");
    // Repeated and NULL keys on both sides, keys on one side only, and text
    // that ties.
    for (int id = 1; id <= 120; ++id) {
      const std::string k = id % 11 == 0 ? "NULL" : std::to_string(id * 7 % 13);
      const std::string s = id % 9 == 0 ? "NULL" : "'s" + std::to_string(id * 5 % 17) + "'";
      Insert("KR_T", std::to_string(id) + ", " + k + ", " + s + ", " + std::to_string(id % 3 % 2));
    }
    for (int k = 0; k < 16; ++k) {
      Insert("KR_P", (k == 15 ? std::string("NULL") : std::to_string(k)) + ", 'p" +
                         std::to_string(k % 6) + "'");
      if (k % 4 == 0) Insert("KR_P", std::to_string(k) + ", 'again'");
    }
    for (int s = 0; s < 20; s += 2) {
      Insert("KR_Q", "'s" + std::to_string(s) + "', 'n" + std::to_string(s % 4) + "'");
    }
    Insert("KR_Q", "NULL, 'none'");
    for (int n = 0; n < 150; ++n) {
      const std::string k = n % 37 == 0 ? "NULL" : std::to_string(n / 3 * 2);
      const std::string text = std::to_string(1000 + n).substr(1);
      const std::string s = n % 40 == 0 ? "'s" + std::to_string(n % 17) + "'" : "'k" + text + "'";
      Insert("KR_R", k + ", " + s + ", 'v" + text + "'");
    }
    if (on_file) runner_.Exec("COMMIT");
  }
  void TearDown() override {
    for (const std::string& name : made_) runner_.ErrorOf("DROP TABLE " + name);
  }

  void Make(const std::string& name, const std::string& columns, const std::string& key) {
    runner_.ErrorOf("DROP TABLE " + name);
    made_.push_back(name);
    Both("CREATE TABLE " + name + " " + columns);
    if (std::get<1>(GetParam())) {
      runner_.Exec("CREATE INDEX " + name + "_KEY ON " + name + " (" + key + ")");
    }
  }
  void Insert(const std::string& table, const std::string& values) {
    Both("INSERT INTO " + table + " VALUES (" + values + ")");
  }
  void Both(const std::string& sql) {
    runner_.Exec(sql);
    peer_.Exec(sql);
  }

  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      try {
        Rows mine = runner_.Rows(c.engine);
        Rows theirs = peer_.Rows(c.peer != nullptr ? c.peer : c.engine);
        if (!c.ordered) {
          std::sort(mine.begin(), mine.end());
          std::sort(theirs.begin(), theirs.end());
        }
        EXPECT_EQ(mine, theirs) << c.engine;
      } catch (const std::exception& e) {
        ADD_FAILURE() << c.engine << "\n" << e.what();
      }
    }
  }

  ScratchDatabase database_{std::get<0>(GetParam())};
  DdlRunner runner_{std::get<0>(GetParam())};
  SqlitePeer peer_;
  std::vector<std::string> made_;
};

INSTANTIATE_TEST_SUITE_P(Databases, KeptRowOrderTest,
                         ::testing::Combine(::testing::Values("MEMORY", "KeptRowsDisk"),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "Indexed" : "Plain");
                         });

const std::vector<Case>& OrderAndJoinCases() {
  static const std::vector<Case> cases = {
      {"SELECT ID, K, S FROM KR_T WHERE F = 1 ORDER BY S, ID", nullptr, true},
      {"SELECT ID, K, S FROM KR_T WHERE F = 1 ORDER BY S DESC, K DESC, ID", nullptr, true},
      {"SELECT ID, K FROM KR_T WHERE K > 3 ORDER BY K, ID DESC", nullptr, true},
      {"SELECT ID FROM KR_T WHERE ID > 500 ORDER BY S, ID", nullptr, true},
      {"SELECT TOP 7 ID, S FROM KR_T WHERE K > 3 ORDER BY S DESC, ID",
       "SELECT ID, S FROM KR_T WHERE K > 3 ORDER BY S DESC, ID LIMIT 7", true},
      {"SELECT t.ID, p.NAME FROM KR_T t JOIN KR_P p ON p.K = t.K WHERE t.F = 1", nullptr, false},
      {"SELECT t.ID, p.NAME FROM KR_P p JOIN KR_T t ON t.K = p.K WHERE t.F = 1 AND p.NAME > 'p2'",
       nullptr, false},
      {"SELECT t.ID, p.NAME FROM KR_T t LEFT JOIN KR_P p ON p.K = t.K WHERE t.F = 1", nullptr,
       false},
      {"SELECT p.K, p.NAME, t.ID FROM KR_P p LEFT JOIN KR_T t ON t.K = p.K WHERE p.K > 2", nullptr,
       false},
      {"SELECT t.ID, p.NAME FROM KR_T t RIGHT JOIN KR_P p ON p.K = t.K WHERE p.NAME > 'p2'",
       "SELECT t.ID, p.NAME FROM KR_P p LEFT JOIN KR_T t ON p.K = t.K WHERE p.NAME > 'p2'", false},
      {"SELECT t.ID, p.NAME, q.NOTE FROM KR_T t JOIN KR_P p ON p.K = t.K JOIN KR_Q q ON q.S = t.S "
       "WHERE t.F = 0 ORDER BY t.ID, p.NAME",
       nullptr, false},
      {"SELECT t.ID, p.NAME, q.NOTE FROM KR_T t, KR_P p, KR_Q q WHERE p.K = t.K AND q.S = t.S AND "
       "t.ID < 60 ORDER BY t.ID, p.NAME, q.NOTE",
       nullptr, true},
      {"SELECT DISTINCT p.NAME FROM KR_T t JOIN KR_P p ON p.K = t.K WHERE t.F = 1 ORDER BY p.NAME",
       nullptr, true},
      {"SELECT p.K, COUNT(*), SUM(t.ID) FROM KR_P p JOIN KR_T t ON t.K = p.K WHERE t.F = 1 "
       "GROUP BY p.K",
       nullptr, false},
      {"SELECT t.ID FROM KR_T t JOIN KR_P p ON p.K = t.K WHERE t.ID > 500", nullptr, false},
      {"SELECT K, COUNT(*), MIN(S) FROM KR_T WHERE F = 0 GROUP BY K", nullptr, false},
      // A set operation orders its operands by the names they show.
      {"SELECT K AS KEY1, S AS TEXT1 FROM KR_T WHERE F = 1 UNION SELECT K, S FROM KR_T WHERE "
       "ID > 30",
       nullptr, false},
      {"SELECT t.ID, r.V FROM KR_T t JOIN KR_R r ON r.K = t.ID WHERE t.F = 1 AND t.ID > 50",
       nullptr, false},
      {"SELECT t.ID, r.V FROM KR_T t LEFT JOIN KR_R r ON r.K = t.ID WHERE t.F = 0 AND t.ID > 70",
       nullptr, false},
      {"SELECT t.ID, r.V FROM KR_T t JOIN KR_R r ON r.S = t.S WHERE t.F = 1", nullptr, false},
      {"SELECT r.K, r.V, t.ID FROM KR_R r LEFT JOIN KR_T t ON t.ID = r.K WHERE r.K > 40", nullptr,
       false},
      {"SELECT t.ID, r.V FROM KR_T t RIGHT JOIN KR_R r ON r.K = t.ID WHERE r.V > 'v100'",
       "SELECT t.ID, r.V FROM KR_R r LEFT JOIN KR_T t ON r.K = t.ID WHERE r.V > 'v100'", false},
  };
  return cases;
}

TEST_P(KeptRowOrderTest, ResultsAreSqlites) { Check(OrderAndJoinCases()); }

// Rows whose ORDER BY keys are equal come in the order the index over the
// whole table gives them, as they did when the whole table was indexed.
TEST_P(KeptRowOrderTest, EqualKeysKeepTheIndexOrder) {
  for (const char* order : {"S", "S DESC", "K, S", "K DESC"}) {
    const Rows all = runner_.Rows(std::string("SELECT ID, K, S, F FROM KR_T ORDER BY ") + order);
    Rows kept;
    for (const std::string& row : all) {
      if (row.substr(row.size() - 2) == "|1") kept.push_back(row);
    }
    EXPECT_EQ(
        runner_.Rows(std::string("SELECT ID, K, S, F FROM KR_T WHERE F = 1 ORDER BY ") + order),
        kept)
        << order;
  }
}

// Grouping a whole table sorts its rows in memory with the values the
// groups read (keys, what aggregates, HAVING and expressions read), after
// one read in page order; a field read only through a repeat still reads
// its record.
TEST_P(KeptRowOrderTest, GroupsOfAWholeTableAreSqlites) {
  Check({{"SELECT K, COUNT(*), SUM(ID) FROM KR_T GROUP BY K", nullptr, false},
         {"SELECT S, COUNT(*), MAX(ID), MIN(K) FROM KR_T GROUP BY S HAVING COUNT(*) > 6", nullptr,
          false},
         {"SELECT K, S, COUNT(*) FROM KR_T GROUP BY K, S", nullptr, false},
         {"SELECT K, SUM(ID * F) + 1 FROM KR_T GROUP BY K", nullptr, false},
         {"SELECT K, COUNT(*) FROM KR_T GROUP BY K HAVING MAX(F) = 1 AND MIN(S) > 's1'", nullptr,
          false},
         {"SELECT S, SUM(K), COUNT(S) FROM KR_R GROUP BY S", nullptr, false},
         {"SELECT UPPER(S), COUNT(*) FROM KR_T GROUP BY S", nullptr, false}});
  // The groups come in their keys' order.
  for (const char* sql : {"SELECT K, COUNT(*) FROM KR_T GROUP BY K",
                          "SELECT S, COUNT(*) FROM KR_R GROUP BY S"}) {
    Rows theirs = peer_.Rows(std::string(sql) + " ORDER BY 1");
    EXPECT_EQ(runner_.Rows(sql), theirs) << sql;
  }
}

// Grouping a join sorts the joined rows in memory: groups with NULL keys,
// groups only a side without a match makes, a join that matches nothing,
// and keys from either side and from three tables.
TEST_P(KeptRowOrderTest, GroupsOfAJoinAreSqlites) {
  const char* const join = " FROM KR_T t JOIN KR_P p ON p.K = t.K";
  const std::string grouped[] = {
      std::string("SELECT t.S, COUNT(*), MAX(p.NAME), SUM(t.ID)") + join + " GROUP BY t.S",
      std::string("SELECT t.S, p.NAME, COUNT(*)") + join + " GROUP BY t.S, p.NAME",
      std::string("SELECT p.NAME, COUNT(*)") + join + " GROUP BY p.NAME HAVING COUNT(*) > 9",
      std::string("SELECT t.S, COUNT(*)") + join + " WHERE p.K > 100 GROUP BY t.S",
      "SELECT p.NAME, COUNT(*), COUNT(t.ID), SUM(t.ID) FROM KR_P p LEFT JOIN KR_T t ON t.K = p.K "
      "GROUP BY p.NAME",
      "SELECT t.K, COUNT(p.K) FROM KR_T t LEFT JOIN KR_P p ON p.K = t.K AND p.NAME = 'again' "
      "GROUP BY t.K",
      "SELECT q.NOTE, COUNT(*), SUM(t.ID) FROM KR_T t JOIN KR_P p ON p.K = t.K JOIN KR_Q q ON "
      "q.S = t.S GROUP BY q.NOTE"};
  for (const std::string& sql : grouped) {
    // The groups come in their keys' order.
    Check({{sql.c_str(), nullptr, false}});
    EXPECT_EQ(runner_.Rows(sql), peer_.Rows(sql + " ORDER BY 1, 2")) << sql;
  }
}

// A group's other columns show its last row in the order an index over
// the keys gives (equal keys by record address), as when the rows were
// read along such an index.
TEST_P(KeptRowOrderTest, AGroupShowsItsLastRowInIndexOrder) {
  const Rows all = runner_.Rows("SELECT K, ID FROM KR_T ORDER BY K");
  Rows last;
  for (size_t i = 0; i < all.size(); ++i) {
    const std::string key = all[i].substr(0, all[i].find('|'));
    const bool ends = i + 1 == all.size() || all[i + 1].substr(0, all[i + 1].find('|')) != key;
    if (ends) last.push_back(all[i]);
  }
  EXPECT_EQ(runner_.Rows("SELECT K, ID + 0 FROM KR_T GROUP BY K"), last);
}

// Rows added inside a transaction are kept and ordered with the others.
TEST_P(KeptRowOrderTest, RowsAddedInATransactionAreOrdered) {
  if (std::string(std::get<0>(GetParam())) == "MEMORY") GTEST_SKIP() << "MEMORY keeps no undo";
  runner_.Exec("START TRANSACTION");
  peer_.Exec("BEGIN");
  for (int id = 200; id < 210; ++id) {
    Insert("KR_T", std::to_string(id) + ", " + std::to_string(id % 4) + ", 's" +
                       std::to_string(id % 3) + "', 1");
  }
  Check({{"SELECT ID, K, S FROM KR_T WHERE F = 1 ORDER BY S, K, ID", nullptr, true},
         {"SELECT t.ID, p.NAME FROM KR_T t JOIN KR_P p ON p.K = t.K WHERE t.F = 1 AND t.ID > 150",
          nullptr, false}});
  runner_.Exec("ROLLBACK");
  peer_.Exec("ROLLBACK");
  Check({{"SELECT ID, K, S FROM KR_T WHERE F = 1 ORDER BY S, K, ID", nullptr, true}});
}

}  // namespace
}  // namespace rz
