#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/components/database.h"
#include "engine/components/engine_error.h"
#include "engine/components/rz_table.h"
#include "engine/components/session_list.h"
#include "engine/storage/cursor/local_session.h"
#include "engine/storage/disk_table/disk_database.h"
#include "platform/data/variant_convert.h"
#include "platform/os/child_process.h"

namespace rz {
namespace {

constexpr const char* kAlias = "DiskShop";

// Disk databases as the engine makes them, but with an open lock that
// gives up after a few milliseconds, so a refused open is seen at once.
std::unique_ptr<TRZDatabaseData> QuickOpenLockDatabase(const TRZLocalSession& session) {
  TRZDiskDatabaseOptions options;
  options.read_only = session.ReadOnly();
  options.max_connections = session.MaxConnections();
  options.password = session.GetPassword();
  options.table_open_retries = {3, 2};
  return std::make_unique<TRZDiskDatabaseData>(session.DatabaseFileName(), std::move(options));
}

// A table component that shows its column descriptions, for BLOB settings.
class AdvancedDefsTable : public TRZTable {
 public:
  using TRZDataSet::AdvFieldDefs;
};

// A fresh database file in a folder of its own, connected through the
// component in single-user or multi-user mode (the parameter).
class DiskTableComponentTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    folder_ = (std::filesystem::temp_directory_path() / "rz_disk_component_XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder_.data()), nullptr);
    file_ = folder_ + "/dat_rent.abs";
    SetDiskDatabaseFactory(QuickOpenLockDatabase);
    Configure(database_, kAlias, GetParam());
    database_.CreateDatabase();
    database_.Open();
  }
  void TearDown() override {
    database_.Close();
    RegisterDiskDatabases();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void Configure(TRZDatabase& database, const std::string& alias, bool multi_user) {
    database.SetDatabaseName(alias);
    database.SetDatabaseFileName(file_);
    database.SetMultiUser(multi_user);
    database.SetMaxConnections(5);
  }
  // Closes every dataset and the file, and connects again.
  void Reopen() {
    database_.Close();
    database_.Open();
  }
  static void DefineItems(TRZTable& table, const std::string& name = "ITEMS") {
    table.SetDatabaseName(kAlias);
    table.SetTableName(name);
    table.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
    table.FieldDefs().Add("NAME", plat::TFieldType::ftString, 20);
    table.FieldDefs().Add("PRICE", plat::TFieldType::ftFloat);
    table.IndexDefs().Add("PK_ID", "ID", plat::ixPrimary);
    table.IndexDefs().Add("BY_NAME", "NAME", 0);
  }
  static void AppendItem(TRZTable& table, int32_t id, const std::string& name) {
    table.AppendRecord(
        {plat::VarFromInt(id), plat::VarFromString(name), plat::VarFromFloat(id * 0.5)});
  }
  // "id:name" of every row in the table's current order.
  static std::vector<std::string> Rows(TRZTable& table) {
    std::vector<std::string> rows;
    for (table.First(); !table.Eof(); table.Next()) {
      rows.push_back(table.FieldByName("ID")->AsString() + ":" +
                     table.FieldByName("NAME")->AsString());
    }
    return rows;
  }
  std::vector<std::string> TableNames() {
    std::vector<std::string> names;
    database_.GetTableNames(names);
    return names;
  }

  std::string folder_;
  std::string file_;
  TRZDatabase database_;
};

INSTANTIATE_TEST_SUITE_P(Modes, DiskTableComponentTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MultiUser" : "SingleUser"; });

// A Locate's search and the rows read around the record it finds are one
// span of reads: on a shared file the table is locked once for both (a
// lock taken and let go: two changes of the connection's holds), and the
// lock is let go before the handlers hear of the move.
TEST_P(DiskTableComponentTest, ALocateLocksOnceAndNotWhileItsHandlersRun) {
  TRZTable table;
  DefineItems(table);
  table.CreateTable();
  table.Open();
  for (int32_t id = 1; id <= 40; ++id) AppendItem(table, id, "N" + std::to_string(id));
  auto& file = dynamic_cast<TRZDiskDatabaseData&>(*database_.SessionObject()->DatabaseData());
  const int32_t session_id = database_.SessionObject()->SessionId();
  std::vector<bool> in_span;
  table.AfterScroll = [&](plat::TDataSet*) {
    in_span.push_back(file.InStatementReads(session_id));
  };
  table.First();
  in_span.clear();
  const uint64_t before = file.LockManager()->HoldChanges();
  ASSERT_TRUE(table.Locate("NAME", {plat::VarFromString("n27")}, plat::loCaseInsensitive));
  EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 27);
  EXPECT_EQ(file.LockManager()->HoldChanges() - before, GetParam() ? 2u : 0u);
  EXPECT_EQ(in_span, std::vector<bool>{false});
}

// A partial Locate finds a text that begins with the key; no text of the
// column begins with more characters than the column holds, so a code typed
// longer than the column is not found (and never lands on a code that is
// only its beginning). On the file and in memory, in stored order and in
// the order of an index on the column.
TEST_P(DiskTableComponentTest, APartialLocateWithAKeyWiderThanItsColumnFindsNothing) {
  struct Case {
    const char* value;
    plat::TLocateOptions options;
    int32_t found_id;  // 0: not found
  };
  const Case cases[] = {
      {"S00011", plat::loPartialKey, 0},
      {"s00011", plat::loPartialKey | plat::loCaseInsensitive, 0},
      {"S0001", plat::loPartialKey, 1},
      {"s0001", plat::loPartialKey | plat::loCaseInsensitive, 1},
      {"s0001", plat::loPartialKey, 0},
      {"S0000", plat::loPartialKey, 2},
      {"S0002", plat::loPartialKey, 3},
      {"S001", plat::loPartialKey, 4},
      {"S00011", 0, 0},
  };
  for (const std::string& database : {std::string(kAlias), std::string("MEMORY")}) {
    for (const bool indexed : {false, true}) {
      SCOPED_TRACE(database + (indexed ? " indexed" : ""));
      TRZTable table;
      table.SetDatabaseName(database);
      table.SetTableName("CODES");
      table.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
      table.FieldDefs().Add("CODE", plat::TFieldType::ftString, 5);
      if (indexed) table.IndexDefs().Add("BY_CODE", "CODE", 0);
      table.CreateTable();
      table.Open();
      if (indexed) table.SetIndexName("BY_CODE");
      const char* codes[] = {"S0001", "S0000", "S0002", "S001"};
      for (int32_t id = 1; id <= 4; ++id) {
        table.AppendRecord({plat::VarFromInt(id), plat::VarFromString(codes[id - 1])});
      }
      for (const Case& c : cases) {
        table.Last();
        EXPECT_EQ(table.Locate("CODE", {plat::VarFromString(c.value)}, c.options), c.found_id != 0)
            << c.value;
        EXPECT_EQ(table.FieldByName("ID")->AsInteger(), c.found_id != 0 ? c.found_id : 4)
            << c.value;
      }
      table.Close();
      table.DeleteTable();
    }
  }
}

// Inserts, edits and deletes over several record pages, checked against a
// map after the file was closed and opened again, in both index orders.
TEST_P(DiskTableComponentTest, ChangesSurviveReopenInEveryIndexOrder) {
  TRZTable table;
  DefineItems(table);
  table.CreateTable();
  table.Open();
  std::map<int32_t, std::string> model;
  // One commit for the rows; every edit and delete below commits alone.
  database_.StartTransaction();
  for (int32_t id = 1; id <= 300; ++id) {
    const std::string name = "N" + std::to_string((id * 37) % 301);
    AppendItem(table, id, name);
    model[id] = name;
  }
  database_.Commit(true);
  table.SetIndexName("PK_ID");
  for (int32_t id = 3; id <= 300; id += 3) {
    ASSERT_TRUE(table.FindKey({plat::VarFromInt(id)}));
    if (id % 2 == 0) {
      table.Delete();
      model.erase(id);
    } else {
      table.Edit();
      table.FieldByName("NAME")->SetAsString("E" + std::to_string(id));
      table.Post();
      model[id] = "E" + std::to_string(id);
    }
  }
  Reopen();

  TRZTable reader;
  reader.SetDatabaseName(kAlias);
  reader.SetTableName("ITEMS");
  reader.SetIndexName("PK_ID");
  reader.Open();
  std::vector<std::string> by_id;
  std::multimap<std::string, std::string> by_name_model;
  for (const auto& [id, name] : model) {
    by_id.push_back(std::to_string(id) + ":" + name);
  }
  EXPECT_EQ(Rows(reader), by_id);
  EXPECT_EQ(reader.RecordCount(), static_cast<int32_t>(model.size()));
  EXPECT_FALSE(reader.FindKey({plat::VarFromInt(6)}));
  ASSERT_TRUE(reader.FindKey({plat::VarFromInt(9)}));
  EXPECT_EQ(reader.FieldByName("NAME")->AsString(), "E9");

  reader.SetIndexName("BY_NAME");
  std::vector<std::string> names;
  for (reader.First(); !reader.Eof(); reader.Next()) {
    names.push_back(reader.FieldByName("NAME")->AsString());
  }
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(names.size(), model.size());
  // The columns keep their types, and the primary key still refuses a
  // duplicate after the reopen.
  EXPECT_EQ(reader.FieldByName("ID")->DataType(), plat::TFieldType::ftInteger);
  AppendItem(reader, 1000, "new");
  try {
    AppendItem(reader, 1, "dup");
    ADD_FAILURE() << "duplicate key taken";
  } catch (const ERZEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), -8) << e.Message();
  }
  reader.Cancel();
}

