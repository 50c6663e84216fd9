#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/values/data_types.h"
#include "platform/data/variant_convert.h"
#include "platform/os/file_observer.h"

namespace rz {
namespace {

namespace fs = std::filesystem;

int32_t FromEnvironment(const char* name, int32_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : fallback;
}

// What the files of one folder went through: writes, size changes,
// creations and flushes, and the points where a transaction had committed.
class ChangeRecorder : public plat::FileObserver {
 public:
  enum class Kind { kWrite, kSetSize, kCreate, kFlush, kFlushFolder, kCommitted };
  struct Change {
    Kind kind;
    std::string file;  // the name inside the folder
    int64_t offset = 0;
    std::vector<uint8_t> data = {};
  };

  explicit ChangeRecorder(std::string folder) : folder_(std::move(folder)) {
    plat::SetFileObserver(this);
  }
  ~ChangeRecorder() override { Stop(); }
  void Stop() { plat::SetFileObserver(nullptr); }

  bool Allow(const plat::FileEvent& event) override {
    std::string path(event.name);
    if (event.handle >= 0) {
      char link[4096];
      const ssize_t n =
          ::readlink(("/proc/self/fd/" + std::to_string(event.handle)).c_str(), link, sizeof link);
      path.assign(link, n > 0 ? static_cast<size_t>(n) : 0);
    }
    using K = plat::FileEvent::Kind;
    if (event.kind == K::kFlushFolder) {
      if (path == folder_) changes_.push_back({Kind::kFlushFolder, ""});
      return true;
    }
    if (!path.starts_with(folder_ + "/")) return true;
    Change change{Kind::kWrite, path.substr(folder_.size() + 1), event.offset};
    switch (event.kind) {
      case K::kWrite: {
        const auto* bytes = static_cast<const uint8_t*>(event.data);
        change.data.assign(bytes, bytes + event.count);
        break;
      }
      case K::kSetSize: change.kind = Kind::kSetSize; break;
      case K::kCreate: change.kind = Kind::kCreate; break;
      case K::kFlush: change.kind = Kind::kFlush; break;
      default: ADD_FAILURE() << "unexpected change of " << path; return true;
    }
    changes_.push_back(std::move(change));
    return true;
  }
  void Committed(int32_t transactions) {
    changes_.push_back({Kind::kCommitted, "", transactions});
  }
  const std::vector<Change>& Changes() const { return changes_; }

 private:
  std::string folder_;
  std::vector<Change> changes_;
};

// The files of a folder as a power loss may leave them: what was flushed,
// and of what was not, any subset in order (a name the folder was not
// flushed for may be gone).
class DiskModel {
 public:
  struct Image {
    bool exists = true;
    bool name_durable = true;
    std::vector<uint8_t> bytes = {};
    std::vector<const ChangeRecorder::Change*> pending = {};
  };

