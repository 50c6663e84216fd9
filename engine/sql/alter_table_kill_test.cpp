// ALTER TABLE ADD run by a process that is killed with SIGKILL at its n-th
// write, size change or flush in the folder, for n spread over all the
// whole statement makes: the copy's batches, the commits of the new table's making and the
// one that gives it the table's name. Another process that had the file
// open before reads the table after the kill; then the file is opened anew.
// Both find the table whole, with its old columns or with the new one,
// and the opening leaves no half-built table behind; the table's counter
// goes on after the last number it handed out, whose row is gone. RZ_ALTER_KILLS sets
// the number of kill points (12 by default).

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/sql/query.h"
#include "platform/data/variant_convert.h"
#include "platform/os/child_process.h"
#include "platform/os/file_observer.h"

namespace rz {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kRows = 2500;

std::string TitleOf(int32_t id) { return "title " + std::to_string(id * 7919 % 100003); }

// Counts the writes, size changes and flushes of files of the folder; kills
// the process at the kill_at-th (never when 0), before it is made.
class FileChangeCounter : public plat::FileObserver {
 public:
  FileChangeCounter(std::string folder, int32_t kill_at) : folder_(std::move(folder)), kill_at_(kill_at) {}
  bool Allow(const plat::FileEvent& event) override {
    if (event.handle < 0) return true;
    char link[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(event.handle)).c_str(), link,
                                 sizeof link);
    if (n <= 0 || !std::string(link, static_cast<size_t>(n)).starts_with(folder_ + "/")) {
      return true;
    }
    if (++changes_ == kill_at_) ::kill(::getpid(), SIGKILL);
    return true;
  }
  int32_t Changes() const { return changes_; }

 private:
  std::string folder_;
  int32_t kill_at_;
  int32_t changes_ = 0;
};

// What a reader finds of the table.
struct Found {
  int32_t columns = 0;  // 4 before the ALTER, 5 after it
  bool rows_whole = false;
  std::vector<std::string> tables;
};

class AlterTableKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = (fs::temp_directory_path() / ("rz_alter_kill_" + std::to_string(::getpid()))).string();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    file_ = folder_ + "/dat_rent.abs";
    original_ = folder_ + "/original.bak";
    TRZDatabase database;
    Connect(database, "AlterKillMaker");
    database.CreateDatabase();
    database.Open();
    Exec(database, "CREATE TABLE B (A INTEGER, T VARCHAR(40), C INTEGER, N AUTOINC, "
                   "PRIMARY KEY (A), INDEX by_c (C))");
    TRZTable table;
    table.SetDatabaseName(database.DatabaseName());
    table.SetTableName("B");
    table.Open();
    database.StartTransaction();
    for (int32_t id = 1; id <= kRows; ++id) {
      table.Append();
      table.FieldByName("A")->SetAsInteger(id);
      table.FieldByName("T")->SetAsString(TitleOf(id));
      table.FieldByName("C")->SetAsInteger(id % 97);
      table.Post();
    }
    database.Commit(true);
    table.Close();
    // The last number handed out has no row any more.
    Exec(database, "INSERT INTO B (A, T, C) VALUES (0, 'gone', 0)");
    Exec(database, "DELETE FROM B WHERE A = 0");
    database.Close();
    fs::copy_file(file_, original_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  void Connect(TRZDatabase& database, const std::string& alias) const {
    database.SetDatabaseName(alias);
    database.SetDatabaseFileName(file_);
    database.SetMultiUser(true);
    database.SetMaxConnections(5);
    database.SetSilentMode(true);
  }
  static void Exec(TRZDatabase& database, const std::string& sql) {
    TRZQuery query;
    query.SetDatabaseName(database.DatabaseName());
    query.SetSQL(sql);
    query.ExecSQL();
  }

  // The ALTER in a process of its own, killed at its kill_at-th change
  // (0: never); the number of changes it made.
  int32_t AlterInChild(int32_t kill_at) {
    plat::ChildProcess child(
        [&](plat::ChildProcess& self) {
          TRZDatabase database;
          Connect(database, "AlterKillAlterer");
          database.Open();
          FileChangeCounter counter(folder_, kill_at);
          plat::SetFileObserver(&counter);
          Exec(database, "ALTER TABLE B ADD (E INTEGER)");
          plat::SetFileObserver(nullptr);
          self.Send(counter.Changes());
          return 0;
        },
        120);
    const int status = child.Wait();
    const std::vector<int32_t> sent = child.Received();
    if (kill_at == 0) {
      EXPECT_EQ(status, 0);
      return sent.empty() ? 0 : sent.front();
    }
    EXPECT_EQ(status, 128 + SIGKILL) << "kill at change " << kill_at;
    return kill_at;
  }

  static Found Read(TRZDatabase& database) {
    Found found;
    database.SessionObject()->GetTableNames(found.tables);
    TRZTable table;
    table.SetDatabaseName(database.DatabaseName());
    table.SetTableName("B");
    table.SetIndexName("by_c");
    table.Open();
    found.columns = table.Fields().Count();
    std::map<int32_t, std::string> rows;
    bool fields_right = true;
    for (table.First(); !table.Eof(); table.Next()) {
      const int32_t id = table.FieldByName("A")->AsInteger();
      rows[id] = table.FieldByName("T")->AsString();
      fields_right = fields_right && table.FieldByName("C")->AsInteger() == id % 97 &&
                     table.FieldByName("N")->AsInteger() == id &&
                     (found.columns == 4 || table.FieldByName("E")->IsNull());
    }
    bool keys_right = true;
    table.SetIndexFieldNames("A");
    for (int32_t id : {1, kRows / 2, kRows}) {
      keys_right = keys_right && table.FindKey({plat::VarFromInt(id)});
    }
    table.Close();
    found.rows_whole = fields_right && keys_right && static_cast<int32_t>(rows.size()) == kRows &&
                       rows.begin()->first == 1 && rows.rbegin()->first == kRows &&
                       rows[kRows / 3] == TitleOf(kRows / 3);
    return found;
  }

  std::string folder_;
  std::string file_;
  std::string original_;
};