// BLOB values around the boundary between a value kept in a shared page
// and one with pages of its own, plain and compressed, read back after a
// reopen, and replaced by values on the other side of the boundary.
TEST_P(DiskTableComponentTest, BlobsKeepTheirBytesAcrossTheSmallLargeBoundary) {
  AdvancedDefsTable table;
  table.SetDatabaseName(kAlias);
  table.SetTableName("PICTURES");
  const struct {
    const char* name;
    AdvancedFieldType type;
    uint8_t algorithm;
  } fields[] = {{"ID", AdvancedFieldType::kInteger, 0},
                {"PLAIN", AdvancedFieldType::kBlob, 0},
                {"PACKED", AdvancedFieldType::kBlob, 1}};
  for (const auto& f : fields) {
    TRZAdvFieldDef& def = table.AdvFieldDefs().AddFieldDef();
    def.name = f.name;
    def.data_type = f.type;
    def.blob.compression_algorithm = f.algorithm;
    def.blob.compression_mode = f.algorithm == 0 ? 0 : 5;
  }
  table.CreateTable();
  table.Open();

  std::mt19937 random(7);
  auto bytes = [&](size_t size, bool repetitive) {
    std::string value(size, '\0');
    for (size_t i = 0; i < size; ++i) {
      value[i] = repetitive ? static_cast<char>('a' + i % 7) : static_cast<char>(random());
    }
    return value;
  };
  const size_t sizes[] = {0, 1, 4031, 4032, 4033, 10000, 70000};
  std::vector<std::string> values;
  int32_t id = 0;
  for (size_t size : sizes) {
    for (bool repetitive : {false, true}) {
      values.push_back(bytes(size, repetitive));
      table.Append();
      table.FieldByName("ID")->SetAsInteger(id++);
      table.FieldByName("PLAIN")->SetAsString(values.back());
      table.FieldByName("PACKED")->SetAsString(values.back());
      table.Post();
    }
  }
  auto expect_values = [&](TRZTable& reader, const std::vector<std::string>& expected) {
    int32_t row = 0;
    for (reader.First(); !reader.Eof(); reader.Next(), ++row) {
      const std::string& want = expected[reader.FieldByName("ID")->AsInteger()];
      EXPECT_EQ(reader.FieldByName("PLAIN")->AsString(), want) << "row " << row;
      EXPECT_EQ(reader.FieldByName("PACKED")->AsString(), want) << "row " << row;
    }
    EXPECT_EQ(row, static_cast<int32_t>(expected.size()));
  };
  Reopen();
  TRZTable reader;
  reader.SetDatabaseName(kAlias);
  reader.SetTableName("PICTURES");
  reader.Open();
  expect_values(reader, values);

  // Every value crosses to the other side of the boundary.
  for (reader.First(); !reader.Eof(); reader.Next()) {
    const int32_t row = reader.FieldByName("ID")->AsInteger();
    values[row] = bytes(values[row].size() < 4032 ? 10000 : 17, row % 2 == 1);
    reader.Edit();
    reader.FieldByName("PLAIN")->SetAsString(values[row]);
    reader.FieldByName("PACKED")->SetAsString(values[row]);
    reader.Post();
  }
  Reopen();
  reader.Open();
  expect_values(reader, values);
}