  void Load(const std::string& file, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    files_[file].bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  void Apply(const ChangeRecorder::Change& change) {
    using K = ChangeRecorder::Kind;
    if (change.kind == K::kFlushFolder) {
      for (auto& [name, image] : files_) image.name_durable = true;
      return;
    }
    Image& image = files_[change.file];
    if (change.kind == K::kFlush) {
      for (const ChangeRecorder::Change* pending : image.pending) Put(image.bytes, *pending);
      image.pending.clear();
    } else if (change.kind == K::kCreate && !image.exists) {
      image = Image{true, false};
    } else {
      image.pending.push_back(&change);
    }
  }
  // Writes a crash state under prefix (a file f as prefix + f); keep
  // picks the unflushed changes that reached the disk.
  template <typename Keep>
  void WriteState(const std::string& prefix, Keep keep) const {
    for (const auto& [name, image] : files_) {
      if (!image.name_durable && !keep()) continue;
      std::vector<uint8_t> bytes = image.bytes;
      for (const ChangeRecorder::Change* pending : image.pending) {
        if (keep()) Put(bytes, *pending);
      }
      std::ofstream(prefix + name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
  }

 private:
  static void Put(std::vector<uint8_t>& bytes, const ChangeRecorder::Change& change) {
    using K = ChangeRecorder::Kind;
    if (change.kind == K::kCreate) {
      bytes.clear();
    } else if (change.kind == K::kSetSize) {
      bytes.resize(static_cast<size_t>(change.offset));
    } else {
      const size_t end = static_cast<size_t>(change.offset) + change.data.size();
      if (bytes.size() < end) bytes.resize(end);
      std::copy(change.data.begin(), change.data.end(), bytes.begin() + change.offset);
    }
  }

  std::map<std::string, Image> files_;
};

// The table of titles as a crash state shows it: its columns and
// secondary indexes, and each row's values joined by '|' under its ID.
struct Shown {
  std::vector<std::string> structure;
  std::map<int32_t, std::string> rows;
  bool operator==(const Shown&) const = default;
};

// What the run made of the table: rows by ID, the type of QTY when it is
// there, whether the index on NO is, and the highest number ever handed
// out, deleted rows included.
struct Titles {
  struct Row {
    std::string title;
    int32_t number = 0;
    std::string quantity = {};  // empty for NULL
  };
  std::map<int32_t, Row> rows;
  std::string quantity_type;
  bool indexed = false;
  int32_t top_number = 0;

  Shown Show() const {
    Shown shown{{"ID INTEGER", "TITLE STRING(500)", "NO AUTOINC"}, {}};
    if (!quantity_type.empty()) shown.structure.push_back("QTY " + quantity_type);
    if (indexed) shown.structure.push_back("INDEX BY_NO");
    for (const auto& [id, row] : rows) {
      shown.rows[id] = std::to_string(id) + "|" + row.title + "|" + std::to_string(row.number) +
                       (quantity_type.empty() ? "" : "|" + row.quantity);
    }
    return shown;
  }
};

// A shop file's table of titles changed by transactions that commit with
// the flush flag, and now and then restructured (a column added, widened,
// dropped; an index made, dropped); every write, size change and flush is
// recorded. Crash states are then rebuilt at and just before every flush,
// and each must open and hold the table of the last committed step or of
// the one then committing, hand out a number above every number that step
// had handed out, and repair must read it.
class PowerLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Memory-backed when the system has it: the states are opened,
    // recovered and repaired by the hundred, each with its flushes.
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    folder_ = (base / ("rz_power_loss_" + std::to_string(::getpid()))).string();
    fs::create_directories(folder_);
    file_ = folder_ + "/dat_rent.abs";
    states_ = folder_ + "/states";
    fs::create_directories(states_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  static std::string Title(std::minstd_rand& random, int32_t transaction) {
    return std::to_string(transaction) + std::string(20 + random() % 400, 'a' + random() % 26);
  }

  // One transaction of inserts, updates and deletes; titles follows it.
  static void Change(TRZDatabase& database, TRZTable& table, std::minstd_rand& random,
                     int32_t transaction, int32_t& next_id, Titles& titles) {
    database.StartTransaction();
    for (int32_t n = 3 + random() % 8; n > 0; --n) {
      Titles::Row& row = titles.rows[next_id];
      table.Append();
      table.FieldByName("ID")->SetAsInteger(next_id);
      table.FieldByName("TITLE")->SetAsString(row.title = Title(random, transaction));
      if (!titles.quantity_type.empty()) {
        table.FieldByName("QTY")->SetAsInteger(next_id % 100);
        row.quantity = std::to_string(next_id % 100);
      }
      table.Post();
      row.number = table.FieldByName("NO")->AsInteger();
      ASSERT_GT(row.number, titles.top_number) << "number handed out again (a restructure?)";
      titles.top_number = row.number;
      ++next_id;
    }
    for (int32_t n = random() % 4; n > 0 && !titles.rows.empty(); --n) {
      // The newest row often: its number must not come back after a
      // restructure.
      auto row = random() % 3 == 0 ? std::prev(titles.rows.end())
                                   : std::next(titles.rows.begin(), random() % titles.rows.size());
      ASSERT_TRUE(table.FindKey({plat::VarFromInt(row->first)}));
      if (random() % 2 == 0) {
        table.Delete();
        titles.rows.erase(row);
      } else {
        table.Edit();
        table.FieldByName("TITLE")->SetAsString(row->second.title = Title(random, transaction));
        table.Post();
      }
    }
    database.Commit(true);
  }

  // One restructure or index change of the table, which is closed
  // meanwhile: QTY goes through added, widened and dropped.
  static void Restructure(TRZTable& table, std::minstd_rand& random, Titles& titles) {
    table.Close();
    if (random() % 3 == 0) {
      if (titles.indexed) {
        table.DeleteIndex("BY_NO");
      } else {
        table.AddIndex("BY_NO", "NO");
      }
      titles.indexed = !titles.indexed;
    } else {
      TRZAdvFieldDefs& fields = table.RestructureFieldDefs();
      if (titles.quantity_type.empty()) {
        TRZAdvFieldDef& added = fields.AddFieldDef();
        added.name = "QTY";
        added.data_type = AdvancedFieldType::kInteger;
        titles.quantity_type = "INTEGER";
        for (auto& [id, row] : titles.rows) row.quantity.clear();
      } else if (titles.quantity_type == "INTEGER") {
        fields.FindFieldDef("QTY")->data_type = AdvancedFieldType::kLargeint;
        titles.quantity_type = "LARGEINT";
      } else {
        fields.DeleteFieldDef("QTY");
        titles.quantity_type.clear();
      }
      std::string log;
      ASSERT_TRUE(table.RestructureTable(log)) << log;
    }
    table.Open();
  }

  // A new file with the table of titles, its primary key on ID.
  void CreateTitles(TRZDatabase& database, TRZTable& table) const {
    Connect(database, file_).CreateDatabase();
    table.SetDatabaseName(database.DatabaseName());
    table.SetTableName("TITLES");
    table.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    table.FieldDefs().Add("TITLE", plat::TFieldType::ftString, 500);
    table.FieldDefs().Add("NO", plat::TFieldType::ftAutoInc);
    table.IndexDefs().Add("PK_TITLES", "ID", plat::ixPrimary);
    table.CreateTable();
  }
  // The files of the folder as they are now, before the recording starts.
  void LoadFolder(DiskModel& disk) const {
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.is_regular_file()) {
        disk.Load(entry.path().filename().string(), entry.path().string());
      }
    }
  }

  static TRZDatabase& Connect(TRZDatabase& database, const std::string& file) {
    static int32_t aliases = 0;
    database.SetDatabaseName("PowerLoss" + std::to_string(++aliases));
    database.SetDatabaseFileName(file);
    database.SetSilentMode(true);
    return database;
  }

  // The table as the file holds it; with number, then adds a row and
  // gives the number it was handed.
  static Shown Read(const std::string& file, int32_t* number = nullptr) {
    TRZDatabase database;
    Connect(database, file);
    TRZTable table;
    table.SetDatabaseName(database.DatabaseName());
    table.SetTableName("TITLES");
    table.Open();
    Shown shown;
    const TRZAdvFieldDefs& fields = table.RestructureFieldDefs();
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
      const TRZAdvFieldDef& def = fields.GetItem(i);
      shown.structure.push_back(def.name + " " + AdvancedFieldTypeName(def.data_type) +
                                (def.size != 0 ? "(" + std::to_string(def.size) + ")" : ""));
    }
    for (int32_t i = 0; i < table.RestructureIndexDefs().GetCount(); ++i) {
      const TRZAdvIndexDef& def = table.RestructureIndexDefs().GetItem(i);
      if ((def.options & plat::ixPrimary) == 0) shown.structure.push_back("INDEX " + def.name);
    }
    for (table.First(); !table.Eof(); table.Next()) {
      std::string& values = shown.rows[table.FieldByName("ID")->AsInteger()];
      for (int32_t f = 0; f < table.Fields().Count(); ++f) {
        values += (f == 0 ? "" : "|") + table.Fields()[f]->AsString();
      }
    }
    if (number != nullptr) {
      table.Append();
      table.FieldByName("ID")->SetAsInteger(0);
      table.Post();
      *number = table.FieldByName("NO")->AsInteger();
    }
    return shown;
  }