TEST_F(AlterTableKillTest, AKilledAlterLeavesTheTableWholeBeforeOrAfter) {
  const char* setting = std::getenv("RZ_ALTER_KILLS");
  const int32_t kills = setting != nullptr ? std::atoi(setting) : 12;
  const int32_t changes = AlterInChild(0);
  ASSERT_GT(changes, 10);
  // The first changes, then evenly over the statement, then its last ones.
  std::vector<int32_t> points = {1, 2, 3};
  for (int32_t k = 1; k <= kills; ++k) points.push_back(changes * k / (kills + 1));
  for (int32_t back : {4, 3, 2, 1, 0}) points.push_back(changes - back);
  std::map<int32_t, int32_t> left;  // columns found -> kills
  for (int32_t point : points) {
    SCOPED_TRACE("killed at change " + std::to_string(point) + " of " + std::to_string(changes));
    fs::copy_file(original_, file_, fs::copy_options::overwrite_existing);
    fs::remove(file_ + "-journal");
    // Another process has the file open all along and reads after the kill.
    plat::GoSignal go;
    plat::ChildProcess reader(
        [&](plat::ChildProcess& self) {
          TRZDatabase database;
          Connect(database, "AlterKillReader");
          database.Open();
          self.SignalReady();
          if (!go.WaitGo()) return 1;
          const Found found = Read(database);
          self.Send(found.columns);
          self.Send(found.rows_whole ? 1 : 0);
          return 0;
        },
        120);
    ASSERT_TRUE(reader.WaitReady());
    AlterInChild(point);
    go.Go();
    EXPECT_EQ(reader.Wait(), 0);
    const std::vector<int32_t> seen = reader.Received();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0] == 4 || seen[0] == 5) << seen[0] << " columns";
    EXPECT_EQ(seen[1], 1) << "the other process read a part of the table";
    TRZDatabase database;
    Connect(database, "AlterKillAfter");
    database.Open();
    const Found found = Read(database);
    Exec(database, "INSERT INTO B (A, T, C) VALUES (-1, 'next', 0)");
    TRZQuery next;
    next.SetDatabaseName(database.DatabaseName());
    next.SetSQL("SELECT N FROM B WHERE A = -1");
    next.Open();
    EXPECT_EQ(next.FieldByName("N")->AsInteger(), kRows + 2);
    next.Close();
    database.Close();
    EXPECT_EQ(found.columns, seen[0]);
    EXPECT_TRUE(found.rows_whole);
    EXPECT_EQ(found.tables, std::vector<std::string>{"B"});
    ++left[found.columns];
    std::printf("killed at change %d of %d: %s columns\n", point, changes,
                found.columns == 4 ? "old" : "new");
  }
  std::printf("%d changes; killed %d times: %d left the old columns, %d the new\n", changes,
              static_cast<int>(points.size()), left[4], left[5]);
}

// A file left by a killed ALTER and not opened since still holds the
// half-built table: a repair, in place or into another file, leaves it out
// and keeps the table as it was.
TEST_F(AlterTableKillTest, ARepairAfterAKilledAlterKeepsTheTable) {
  const int32_t changes = AlterInChild(0);
  ASSERT_GT(changes, 10);
  const std::string other = folder_ + "/repaired.abs";
  for (const int32_t point : {changes / 3, changes / 2}) {
    for (const bool in_place : {true, false}) {
      SCOPED_TRACE("killed at change " + std::to_string(point) +
                   (in_place ? ", in place" : ", into another file"));
      fs::copy_file(original_, file_, fs::copy_options::overwrite_existing);
      fs::remove(file_ + "-journal");
      fs::remove(other);
      AlterInChild(point);
      TRZDatabase database;
      Connect(database, "AlterKillRepair");
      database.SetMultiUser(false);
      std::string log;
      EXPECT_TRUE(in_place ? database.RepairDatabase(log) : database.RepairDatabaseTo(other, log))
          << log;
      TRZDatabase repaired;
      Connect(repaired, "AlterKillRepaired");
      repaired.SetDatabaseFileName(in_place ? file_ : other);
      repaired.Open();
      const Found found = Read(repaired);
      repaired.Close();
      EXPECT_TRUE(found.rows_whole);
      EXPECT_EQ(found.tables, std::vector<std::string>{"B"});
    }
  }
}

}  // namespace
}  // namespace rz