TEST_P(DiskTableComponentTest, EmptyRenameAndDeleteKeepTheCatalogRight) {
  TRZTable table;
  DefineItems(table);
  table.CreateTable();
  TRZTable other;
  DefineItems(other, "OTHER");
  other.CreateTable();
  table.Open();
  for (int32_t id = 1; id <= 50; ++id) AppendItem(table, id, "x" + std::to_string(id));
  table.Close();

  table.EmptyTable();
  Reopen();
  table.Open();
  EXPECT_EQ(table.RecordCount(), 0);
  AppendItem(table, 7, "after");
  table.Close();

  table.RenameTable("RENTED");
  EXPECT_EQ(table.TableName(), "RENTED");
  Reopen();
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"RENTED", "OTHER"}));
  table.Open();
  EXPECT_EQ(Rows(table), std::vector<std::string>{"7:after"});
  table.Close();

  table.DeleteTable();
  Reopen();
  EXPECT_EQ(TableNames(), std::vector<std::string>{"OTHER"});
  EXPECT_FALSE(table.Exists());
  other.Open();
  EXPECT_EQ(other.RecordCount(), 0);
}

// The child connects on its own; the parent holds no connection while it
// forks, so the child shares nothing of the parent's open file.
class TwoProcessTest : public DiskTableComponentTest {
 protected:
  // In the child: a connection of its own and ITEMS open on it.
  void OpenAsAnotherProcess(TRZDatabase& database, TRZTable& table, bool exclusive,
                            bool multi_user = true) {
    Configure(database, "ChildShop", multi_user);
    database.Open();
    table.SetDatabaseName("ChildShop");
    table.SetTableName("ITEMS");
    table.SetExclusive(exclusive);
    table.Open();
  }
};
INSTANTIATE_TEST_SUITE_P(MultiUser, TwoProcessTest, ::testing::Values(true));

