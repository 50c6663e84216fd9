// Statements of one process reading a database file that another process
// writes at the same time: what a statement reads is one commit's state.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/components/database.h"
#include "engine/components/engine_error.h"
#include "engine/components/rz_table.h"
#include "engine/sql/query.h"
#include "engine/storage/disk/commit_journal.h"
#include "platform/data/variant_convert.h"
#include "platform/os/child_process.h"
#include "platform/os/file_observer.h"
#include "platform/os/kill_mid_commit.h"

namespace rz {
namespace {

constexpr int32_t kRows = 1000;
using Clock = std::chrono::steady_clock;

// A file with T(ID primary key, V) holding kRows rows of V = 0.
class SharedFileReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = (std::filesystem::temp_directory_path() / "rz_shared_reader_XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder_.data()), nullptr);
    file_ = folder_ + "/dat_rent.abs";
    TRZDatabase database;
    Connect(database, "ReaderSetUp", false);
    database.CreateDatabase();
    database.Open();
    TRZTable table;
    table.SetDatabaseName("ReaderSetUp");
    table.SetTableName("T");
    table.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    table.FieldDefs().Add("V", plat::TFieldType::ftInteger);
    table.IndexDefs().Add("PK_T", "ID", plat::ixPrimary);
    table.CreateTable();
    table.Open();
    database.StartTransaction();
    for (int32_t id = 1; id <= kRows; ++id) {
      table.AppendRecord({plat::VarFromInt(id), plat::VarFromInt(0)});
    }
    database.Commit(true);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void Connect(TRZDatabase& database, const std::string& alias, bool read_only,
               bool multi_user = true) {
    database.SetDatabaseName(alias);
    database.SetDatabaseFileName(file_);
    database.SetMultiUser(multi_user);
    database.SetMaxConnections(8);
    database.SetReadOnly(read_only);
  }
  static int64_t Sum(const std::string& alias) {
    TRZQuery query;
    query.SetDatabaseName(alias);
    query.SetSQL("SELECT SUM(V) FROM T");
    query.Open();
    return query.Fields()[0]->AsLargeInt();
  }
  static void Exec(const std::string& alias, const std::string& sql) {
    TRZQuery query;
    query.SetDatabaseName(alias);
    query.SetSQL(sql);
    query.ExecSQL();
  }

  // Tables A(ID, V), B(ID, V) and C(ID, S) of `ids` rows each, with
  // A.V + B.V = 100 and C.S = A.V; keyed by ID when asked.
  void MakeThreeTables(int32_t ids, bool keyed) {
    TRZDatabase database;
    Connect(database, "SetUpABC", false);
    database.Open();
    const std::string key = keyed ? ", PRIMARY KEY (ID))" : ")";
    Exec("SetUpABC", "CREATE TABLE A (ID INTEGER, V INTEGER" + key);
    Exec("SetUpABC", "CREATE TABLE B (ID INTEGER, V INTEGER" + key);
    Exec("SetUpABC", "CREATE TABLE C (ID INTEGER, S INTEGER" + key);
    database.StartTransaction();
    for (int32_t id = 1; id <= ids; ++id) {
      const std::string values = " VALUES (" + std::to_string(id) + ", ";
      Exec("SetUpABC", "INSERT INTO A" + values + "40)");
      Exec("SetUpABC", "INSERT INTO B" + values + "60)");
      Exec("SetUpABC", "INSERT INTO C" + values + "40)");
    }
    database.Commit(true);
  }
  // How long a run with a writer lasts: RZ_SET_READ_SECONDS, else 2.5 s.
  static std::chrono::milliseconds WritingTime() {
    const char* requested = std::getenv("RZ_SET_READ_SECONDS");
    return std::chrono::milliseconds(requested != nullptr ? std::atoi(requested) * 1000 : 2500);
  }
  // Another process that, for `running`, moves a random amount between A
  // and B of a random row, C following A, one transaction at a time,
  // changing the tables in `order`; ready after its first commit, it sends
  // its commit count.
  std::unique_ptr<plat::ChildProcess> StartMover(int32_t ids, std::chrono::milliseconds running,
                                                 const std::string& order, uint32_t seed,
                                                 bool flush) {
    const unsigned limit = static_cast<unsigned>(running.count() / 1000) + 60;
    return std::make_unique<plat::ChildProcess>(
        [=, this](plat::ChildProcess& self) {
          TRZDatabase database;
          Connect(database, "Writer", false);
          database.Open();
          std::minstd_rand random(seed);
          int32_t commits = 0;
          const Clock::time_point end = Clock::now() + running;
          while (Clock::now() < end) {
            const std::string id = std::to_string(random() % ids + 1);
            const std::string amount = std::to_string(static_cast<int32_t>(random() % 7) - 3);
            database.StartTransaction();
            for (const char table : order) {
              const std::string column = table == 'C' ? "S" : "V";
              const char sign = table == 'B' ? '-' : '+';
              Exec("Writer", std::string("UPDATE ") + table + " SET " + column + " = " + column +
                                 " " + sign + " " + amount + " WHERE ID = " + id);
            }
            database.Commit(flush);
            if (++commits == 1) self.SignalReady();
          }
          self.Send(commits);
          return 0;
        },
        limit);
  }

  std::string folder_;
  std::string file_;
};

// Another process adds 1 to every row, a commit each time, for a while; a
// read-only connection's sums are whole commits (multiples of the row
// count) that never go back, as a read-write connection's are: whether it
// asked for multi-user or single-user mode or fell back to reading, and
// whether the writer shares the file or holds it single-user, when no slot
// is left to the reader and no table lock guards its reads.
TEST_F(SharedFileReaderTest, ReadOnlySumsAreWholeCommitsThatGrow) {
  constexpr auto kWriting = std::chrono::milliseconds(1500);
  struct Case {
    const char* name;
    bool writer_multi_user;
    bool reader_read_only;  // else it asks for writing and falls back
    bool reader_multi_user;
  } cases[] = {{"multi-user writer, multi-user reader", true, true, true},
               {"multi-user writer, single-user reader", true, true, false},
               {"single-user writer, multi-user reader", false, true, true},
               {"single-user writer, reader fallen back from writing", false, false, false}};
  // On a busy machine a few commits may fall between two slow reads: the
  // writer goes on until the reader has seen one commit land.
  constexpr auto kPatience = std::chrono::seconds(30);
  const std::string reader_done = folder_ + "/reader_done";
  int64_t before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(reader_done);
    plat::ChildProcess writer(
        [&](plat::ChildProcess& self) {
          TRZDatabase database;
          Connect(database, "Writer", false, c.writer_multi_user);
          database.Open();
          int32_t commits = 0;
          const Clock::time_point end = Clock::now() + kWriting;
          while (Clock::now() < end || !std::filesystem::exists(reader_done)) {
            Exec("Writer", "UPDATE T SET V = V + 1");
            if (++commits == 1) self.SignalReady();
          }
          self.Send(commits);
          return 0;
        },
        60);
    ASSERT_TRUE(writer.WaitReady());
    TRZDatabase database;
    Connect(database, "Reader", c.reader_read_only, c.reader_multi_user);
    database.Open();
    std::vector<int64_t> sums;
    const Clock::time_point start = Clock::now();
    while (Clock::now() < start + kWriting ||
           ((sums.size() < 2 || sums.back() == sums.front()) &&
            Clock::now() < start + kPatience)) {
      sums.push_back(Sum("Reader"));
    }
    std::ofstream(reader_done).flush();
    ASSERT_EQ(writer.Wait(), 0);
    const std::vector<int32_t> commits = writer.Received();
    ASSERT_EQ(commits.size(), 1u);
    sums.push_back(Sum("Reader"));
    for (size_t i = 0; i < sums.size(); ++i) {
      EXPECT_EQ(sums[i] % kRows, 0) << "read " << i << " mixes commits: " << sums[i];
      if (i > 0) {
        EXPECT_GE(sums[i], sums[i - 1]) << "read " << i;
      }
    }
    EXPECT_GT(sums.size(), 2u);
    EXPECT_GT(sums[sums.size() - 2], sums.front()) << "the reads saw no commit";
    EXPECT_EQ(sums.back(), before + int64_t{commits[0]} * kRows);
    before = sums.back();
  }
}

// A statement keeps its tables' read locks only to its end, yet what it
// leaves open stays guarded: another process cannot drop the table under
// a live result. Once it is closed the drop goes through, and the next
// statement reads the table made anew, not the definition it kept.
TEST_F(SharedFileReaderTest, ALiveResultOutlivesItsStatementGuarded) {
  // The other process starts before this one opens the file (a fork
  // would share its connection) and takes its turns by marker files.
  const auto mark = [&](const std::string& name) { std::ofstream(folder_ + "/" + name).flush(); };
  const auto await = [&](const std::string& name) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(folder_ + "/" + name)) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  };
  plat::ChildProcess other([&](plat::ChildProcess& self) {
    TRZDatabase writer;
    Connect(writer, "Other", false);
    writer.Open();
    self.SignalReady();
    if (!await("try drop")) return 2;
    try {
      Exec("Other", "DROP TABLE T");
      mark("dropped");
      return 3;
    } catch (const std::exception&) {
      mark("refused");
    }
    if (!await("drop")) return 2;
    Exec("Other", "DROP TABLE T");
    Exec("Other", "CREATE TABLE T (ID INTEGER, W INTEGER)");
    Exec("Other", "INSERT INTO T (ID, W) VALUES (1, 7)");
    return 0;
  });
  ASSERT_TRUE(other.WaitReady());
  TRZDatabase database;
  Connect(database, "Reader", false);
  database.Open();
  ASSERT_EQ(Sum("Reader"), 0);  // the catalog is kept from here on
  TRZQuery live;
  live.SetDatabaseName("Reader");
  live.SetRequestLive(true);
  live.SetSQL("SELECT * FROM T WHERE ID <= 3");
  live.Open();
  ASSERT_FALSE(live.ReadOnly());
  mark("try drop");
  ASSERT_TRUE(await("refused")) << "dropped under an open result";
  EXPECT_EQ(live.RecordCount(), 3);
  live.Close();
  mark("drop");
  ASSERT_EQ(other.Wait(), 0);
  TRZQuery query;
  query.SetDatabaseName("Reader");
  query.SetSQL("SELECT SUM(W) FROM T");
  query.Open();
  EXPECT_EQ(query.Fields()[0]->AsLargeInt(), 7);
}