  std::string folder_;
  std::string file_;
  std::string states_;
};

TEST_F(PowerLossTest, EveryCrashStateOpensWithACommittedState) {
  const int32_t transactions = FromEnvironment("RZ_POWER_LOSS_TRANSACTIONS", 8);
  const int32_t subsets = FromEnvironment("RZ_POWER_LOSS_SUBSETS", 2);
  std::minstd_rand random(static_cast<uint32_t>(FromEnvironment("RZ_POWER_LOSS_SEED", 1)));
  // Every committed step: the transactions and the restructures between.
  std::vector<Titles> committed(1);
  int32_t restructures = 0;
  DiskModel disk;
  std::unique_ptr<ChangeRecorder> recorder;
  {
    TRZDatabase database;
    TRZTable table;
    CreateTitles(database, table);
    table.SetIndexName("PK_TITLES");
    table.Open();
    LoadFolder(disk);
    recorder = std::make_unique<ChangeRecorder>(folder_);
    int32_t next_id = 1;
    Titles titles;
    for (int32_t t = 1; t <= transactions && !HasFatalFailure(); ++t) {
      if (random() % 3 == 0) {
        ++restructures;
        Restructure(table, random, titles);
        committed.push_back(titles);
        recorder->Committed(static_cast<int32_t>(committed.size()) - 1);
      }
      Change(database, table, random, t, next_id, titles);
      committed.push_back(titles);
      recorder->Committed(static_cast<int32_t>(committed.size()) - 1);
    }
    table.Close();
    database.Close();
  }
  recorder->Stop();
  ASSERT_FALSE(HasFatalFailure());

  const int32_t repair_every = FromEnvironment("RZ_POWER_LOSS_REPAIR_EVERY", 10);
  int32_t done = 0, states = 0, in_flight = 0;
  auto check = [&](size_t point) {
    // Nothing unflushed arrived, all of it, then random subsets.
    for (int32_t s = 0; s < subsets + 2 && !HasFailure(); ++s) {
      const std::string prefix = states_ + "/" + std::to_string(++states) + "_";
      disk.WriteState(prefix, [&] { return s == 1 || (s > 1 && random() % 2 == 0); });
      const std::string file = prefix + "dat_rent.abs";
      const std::string where = "change " + std::to_string(point) + " of " +
                                std::to_string(recorder->Changes().size()) + ", subset " +
                                std::to_string(s) + ", " + std::to_string(done) + " committed";
      Shown shown;
      int32_t number = 0;
      try {
        shown = Read(file, &number);
      } catch (const ERZException& error) {
        ADD_FAILURE() << where << ": " << error.NativeError() << " " << error.what();
      }
      const Titles& last = committed[static_cast<size_t>(done)];
      const bool at_last = shown == last.Show();
      const bool at_next = static_cast<size_t>(done) + 1 < committed.size() &&
                           shown == committed[static_cast<size_t>(done) + 1].Show();
      EXPECT_TRUE(at_last || at_next) << where << ": " << shown.rows.size() << " rows, "
                                      << shown.structure.size() << " columns and indexes";
      EXPECT_GT(number,
                at_next ? committed[static_cast<size_t>(done) + 1].top_number : last.top_number)
          << where << ": number handed out again";
      if (at_next && !at_last) ++in_flight;
      if (states % repair_every == 0) {
        std::string log;
        try {
          TRZDatabase database;
          Connect(database, file).RepairDatabaseTo(prefix + "repaired.abs", log);
        } catch (const ERZException& error) {
          EXPECT_NE(error.NativeError(), 20237) << where << ": " << error.what();
        }
      }
      fs::remove_all(states_);
      fs::create_directories(states_);
    }
  };
  const std::vector<ChangeRecorder::Change>& changes = recorder->Changes();
  for (size_t i = 0; i < changes.size() && !HasFailure(); ++i) {
    const ChangeRecorder::Change& change = changes[i];
    if (change.kind == ChangeRecorder::Kind::kCommitted) {
      done = static_cast<int32_t>(change.offset);
      continue;
    }
    const bool flush = change.kind == ChangeRecorder::Kind::kFlush ||
                       change.kind == ChangeRecorder::Kind::kFlushFolder;
    if (flush) check(i);
    disk.Apply(change);
    if (flush) check(i + 1);
  }
  EXPECT_EQ(static_cast<size_t>(done) + 1, committed.size());
  RecordProperty("crash_states", states);
  RecordProperty("states_with_the_commit_in_flight", in_flight);
  std::printf(
      "%d transactions and %d restructures: %d changes, %d crash states, %d with the "
      "commit in flight\n",
      transactions, restructures, static_cast<int>(changes.size()), states, in_flight);
}

// A restructure of a table of 2 500 rows (its records copied in several
// batches) recorded as above: every crash state opens with the table whole,
// with its old columns or its new one, and nothing else in the file.
TEST_F(PowerLossTest, ARestructureCutShortLeavesTheTableWholeBeforeOrAfter) {
  const int32_t subsets = FromEnvironment("RZ_POWER_LOSS_SUBSETS", 2);
  std::minstd_rand random(static_cast<uint32_t>(FromEnvironment("RZ_POWER_LOSS_SEED", 1)));
  Titles titles;
  DiskModel disk;
  std::unique_ptr<ChangeRecorder> recorder;
  {
    TRZDatabase database;
    TRZTable table;
    CreateTitles(database, table);
    table.Open();
    database.StartTransaction();
    for (int32_t id = 1; id <= 2500; ++id) {
      table.Append();
      table.FieldByName("ID")->SetAsInteger(id);
      table.FieldByName("TITLE")->SetAsString(titles.rows[id].title = Title(random, id));
      table.Post();
      titles.rows[id].number = id;
    }
    database.Commit(true);
    table.Close();
    database.Close();
  }
  LoadFolder(disk);
  recorder = std::make_unique<ChangeRecorder>(folder_);
  {
    TRZDatabase database;
    Connect(database, file_).Open();
    TRZTable table;
    table.SetDatabaseName(database.DatabaseName());
    table.SetTableName("TITLES");
    table.Open();
    table.Close();
    TRZAdvFieldDef& added = table.RestructureFieldDefs().AddFieldDef();
    added.name = "QTY";
    added.data_type = AdvancedFieldType::kInteger;
    std::string log;
    ASSERT_TRUE(table.RestructureTable(log)) << log;
    database.Close();
  }
  recorder->Stop();

  int32_t states = 0;
  std::map<int32_t, int32_t> left;  // columns found -> states
  auto check = [&](size_t point) {
    for (int32_t s = 0; s < subsets + 2 && !HasFailure(); ++s) {
      const std::string prefix = states_ + "/" + std::to_string(++states) + "_";
      disk.WriteState(prefix, [&] { return s == 1 || (s > 1 && random() % 2 == 0); });
      const std::string where = "change " + std::to_string(point) + " of " +
                                std::to_string(recorder->Changes().size()) + ", subset " +
                                std::to_string(s);
      try {
        const std::string file = prefix + "dat_rent.abs";
        Titles restructured = titles;
        restructured.quantity_type = "INTEGER";
        const Shown shown = Read(file);
        EXPECT_TRUE(shown == titles.Show() || shown == restructured.Show()) << where;
        TRZDatabase database;
        Connect(database, file).Open();
        std::vector<std::string> names;
        database.SessionObject()->GetTableNames(names);
        EXPECT_EQ(names, std::vector<std::string>{"TITLES"}) << where;
        TRZTable table;
        table.SetDatabaseName(database.DatabaseName());
        table.SetTableName("TITLES");
        table.Open();
        const int32_t columns = table.Fields().Count();
        EXPECT_TRUE(columns == 3 || columns == 4) << where;
        ++left[columns];
      } catch (const ERZException& error) {
        ADD_FAILURE() << where << ": " << error.NativeError() << " " << error.what();
      }
      fs::remove_all(states_);
      fs::create_directories(states_);
    }
  };
  const std::vector<ChangeRecorder::Change>& changes = recorder->Changes();
  for (size_t i = 0; i < changes.size() && !HasFailure(); ++i) {
    const bool flush = changes[i].kind == ChangeRecorder::Kind::kFlush ||
                       changes[i].kind == ChangeRecorder::Kind::kFlushFolder;
    if (flush) check(i);
    disk.Apply(changes[i]);
    if (flush) check(i + 1);
  }
  EXPECT_GT(left[3], 0);
  EXPECT_GT(left[4], 0);
  std::printf("%d changes, %d crash states: %d with the old columns, %d with the new\n",
              static_cast<int>(changes.size()), states, left[3], left[4]);
}

}  // namespace
}  // namespace rz