// A read-only connection sees the commit too, as a read-write one does,
// also of a process that holds the file single-user.
TEST_P(TwoProcessTest, RowOfAnotherProcessIsSeenAfterItsCommit) {
  TRZTable table;
  DefineItems(table);
  table.CreateTable();
  table.Open();
  AppendItem(table, 1, "mine");
  table.Close();
  std::vector<std::string> rows = {"1:mine"};
  struct Case {
    bool read_only;
    bool writer_multi_user;
    const char* name;
  } cases[] = {{false, true, "theirs"}, {true, true, "again"}, {true, false, "single"}};
  int32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    database_.Close();
    ++id;
    plat::GoSignal go;
    plat::ChildProcess child([&](plat::ChildProcess& self) {
      TRZDatabase database;
      TRZTable theirs;
      OpenAsAnotherProcess(database, theirs, false, c.writer_multi_user);
      database.StartTransaction();
      AppendItem(theirs, id, c.name);
      self.SignalReady();
      if (!go.WaitGo()) return 1;
      database.Commit(true);
      self.SignalReady();
      return go.WaitGo() ? 0 : 2;
    });
    ASSERT_TRUE(child.WaitReady());
    database_.SetReadOnly(c.read_only);
    database_.Open();
    table.Open();
    EXPECT_EQ(Rows(table), rows);
    go.Go();
    ASSERT_TRUE(child.WaitReady());
    table.Refresh();
    rows.push_back(std::to_string(id) + ":" + c.name);
    EXPECT_EQ(Rows(table), rows);
    EXPECT_EQ(table.RecordCount(), static_cast<int32_t>(rows.size()));
    go.Go();
    EXPECT_EQ(child.Wait(), 0);
    table.Close();
    database_.Close();
    database_.SetReadOnly(false);
    database_.Open();
  }
}