// A writer killed while its UPDATE overwrote pages in place, its journal
// on the disk, leaves values no commit made in the file until someone
// rolls the journal back. A reader holding the table open sees the last
// commit's values through Refresh and SQL alike; a read-only one, which
// cannot roll the journal back, reads the file as the rollback will leave
// it, and so does one that opens the file then, without writing it.
TEST_F(SharedFileReaderTest, AKilledWritersHalfWrittenValuesAreNeverRead) {
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "read-write");
    // The writer connects before the reader does: a process forked while
    // it holds a connection would share it.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    plat::ChildProcess writer([&](plat::ChildProcess& self) {
      plat::KillMidCommit kill_mid_commit;
      ::close(go[1]);
      TRZDatabase database;
      Connect(database, "Writer", false);
      database.Open();
      self.SignalReady();
      char byte;
      if (::read(go[0], &byte, 1) != 1) return 2;
      plat::SetFileObserver(&kill_mid_commit);
      Exec("Writer", "UPDATE T SET V = 7");
      return 1;
    });
    ::close(go[0]);
    ASSERT_TRUE(writer.WaitReady());
    TRZDatabase database;
    Connect(database, "Reader", read_only);
    database.Open();
    TRZTable table;
    table.SetDatabaseName("Reader");
    table.SetTableName("T");
    table.Open();
    const int32_t value = table.FieldByName("V")->AsInteger();
    const int64_t expected = int64_t{value} * kRows;
    EXPECT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    ASSERT_EQ(writer.Wait(), 128 + SIGKILL);
    auto expect_last_commit = [&] {
      // The first rows' page is the one the writer overwrote.
      table.Refresh();
      EXPECT_EQ(table.FieldByName("V")->AsInteger(), value);
      int64_t sum = 0;
      for (table.First(); !table.Eof(); table.Next()) sum += table.FieldByName("V")->AsInteger();
      EXPECT_EQ(sum, expected);
      EXPECT_EQ(Sum("Reader"), expected);
    };
    expect_last_commit();
    if (read_only) {
      const std::string journal = CommitJournalName(file_);
      EXPECT_GT(std::filesystem::file_size(journal), 0u) << "a reader wrote the file";
      table.Close();
      database.Close();
      database.Open();
      table.Open();
      expect_last_commit();
      EXPECT_GT(std::filesystem::file_size(journal), 0u) << "a reader wrote the file";
    }
  }
}

