// A prepared query opened again and again with new parameter values: each
// opening answers what SQLite answers for the same values, whether the
// statement is kept from the opening before (a table read in place) or
// parsed again (a new NULL, another type, a copied result, a set
// operation), and on a shared file another process's change between two
// openings is seen.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "engine/sql/sqlite_peer_test_support.h"
#include "platform/os/child_process.h"

namespace rz {
namespace {

// A parameter value: NULL of the text type, a whole number, a float or a
// text.
using Value = std::variant<std::monostate, int32_t, double, std::string>;
using Values = std::vector<std::pair<std::string, Value>>;

// The C++ type held by the value picks the parameter's type, so 3 binds as an integer and 3.0 as a
// float. The cases use this to change a parameter's type between two openings of one query.
void Bind(TRZQuery& query, const Values& values) {
  for (const auto& [name, value] : values) {
    plat::TParam& param = query.ParamByName(name);
    if (std::holds_alternative<std::monostate>(value)) {
      param.SetDataType(plat::TFieldType::ftString);
      param.Clear();
    } else if (const auto* whole = std::get_if<int32_t>(&value)) {
      param.SetAsInteger(*whole);
    } else if (const auto* real = std::get_if<double>(&value)) {
      param.SetAsFloat(*real);
    } else {
      param.SetAsString(std::get<std::string>(value));
    }
  }
}

// The text with each ":name" replaced by the value as an SQL literal.
std::string Literal(std::string sql, const Values& values) {
  for (const auto& [name, value] : values) {
    std::string literal = "NULL";
    // At most one of these three checks succeeds; when none does, the value is NULL and the
    // literal keeps its initial text.
    if (const auto* whole = std::get_if<int32_t>(&value)) literal = std::to_string(*whole);
    // Gives six decimals, so 3.0 becomes 3.000000, which SQLite still finds equal to the integer
    // key 3.
    if (const auto* real = std::get_if<double>(&value)) literal = std::to_string(*real);
    if (const auto* text = std::get_if<std::string>(&value)) literal = "'" + *text + "'";
    // The search goes on behind the inserted literal, so the new text is not searched for the same
    // name. Matching is by plain text: within one case no parameter name may begin with another
    // one, or :a would also replace the start of :ab.
    for (size_t at = sql.find(":" + name); at != std::string::npos;
         at = sql.find(":" + name, at + literal.size())) {
      sql.replace(at, name.size() + 1, literal);
    }
  }
  return sql;
}

// Without ORDER BY the two engines may return the same rows in different orders, so both results
// pass through here before they are compared.
TestRows Sorted(TestRows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Walks the open query from its first row and joins each row's fields with a bar, NULL written out
// as a word: key 2 with all three columns reads 2|banana|NULL. Rows keep the query's order, which
// the index test below depends on.
TestRows RowsOf(TRZQuery& query) {
  TestRows rows;
  for (query.First(); !query.Eof(); query.Next()) {
    std::string row;
    for (int32_t i = 0; i < query.Fields().Count(); ++i) {
      plat::TField& field = *query.Fields()[i];
      row += (i == 0 ? "" : "|") + (field.IsNull() ? std::string("NULL") : field.AsString());
    }
    rows.push_back(row);
  }
  return rows;
}

constexpr char kCreate[] =
    "CREATE TABLE P (K INTEGER, V VARCHAR(10), W INTEGER, PRIMARY KEY (K), INDEX (V))";
// Both engines load this same text. Key 2 has no W and key 5 has no V, so conditions on either
// column also meet a NULL.
constexpr char kRows[] =
    "INSERT INTO P VALUES (1, 'apple', 10); INSERT INTO P VALUES (2, 'banana', NULL); "
    "INSERT INTO P VALUES (3, 'cherry', 30); INSERT INTO P VALUES (4, 'apricot', 40); "
    "INSERT INTO P VALUES (5, NULL, 50)";

// The runs of a case share one prepared query and follow each other in the listed order, so a run
// can also show what the one before it left behind.
struct Case {
  const char* name;
  const char* sql;
  bool live;
  std::vector<Values> runs;
};

TEST(PreparedQueryTest, EveryOpeningAnswersAsSqliteForItsValues) {
  // The value lists mix hits, misses, NULLs and type changes, and a NULL is followed by an
  // ordinary value to show that the query recovers. The range 2 to 4 gives keys 2 and 3, while 3
  // to 3 gives none. In the set operation :a stands in two operands: with a = 1 and v = cherry
  // they give 1, 3 and the W value 10.
  const std::vector<Case> cases = {
      {"key equal to a parameter",
       "SELECT K, V, W FROM P WHERE K = :k",
       true,
       {{{"k", 2}}, {{"k", 4}}, {{"k", 9}}, {{"k", Value{}}}, {{"k", 3}}, {{"k", 3.0}}, {{"k", 1}}}},
      {"key range between parameters",
       "SELECT K, V FROM P WHERE K >= :low AND K < :high",
       true,
       {{{"low", 2}, {"high", 4}},
        {{"low", 4}, {"high", 9}},
        {{"low", 3}, {"high", 3}},
        {{"low", Value{}}, {"high", 4}},
        {{"low", 1}, {"high", 2}}}},
      {"LIKE a parameter, on an indexed text",
       "SELECT K, V FROM P WHERE V LIKE :pattern",
       true,
       {{{"pattern", std::string("ap%")}},
        {{"pattern", std::string("%an%")}},
        {{"pattern", std::string("ch%")}},
        {{"pattern", Value{}}},
        {{"pattern", std::string("b%")}}}},
      {"parameters in a copied result and its condition",
       "SELECT K, W FROM P WHERE W > :w OR V = :v",
       false,
       {{{"w", 25}, {"v", std::string("banana")}},
        {{"w", 45}, {"v", std::string("apple")}},
        {{"w", Value{}}, {"v", std::string("cherry")}}}},
      {"parameters in a set operation's operands",
       "SELECT K FROM P WHERE K = :a UNION ALL SELECT K FROM P WHERE V = :v UNION SELECT W FROM P "
       "WHERE K = :a",
       false,
       {{{"a", 1}, {"v", std::string("cherry")}},
        {{"a", 5}, {"v", std::string("apricot")}},
        {{"a", Value{}}, {"v", std::string("banana")}},
        {{"a", 2}, {"v", std::string("banana")}}}},
  };
  SqlitePeer peer;
  peer.Exec("CREATE TABLE P (K INTEGER PRIMARY KEY, V TEXT, W INTEGER); CREATE INDEX PV ON P (V)");
  peer.Exec(kRows);
  TRZQuery setup;
  // The queries below reach this table through the same database name.
  setup.SetDatabaseName("MEMORY");
  setup.SetSQL(std::string(kCreate) + "; " + kRows);
  setup.ExecSQL();
  for (const Case& c : cases) {
    TRZQuery query;
    query.SetDatabaseName("MEMORY");
    query.SetRequestLive(c.live);
    query.SetSQL(c.sql);
    // Prepared once, outside the loop over the runs; preparing inside it would leave nothing to
    // keep from one opening to the next.
    query.Prepare();
    for (size_t run = 0; run < c.runs.size(); ++run) {
      Bind(query, c.runs[run]);
      query.Open();
      // The expected rows come from the same statement with its parameters written in as literals.
      // Runs are numbered from 0 in the message.
      EXPECT_EQ(Sorted(RowsOf(query)), Sorted(peer.Rows(Literal(c.sql, c.runs[run]))))
          << c.name << ", run " << run;
      query.Close();
    }
  }
  // The index test below creates its own P in MEMORY, so this one must be gone by then.
  setup.SetSQL("DROP TABLE P");
  setup.ExecSQL();
}

// Another process changes the table between two openings of a prepared
// query that reads it in place: the second opening sees the change.
TEST(PreparedQueryTest, AnotherProcessesChangeIsSeenAtTheNextOpening) {
  // Needs a changeable string, because mkdtemp writes the final name over the six X characters.
  std::string folder = (std::filesystem::temp_directory_path() / "rz_prepared_XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::string file = folder + "/dat_rent.abs";
  // Each connection opens the same file under an alias of its own, in multi-user mode.
  const auto connect = [&](TRZDatabase& database, const std::string& alias) {
    database.SetDatabaseName(alias);
    database.SetDatabaseFileName(file);
    database.SetMultiUser(true);
    database.SetMaxConnections(8);
  };
  const auto run = [](const std::string& alias, const std::string& sql) {
    TRZQuery change;
    change.SetDatabaseName(alias);
    change.SetSQL(sql);
    change.ExecSQL();
  };
  // An empty file in the shared folder serves as a signal that the other process can see.
  const auto mark = [&](const std::string& name) { std::ofstream(folder + "/" + name).flush(); };
  // Looks every 5 ms and gives up after 10 seconds, so a process whose partner has failed ends
  // with false instead of waiting for good.
  const auto await = [&](const std::string& name) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(folder + "/" + name)) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  };
  {
    // Lives only in this block, so the connection that made the file is gone before the other
    // process and the reader start.
    TRZDatabase made;
    connect(made, "PreparedMade");
    made.CreateDatabase();
    made.Open();
    run("PreparedMade", std::string(kCreate) + "; " + kRows);
  }
  // The other process opens the file, reports ready, waits for the change signal, writes, and then
  // answers with changed. The result 2 means that the signal did not come; the check on Wait at
  // the end expects 0.
  plat::ChildProcess other([&](plat::ChildProcess& self) {
    TRZDatabase writer;
    connect(writer, "PreparedOther");
    writer.Open();
    self.SignalReady();
    if (!await("change")) return 2;
    // Touches both patterns: key 2 gets a W value in place of NULL, and avocado is a new match for
    // a%.
    run("PreparedOther", "UPDATE P SET W = 99 WHERE K = 2; INSERT INTO P VALUES (6, 'avocado', 60)");
    mark("changed");
    return 0;
  });
  ASSERT_TRUE(other.WaitReady());
  {
    TRZDatabase database;
    connect(database, "PreparedReader");
    database.Open();
    TRZQuery query;
    query.SetDatabaseName("PreparedReader");
    query.SetRequestLive(true);
    query.SetSQL("SELECT K, V, W FROM P WHERE V LIKE :pattern");
    query.Prepare();
    const auto open = [&](const std::string& pattern) {
      query.ParamByName("pattern").SetAsString(pattern);
      query.Open();
      const TestRows rows = Sorted(RowsOf(query));
      query.Close();
      return rows;
    };
    EXPECT_EQ(open("a%"), (TestRows{"1|apple|10", "4|apricot|40"}));
    EXPECT_EQ(open("b%"), (TestRows{"2|banana|NULL"}));
    // Sent while the query is closed but still prepared, so the write falls between two openings.
    mark("change");
    ASSERT_TRUE(await("changed"));
    // Repeats the pattern of the opening just before, so only the changed table can account for
    // the different row.
    EXPECT_EQ(open("b%"), (TestRows{"2|banana|99"}));
    EXPECT_EQ(open("a%"), (TestRows{"1|apple|10", "4|apricot|40", "6|avocado|60"}));
  }
  // Waited for after the reader's block has ended, so no connection of this test is open when the
  // folder is removed.
  EXPECT_EQ(other.Wait(), 0);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// A kept statement whose order or DISTINCT follows an index of its table
// plans again once the table's indexes change, by this connection or, while
// the statement is not kept (another process's index change waits for the
// table until then), by another process: a dropped index is no longer
// asked for, a new one serves, and every opening answers in the
// statement's order.
TEST(PreparedQueryTest, AKeptStatementPlansAgainWhenItsTablesIndexesChange) {
  std::string folder = (std::filesystem::temp_directory_path() / "rz_replan_XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::vector<std::string> statements = {"SELECT K, V FROM P WHERE K >= :low ORDER BY V",
                                               "SELECT DISTINCT V FROM P WHERE K >= :low"};
  // Compared without sorting, since the order is part of the answer: ascending V with NULL first.
  // The low value 1 keeps all five rows. DISTINCT has no ORDER BY, yet it is read along an index
  // over V and so comes in the same order.
  const std::vector<TestRows> expected = {
      {"5|NULL", "1|apple", "4|apricot", "2|banana", "3|cherry"},
      {"NULL", "apple", "apricot", "banana", "cherry"}};
  struct Where {
    const char* name;
    bool file;
    bool multi_user;
  };
  for (const Where& where : {Where{"MEMORY", false, false}, Where{"a file", true, false},
                             Where{"a shared file", true, true}}) {
    // The folder serves all rounds of the loop, so the two file rounds need different file names;
    // the MEMORY round does not use the name.
    const std::string file = folder + "/" + (where.multi_user ? "shared" : "single") + ".abs";
    const std::string alias = where.file ? std::string("Replan") + (where.multi_user ? "M" : "S")
                                         : std::string("MEMORY");
    const auto connect = [&](TRZDatabase& database, const std::string& name) {
      database.SetDatabaseName(name);
      database.SetDatabaseFileName(file);
      database.SetMultiUser(where.multi_user);
      database.SetMaxConnections(8);
    };
    const auto exec = [](const std::string& name, const std::string& sql) {
      TRZQuery change;
      change.SetDatabaseName(name);
      change.SetSQL(sql);
      change.ExecSQL();
    };
    // Filled only for the file rounds and destroyed at the end of each round, which leaves the
    // next one a fresh start.
    std::optional<TRZDatabase> database;
    if (where.file) {
      database.emplace();
      connect(*database, alias);
      database->CreateDatabase();
      database->Open();
    }
    // Unlike kCreate, this table has no unnamed index on V, so dropping BY_V really leaves the
    // column without one.
    exec(alias, "CREATE TABLE P (K INTEGER, V VARCHAR(10), W INTEGER, PRIMARY KEY (K)); " +
                    std::string(kRows) + "; CREATE INDEX BY_V ON P (V)");
    // Each statement starts with BY_V in place and ends by making it again, so the second
    // statement meets the same indexes as the first.
    for (size_t s = 0; s < statements.size(); ++s) {
      SCOPED_TRACE(std::string(where.name) + ": " + statements[s]);
      TRZQuery query;
      query.SetDatabaseName(alias);
      query.SetRequestLive(true);
      query.SetSQL(statements[s]);
      query.Prepare();
      const auto open = [&] {
        query.ParamByName("low").SetAsInteger(1);
        query.Open();
        const TestRows rows = RowsOf(query);
        query.Close();
        return rows;
      };
      EXPECT_EQ(open(), expected[s]);
      // The query is closed but still prepared here. The index IDs no longer equal those noted
      // when the operator opened, which is what IndexesKept tests.
      exec(alias, "DROP INDEX P.BY_V");
      EXPECT_EQ(open(), expected[s]) << "after the drop";
      exec(alias, "CREATE INDEX BY_V2 ON P (V)");
      EXPECT_EQ(open(), expected[s]) << "after a new index";
      if (where.multi_user) {
        // Lets go of the kept statement and the table it holds open, as the other process can drop
        // the index only while no one else has the table open.
        query.UnPrepare();
        plat::ChildProcess other([&](plat::ChildProcess&) {
          TRZDatabase writer;
          connect(writer, "ReplanOther");
          writer.Open();
          exec("ReplanOther", "DROP INDEX P.BY_V2");
          return 0;
        });
        // The drop must be finished before the query is prepared again and takes hold of the
        // table.
        ASSERT_EQ(other.Wait(), 0);
        query.Prepare();
        EXPECT_EQ(open(), expected[s]) << "after another process's drop";
      } else {
        // Does through this connection what the other process does above, so both branches go on
        // without an index on V.
        exec(alias, "DROP INDEX P.BY_V2");
      }
      exec(alias, "CREATE INDEX BY_V ON P (V)");
      EXPECT_EQ(open(), expected[s]) << "with the index made again";
    }
    // The MEMORY round has no database object that goes away with its table, so P is dropped
    // explicitly.
    exec(alias, "DROP TABLE P");
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// Kept statements run again and again within one span of reads on a
// shared file, as a list's rows read their stock: each run answers its own
// values, through the span's read locks and the index choice kept from
// the first run, and a change of the table between two spans is seen.
TEST(PreparedQueryTest, KeptStatementsInASpanAnswerEachRunsValues) {
  std::string folder = (std::filesystem::temp_directory_path() / "rz_kept_span_XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  TRZDatabase database;
  database.SetDatabaseName("KeptSpan");
  database.SetDatabaseFileName(folder + "/dat_rent.abs");
  database.SetMultiUser(true);
  database.SetMaxConnections(8);
  database.CreateDatabase();
  database.Open();
  const auto exec = [](const std::string& sql) {
    TRZQuery change;
    change.SetDatabaseName("KeptSpan");
    change.SetSQL(sql);
    change.ExecSQL();
  };
  // With BY_W added, each statement below has two indexed columns in its condition, K and W or V
  // and W, so there is an index choice to keep.
  exec(std::string(kCreate) + "; " + kRows + "; CREATE INDEX BY_W ON P (W)");
  TRZQuery by_key;
  TRZQuery by_value;
  // Both statements stay prepared through both calls of runs.
  for (auto [query, sql] : {std::pair{&by_key, "SELECT V FROM P WHERE K = :k AND W > 0"},
                            std::pair{&by_value, "SELECT K FROM P WHERE V = :v AND W >= 10"}}) {
    query->SetDatabaseName("KeptSpan");
    query->SetRequestLive(true);
    query->SetSQL(sql);
    query->Prepare();
  }
  // Runs the two statements in turn within one read span, which ends when the lambda returns. Each
  // answer reads key:text:key found by that text, so a value left over from an earlier run would
  // show as a wrong part. The keys come in no sorted order, and 9 has no row.
  const auto runs = [&] {
    TestRows answers;
    const plat::TDataSet::ReadSpan span(by_key);
    for (int32_t k : {1, 3, 2, 9, 4}) {
      by_key.ParamByName("k").SetAsInteger(k);
      by_key.Open();
      const TestRows rows = RowsOf(by_key);
      by_key.Close();
      // The text found by key becomes the parameter of the second query. When no row was found,
      // none is looked up instead, which no V holds, and both parts stay empty.
      by_value.ParamByName("v").SetAsString(rows.empty() ? "none" : rows.front());
      by_value.Open();
      const TestRows keys = RowsOf(by_value);
      by_value.Close();
      answers.push_back(std::to_string(k) + ":" + (rows.empty() ? "" : rows.front()) + ":" +
                        (keys.empty() ? "" : keys.front()));
    }
    return answers;
  };
  // Key 2 gives nothing although its row exists: its W is NULL, so W > 0 is not true.
  EXPECT_EQ(runs(), (TestRows{"1:apple:1", "3:cherry:3", "2::", "9::", "4:apricot:4"}));
  // Runs between the two spans. W = 20 lets key 2 pass both conditions, and W = 0 shuts out key 4,
  // so one answer has to appear and another to vanish.
  exec("UPDATE P SET W = 20 WHERE K = 2; UPDATE P SET W = 0 WHERE K = 4");
  EXPECT_EQ(runs(), (TestRows{"1:apple:1", "3:cherry:3", "2:banana:2", "9::", "4::"}));
  // The overload with an error code does not throw, so a failed cleanup does not fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace rz