// An exclusive open refused because another process has the table open,
// and a shared open refused because another process has it exclusively.
// The reader keeps its connection, and with it its cached pages, while
// another process changes a row between its reads: a read by either index
// and a scan of the whole table give the rows as last committed.
TEST_P(TwoProcessTest, CachedPagesNeverHideAnotherProcessCommit) {
  constexpr int32_t kRows = 300;
  constexpr int32_t kRounds = 3;
  TRZTable table;
  DefineItems(table);
  table.CreateTable();
  table.Open();
  database_.StartTransaction();
  for (int32_t id = 1; id <= kRows; ++id) AppendItem(table, id, "N" + std::to_string(id));
  database_.Commit(true);
  table.Close();
  std::map<int32_t, std::string> names;
  for (int32_t id = 1; id <= kRows; ++id)
    names[id] = std::to_string(id) + ":N" + std::to_string(id);
  const auto name_in = [](bool read_only, int32_t round) {
    return std::string(read_only ? "RO" : "RW") + std::to_string(round);
  };
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "read-write");
    database_.Close();
    plat::GoSignal go;
    plat::ChildProcess child([&](plat::ChildProcess& self) {
      TRZDatabase database;
      TRZTable theirs;
      OpenAsAnotherProcess(database, theirs, false);
      theirs.SetIndexName("PK_ID");
      self.SignalReady();
      for (int32_t round = 1; round <= kRounds; ++round) {
        if (!go.WaitGo()) return 1;
        if (!theirs.FindKey({plat::VarFromInt(round * 37)})) return 2;
        theirs.Edit();
        theirs.FieldByName("NAME")->SetAsString(name_in(read_only, round));
        theirs.Post();
        self.SignalReady();
      }
      return 0;
    });
    ASSERT_TRUE(child.WaitReady());
    database_.SetReadOnly(read_only);
    database_.Open();
    table.SetIndexName("PK_ID");
    table.Open();
    for (int32_t round = 1; round <= kRounds; ++round) {
      const int32_t id = round * 37;
      // Twice, so that the second read finds every page cached.
      for (int32_t pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(table.FindKey({plat::VarFromInt(id)}));
        EXPECT_EQ(table.FieldByName("NAME")->AsString(), names[id].substr(names[id].find(':') + 1));
      }
      go.Go();
      ASSERT_TRUE(child.WaitReady());
      names[id] = std::to_string(id) + ":" + name_in(read_only, round);
      ASSERT_TRUE(table.FindKey({plat::VarFromInt(id)}));
      EXPECT_EQ(table.FieldByName("NAME")->AsString(), name_in(read_only, round));
      table.SetIndexName("BY_NAME");
      EXPECT_TRUE(table.FindKey({plat::VarFromString(name_in(read_only, round))}));
      table.SetIndexName("PK_ID");
      std::vector<std::string> expected;
      for (const auto& [key, row] : names) expected.push_back(row);
      EXPECT_EQ(Rows(table), expected);
    }
    EXPECT_EQ(child.Wait(), 0);
    table.Close();
    database_.SetReadOnly(false);
  }
}