// Another process moves amounts between A and B in one transaction per
// move, keeping C.S = A.V and A.V + B.V = 100 for every ID; it changes C
// first, so that its commit holds C while it waits for this process's
// reads of A and B. A statement that joins a set operation over A and B
// with C reads one commit: none of its rows shows a pair that parts.
// RZ_SET_READ_SECONDS makes the run longer.
TEST_F(SharedFileReaderTest, ASetOperationJoinedWithAnotherTableReadsOneCommit) {
  constexpr int32_t kIds = 20;
  const auto running = WritingTime();
  MakeThreeTables(kIds, false);
  const std::unique_ptr<plat::ChildProcess> mover = StartMover(kIds, running, "CAB", 71, true);
  plat::ChildProcess& writer = *mover;
  ASSERT_TRUE(writer.WaitReady());
  TRZDatabase database;
  Connect(database, "Reader", false);
  database.Open();
  int32_t reads = 0;
  int32_t torn = 0;
  std::string first_torn;
  const Clock::time_point end = Clock::now() + running;
  while (Clock::now() < end) {
    TRZQuery query;
    query.SetDatabaseName("Reader");
    query.SetSQL(
        "SELECT u.ID, u.V, C.S FROM (SELECT ID, V FROM A UNION ALL SELECT ID, 100 - V FROM B) u "
        "JOIN C ON u.ID = C.ID WHERE u.V <> C.S");
    query.Open();
    ++reads;
    if (query.RecordCount() == 0) continue;
    ++torn;
    if (first_torn.empty()) {
      first_torn = query.Fields()[0]->AsString() + "|" + query.Fields()[1]->AsString() + "|" +
                   query.Fields()[2]->AsString();
    }
  }
  ASSERT_EQ(writer.Wait(), 0);
  const std::vector<int32_t> commits = writer.Received();
  ASSERT_EQ(commits.size(), 1u);
  std::cout << "reads " << reads << ", torn " << torn << ", commits " << commits[0] << "\n";
  EXPECT_EQ(torn, 0) << "first torn row (ID|V|S): " << first_torn;
  EXPECT_GT(reads, 0);
}

