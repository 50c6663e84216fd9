/*
 * Checks disk tables through real database files: rows and indexes that outlast a reopen,
 * emptying, renaming and deleting, refused exclusive opens, and rows written by a second process.
 * The fixture installs a factory that builds the database object for a session's file, so most
 * steps run through ordinary sessions and cursors. Where another process is needed, a child
 * connects to the same file by itself, works on the table data directly and reports through its
 * exit code, which the parent waits for before it checks anything.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/schema/record_layout.h"
#include "engine/storage/cursor/cursor_test_support.h"
#include "engine/storage/cursor/local_session.h"
#include "engine/storage/disk/disk_database.h"
#include "engine/storage/disk/disk_test_support.h"
#include "engine/storage/disk_table/disk_table_data.h"
#include "engine/storage/memory_test_table.h"
#include "platform/os/child_process.h"
#include "platform/os/file.h"

namespace rz {
namespace {

using testing::AddRowFields;
using testing::Insert;
using testing::ReadA;
using testing::Row;

// Database files of the tests, made on first connect, with lock retries
// of milliseconds.
class DiskTableTest : public DiskTest {
 protected:
  void SetUp() override {
    DiskTest::SetUp();
    // The factory must be set before the first Session() call, because connecting is what builds
    // the database object through it.
    SetDiskDatabaseFactory([](const TRZLocalSession& session) {
      TRZDiskDatabaseOptions options;
      options.file_lock_retries = {3, 1};
      options.table_lock_retries = {2, 2};
      options.table_open_retries = {3, 2};
      options.table_read_retries = {3, 2};
      auto database = std::make_unique<TRZDiskDatabaseData>(session.DatabaseFileName(), options);
      // Only a missing file is created. A later session of the same test finds the file there and
      // opens it with its contents, which the reopen test depends on.
      if (!plat::FileExists(session.DatabaseFileName())) database->CreateDatabase();
      return database;
    });
  }
  std::unique_ptr<TRZLocalSession> Session() { return testing::ConnectedSession(name_); }
  static std::unique_ptr<TRZLocalCursor> Cursor(TRZLocalSession& session,
                                                const std::string& table) {
    auto cursor = std::make_unique<TRZLocalCursor>(session);
    cursor->SetTableName(table);
    return cursor;
  }
  static std::unique_ptr<TRZLocalCursor> CreateRowTable(TRZLocalSession& session,
                                                        const std::string& table,
                                                        const TRZIndexDefs& indexes = {}) {
    auto cursor = Cursor(session, table);
    TRZFieldDefs fields;
    AddRowFields(fields);
    cursor->CreateTable(fields, indexes, {});
    // The cursor comes back open, so a test must close it before an operation that takes the table
    // exclusively.
    cursor->OpenTable();
    return cursor;
  }
  // In a child process: a connection of its own that opens the table
  // (exclusively when asked) and inserts a row with A = a unless a < 0.
  // The native code of what it raised, 0 when nothing did.
  int32_t ChildOpensTable(const std::string& table, bool exclusive, int32_t a) {
    // The child builds its database object itself and not through the factory, so the short
    // retries are set here again; keep them in step with SetUp.
    TRZDiskDatabaseOptions options;
    options.file_lock_retries = {3, 1};
    options.table_lock_retries = {2, 2};
    options.table_open_retries = {3, 2};
    options.table_read_retries = {3, 2};
    TRZDiskDatabaseData database(name_, options);
    TRZBaseSession session;
    // Multi-user mode is set before Connect, as the parent has the same file open at the same
    // time.
    session.SetMultiUser(true);
    database.Connect(session);
    testing::TestCursor cursor(session.SessionId());
    cursor.SetTableName(table);
    cursor.SetExclusive(exclusive);
    TRZTableData& data = database.GetTableData(cursor);
    const int32_t code = NativeErrorOf([&] {
      data.AddCursor(cursor);
      data.GetRecordLayout(cursor);
      std::vector<uint8_t> record(static_cast<size_t>(data.GetMemoryRecordSize()) + 16);
      const TRZFieldDefs& fields = data.FieldManager().FieldDefs();
      // Bits are set for every field but 0, the one field that gets a value below.
      for (int32_t i = 1; i < fields.GetCount(); ++i) SetBufferBit(true, i, record.data());
      SetFieldDataInRecord(0, fields, &a, record.data());
      cursor.SetRecordBuffer(record.data());
      // A refused insert returns false without raising, so it is turned into code 1; otherwise the
      // caller would read 0 as success.
      if (a >= 0 && !data.InsertRecord(cursor)) throw ERZException(1, "insert refused");
      data.RemoveCursor(cursor);
    });
    database.Disconnect(session);
    return code;
  }
  static std::vector<std::string> TableNames(TRZLocalSession& session) {
    std::vector<std::string> names;
    session.FindOrCreateDatabaseData().GetTableNames(names);
    return names;
  }
};

TEST_F(DiskTableTest, RowsAndCatalogSurviveCloseAndReopen) {
  {
    auto session = Session();
    TRZIndexDefs indexes;
    testing::AddIndexDef(indexes, "BY_A", {"A"}, true);
    auto cursor = CreateRowTable(*session, "CUST", indexes);
    for (int32_t a : {3, 1, 2}) ASSERT_EQ(Insert(*cursor, Row{a, "n" + std::to_string(a), 1.5}), 0);
    cursor->CloseTable();
  }
  auto session = Session();
  auto cursor = Cursor(*session, "CUST");
  cursor->OpenTable();
  EXPECT_EQ(cursor->GetRecordCount(), 3);
  // Without an index the rows come in the order they were inserted, 3, 1, 2; through BY_A they
  // come sorted, which shows that the index was stored as well.
  EXPECT_EQ(ReadA(*cursor), (std::vector<int32_t>{3, 1, 2}));
  cursor->SetIndexName("BY_A");
  EXPECT_EQ(ReadA(*cursor), (std::vector<int32_t>{1, 2, 3}));
  cursor->CloseTable();
}

TEST_F(DiskTableTest, EmptyRenameAndDeleteChangeTheCatalog) {
  auto session = Session();
  auto cursor = CreateRowTable(*session, "STOCK");
  for (int32_t a = 0; a < 50; ++a) ASSERT_EQ(Insert(*cursor, Row{a, "x", 0.0}), 0);
  // Emptying and renaming ask for the table exclusively, so the test's own cursor has to be closed
  // before each.
  cursor->CloseTable();
  cursor->EmptyTable();
  cursor->OpenTable();
  EXPECT_EQ(cursor->GetRecordCount(), 0);
  ASSERT_EQ(Insert(*cursor, Row{7, "y", 1.0}), 0);
  cursor->CloseTable();
  cursor->RenameTable("STOCK2");
  EXPECT_EQ(TableNames(*session), std::vector<std::string>{"STOCK2"});
  cursor->OpenTable();
  EXPECT_EQ(ReadA(*cursor), std::vector<int32_t>{7});
  cursor->CloseTable();
  // Taken while STOCK2 still holds its pages. If the drop freed none of them, OTHER would have to
  // grow the file past this count.
  const int32_t pages_before = session->FindOrCreateDatabaseData().PageManager()->GetPageCount();
  cursor->DeleteTable();
  EXPECT_TRUE(TableNames(*session).empty());
  // The freed pages are taken again by the next table.
  auto again = CreateRowTable(*session, "OTHER");
  ASSERT_EQ(Insert(*again, Row{1, "z", 2.0}), 0);
  EXPECT_LE(session->FindOrCreateDatabaseData().PageManager()->GetPageCount(), pages_before);
  again->CloseTable();
}

TEST_F(DiskTableTest, ExclusiveOpensAreRefusedWhileTheTableIsOpen) {
  auto session = Session();
  auto cursor = CreateRowTable(*session, "RENT");
  auto second = Cursor(*session, "RENT");
  second->SetExclusive(true);
  // Within one process the refusal comes from the count of open cursors and has code 20242; the
  // child below is refused by the lock in the file and gets 20208.
  EXPECT_EQ(NativeErrorOf([&] { second->OpenTable(); }), 20242);
  // The child passes -1 so that it only tries to open. Its exit code is 0 just when the refusal
  // had the expected code.
  plat::ChildProcess child(
      [&](plat::ChildProcess&) { return ChildOpensTable("RENT", true, -1) == 20208 ? 0 : 1; });
  EXPECT_EQ(child.Wait(), 0);
  cursor->CloseTable();
}

TEST_F(DiskTableTest, ARowCommittedByAnotherProcessIsSeen) {
  auto session = Session();
  auto cursor = CreateRowTable(*session, "SLIP");
  ASSERT_EQ(Insert(*cursor, Row{1, "a", 1.0}), 0);
  // The child's error code is its exit code here, so 0 means that row 2 was inserted.
  plat::ChildProcess child([&](plat::ChildProcess&) { return ChildOpensTable("SLIP", false, 2); });
  ASSERT_EQ(child.Wait(), 0);
  // The parent's cursor stays open throughout, so the new row must show up without a reopen.
  EXPECT_EQ(cursor->GetRecordCount(), 2);
  EXPECT_EQ(ReadA(*cursor), (std::vector<int32_t>{1, 2}));
  cursor->CloseTable();
}

}  // namespace
}  // namespace rz