TEST_P(TwoProcessTest, OpenLocksOfAnotherProcessAreRespected) {
  TRZTable table;
  DefineItems(table);
  table.CreateTable();
  const struct {
    bool theirs_exclusive;
    bool mine_exclusive;
    int32_t code;
  } cases[] = {{false, true, 20208}, {true, false, 20209}};
  for (const auto& c : cases) {
    database_.Close();
    plat::GoSignal go;
    plat::ChildProcess child([&](plat::ChildProcess& self) {
      TRZDatabase database;
      TRZTable theirs;
      OpenAsAnotherProcess(database, theirs, c.theirs_exclusive);
      self.SignalReady();
      return go.WaitGo() ? 0 : 1;
    });
    ASSERT_TRUE(child.WaitReady());
    database_.Open();
    table.SetExclusive(c.mine_exclusive);
    EXPECT_EQ(NativeErrorOf([&] { table.Open(); }), c.code);
    go.Go();
    EXPECT_EQ(child.Wait(), 0);
    table.Open();
    EXPECT_EQ(table.RecordCount(), 0);
    table.Close();
  }
}

// The catalog kept from an earlier open is checked once the open lock is
// held: an open that waits for another process's exclusive hold finds what
// that process committed meanwhile, here an index.
TEST_P(TwoProcessTest, OpenThatWaitsForAnExclusiveChangeSeesTheNewCatalog) {
  TRZTable table;
  DefineItems(table);
  table.CreateTable();
  table.Open();
  AppendItem(table, 2, "two");
  AppendItem(table, 1, "one");
  table.Close();
  database_.Close();
  SetDiskDatabaseFactory([](const TRZLocalSession& session) {
    TRZDiskDatabaseOptions options;
    options.max_connections = session.MaxConnections();
    options.table_open_retries = {200, 20};
    return std::unique_ptr<TRZDatabaseData>(
        std::make_unique<TRZDiskDatabaseData>(session.DatabaseFileName(), std::move(options)));
  });
  plat::GoSignal go;
  plat::ChildProcess child([&](plat::ChildProcess& self) {
    TRZDatabase database;
    Configure(database, "ChildShop", true);
    database.Open();
    self.SignalReady();
    if (!go.WaitGo()) return 1;
    TRZTable theirs;
    theirs.SetDatabaseName("ChildShop");
    theirs.SetTableName("ITEMS");
    theirs.SetExclusive(true);
    theirs.Open();
    self.SignalReady();
    if (!go.WaitGo()) return 2;
    // Long enough for the other open to be waiting.
    ::usleep(300 * 1000);
    theirs.AddIndex("BY_PRICE", "PRICE", "", "", 0);
    theirs.Close();
    return 0;
  });
  ASSERT_TRUE(child.WaitReady());
  database_.Open();
  table.Open();
  table.Close();
  go.Go();
  ASSERT_TRUE(child.WaitReady());
  go.Go();
  table.SetIndexName("BY_PRICE");
  table.Open();
  EXPECT_EQ(Rows(table), (std::vector<std::string>{"1:one", "2:two"}));
  table.Close();
  EXPECT_EQ(child.Wait(), 0);
}

// Within one process the refusal comes from the table's own cursor list.
TEST_P(DiskTableComponentTest, SecondExclusiveOpenInTheProcessIsRefused) {
  TRZTable first;
  DefineItems(first);
  first.CreateTable();
  first.Open();
  TRZTable second;
  second.SetDatabaseName(kAlias);
  second.SetTableName("ITEMS");
  second.SetExclusive(true);
  EXPECT_EQ(NativeErrorOf([&] { second.Open(); }), 20242);
  first.Close();
  second.Open();
  EXPECT_TRUE(second.Active());
}

}  // namespace
}  // namespace rz