// Kept statements reading three tables in one span of reads, as an item's
// stock is read, while another process moves a value between them in one
// transaction at a time, changing them in the other order: every span answers one commit's figures, also
// the spans that had to let go of their locks to wait and read again.
TEST_F(SharedFileReaderTest, KeptStatementsInOneSpanReadOneCommit) {
  constexpr int32_t kIds = 4;
  const auto running = WritingTime();
  MakeThreeTables(kIds, true);
  const std::unique_ptr<plat::ChildProcess> mover = StartMover(kIds, running, "CBA", 72, false);
  plat::ChildProcess& writer = *mover;
  ASSERT_TRUE(writer.WaitReady());
  TRZDatabase database;
  Connect(database, "Reader", false);
  database.Open();
  TRZQuery queries[3];
  const char* statements[] = {"SELECT V FROM A WHERE ID = :id", "SELECT V FROM B WHERE ID = :id",
                              "SELECT S FROM C WHERE ID = :id"};
  for (int i = 0; i < 3; ++i) {
    queries[i].SetDatabaseName("Reader");
    queries[i].SetRequestLive(true);
    queries[i].SetSQL(statements[i]);
    queries[i].Prepare();
  }
  const auto value = [&](TRZQuery& query, int32_t id) {
    query.ParamByName("id").SetAsInteger(id);
    query.Open();
    const int32_t v = query.Fields()[0]->AsInteger();
    query.Close();
    return v;
  };
  int32_t reads = 0;
  int32_t torn = 0;
  std::string first_torn;
  std::minstd_rand random(73);
  const Clock::time_point end = Clock::now() + running;
  while (Clock::now() < end) {
    const int32_t id = static_cast<int32_t>(random() % kIds) + 1;
    const auto [a, b, c] = plat::TDataSet::ReadSpan::Consistent(queries[0], [&] {
      return std::tuple{value(queries[0], id), value(queries[1], id), value(queries[2], id)};
    });
    ++reads;
    if (a + b == 100 && c == a) continue;
    ++torn;
    if (first_torn.empty()) {
      first_torn = std::to_string(a) + "|" + std::to_string(b) + "|" + std::to_string(c);
    }
  }
  ASSERT_EQ(writer.Wait(), 0);
  const std::vector<int32_t> commits = writer.Received();
  ASSERT_EQ(commits.size(), 1u);
  std::cout << "spans " << reads << ", torn " << torn << ", commits " << commits[0] << "\n";
  EXPECT_EQ(torn, 0) << "first torn span (A|B|C): " << first_torn;
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace rz
