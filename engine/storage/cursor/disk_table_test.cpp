#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/schema/record_layout.h"
#include "engine/storage/cursor/cursor_test_support.h"
#include "engine/storage/cursor/local_session.h"
#include "engine/storage/disk/disk_test_support.h"
#include "engine/storage/disk_table/disk_database.h"
#include "engine/storage/disk_table/disk_table_data.h"
#include "engine/storage/local_blob_stream.h"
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
  static TRZDiskDatabaseOptions QuickOptions() {
    TRZDiskDatabaseOptions options;
    options.file_lock_retries = {3, 1};
    options.table_lock_retries = {2, 2};
    options.table_open_retries = {3, 2};
    options.table_read_retries = {3, 2};
    return options;
  }
  void SetUp() override {
    DiskTest::SetUp();
    SetDiskDatabaseFactory([](const TRZLocalSession& session) {
      auto database =
          std::make_unique<TRZDiskDatabaseData>(session.DatabaseFileName(), QuickOptions());
      if (!plat::FileExists(session.DatabaseFileName())) database->CreateDatabase();
      return database;
    });
  }
  std::unique_ptr<TRZLocalSession> Session() { return testing::ConnectedSession(name_); }
  std::unique_ptr<TRZLocalSession> SingleUserSession() {
    auto session = std::make_unique<TRZLocalSession>();
    session->SetDatabaseName(name_);
    session->SetDatabaseFileName(name_);
    session->SetConnected(true);
    return session;
  }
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
    cursor->OpenTable();
    return cursor;
  }
  // A connection of its own (in a child process) runs the work with a
  // cursor on the table; the native code of what it raised, 0 when nothing
  // did.
  int32_t InOwnConnection(
      const std::string& table, bool exclusive,
      const std::function<void(TRZDiskDatabaseData&, testing::TestCursor&)>& work) {
    TRZDiskDatabaseData database(name_, QuickOptions());
    TRZBaseSession session;
    session.SetMultiUser(true);
    database.Connect(session);
    testing::TestCursor cursor(session.SessionId());
    cursor.SetTableName(table);
    cursor.SetExclusive(exclusive);
    const int32_t code = NativeErrorOf([&] { work(database, cursor); });
    database.Disconnect(session);
    return code;
  }
  // In a child process: the connection opens the table (exclusively when
  // asked) and runs the action on it.
  int32_t InChild(const std::string& table, bool exclusive,
                  const std::function<void(TRZTableData&, testing::TestCursor&)>& action) {
    return InOwnConnection(table, exclusive,
                           [&](TRZDiskDatabaseData& database, testing::TestCursor& cursor) {
                             TRZTableData& data = database.GetTableData(cursor);
                             data.AddCursor(cursor);
                             data.GetRecordLayout(cursor);
                             action(data, cursor);
                             data.RemoveCursor(cursor);
                           });
  }
  // Inserts a row of A = a.
  static void InsertA(TRZTableData& data, testing::TestCursor& cursor, int32_t a) {
    std::vector<uint8_t> record(static_cast<size_t>(data.GetMemoryRecordSize()) + 16);
    const TRZFieldDefs& fields = data.FieldManager().FieldDefs();
    for (int32_t i = 1; i < fields.GetCount(); ++i) SetBufferBit(true, i, record.data());
    SetFieldDataInRecord(0, fields, &a, record.data());
    cursor.SetRecordBuffer(record.data());
    if (!data.InsertRecord(cursor)) throw ERZException(1, "insert refused");
  }
  // In a child process: a row of A = a committed under the write lock, as
  // a well-behaved writer does. 0 when committed, 2 when the lock was
  // refused.
  int InsertInChild(const std::string& table, int32_t a) {
    plat::ChildProcess child([&](plat::ChildProcess&) {
      bool refused = false;
      const int32_t code =
          InChild(table, false, [&](TRZTableData& data, testing::TestCursor& cursor) {
            refused = !data.LockTable(cursor.SessionId(), kWriteLock, 3, 2);
            if (refused) return;
            InsertA(data, cursor, a);
            data.UnlockTable(cursor.SessionId(), kWriteLock);
          });
      return code != 0 ? 1 : refused ? 2 : 0;
    });
    return child.Wait();
  }
  // In a child process: the table dropped and made again with one row of
  // A = a. 0 when done.
  int RecreateInChild(const std::string& table, int32_t a) {
    plat::ChildProcess child([&](plat::ChildProcess&) {
      const int32_t code = InOwnConnection(
          table, false, [&](TRZDiskDatabaseData& database, testing::TestCursor& cursor) {
            database.GetTableData(cursor).DeleteTable(&cursor, false);
            TRZFieldDefs fields;
            AddRowFields(fields);
            TRZTableData& data = database.GetTableData(cursor);
            data.CreateTable(cursor, fields, {}, {});
            data.AddCursor(cursor);
            data.GetRecordLayout(cursor);
            InsertA(data, cursor, a);
            data.RemoveCursor(cursor);
          });
      return code == 0 ? 0 : 1;
    });
    return child.Wait();
  }
  static void Hold(TRZLocalCursor& cursor) { ASSERT_TRUE(cursor.LockTable(kTableReadLock, 2, 2)); }
  static void Release(TRZLocalCursor& cursor) {
    ASSERT_TRUE(cursor.UnlockTable(kTableReadLock, true));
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
  EXPECT_EQ(ReadA(*cursor), (std::vector<int32_t>{3, 1, 2}));
  cursor->SetIndexName("BY_A");
  EXPECT_EQ(ReadA(*cursor), (std::vector<int32_t>{1, 2, 3}));
  cursor->CloseTable();
}

TEST_F(DiskTableTest, EditsAndDeletesKeepRecordsAndIndexesInStep) {
  TRZIndexDefs indexes;
  testing::AddIndexDef(indexes, "BY_A", {"A"});
  {
    auto session = Session();
    auto cursor = CreateRowTable(*session, "SHELF", indexes);
    for (int32_t a = 1; a <= 5; ++a) ASSERT_EQ(Insert(*cursor, Row{a, "b", 0.0}), 0);
    cursor->SetIndexName("BY_A");
    cursor->First();
    ASSERT_EQ(cursor->GetRecord(kRequestNext), kRecordDelivered);  // A = 1
    cursor->Edit();
    testing::SetRow(*cursor, Row{9, "b", 0.0});
    cursor->Post(false);
    ASSERT_EQ(cursor->ResultCode(), 0);
    cursor->First();
    ASSERT_EQ(cursor->GetRecord(kRequestNext), kRecordDelivered);  // A = 2
    cursor->Delete();
    ASSERT_EQ(cursor->ResultCode(), 0);
    cursor->CloseTable();
  }
  auto session = Session();
  auto cursor = Cursor(*session, "SHELF");
  cursor->OpenTable();
  cursor->SetIndexName("BY_A");
  EXPECT_EQ(ReadA(*cursor), (std::vector<int32_t>{3, 4, 5, 9}));
  EXPECT_EQ(ReadA(*cursor, false), (std::vector<int32_t>{9, 5, 4, 3}));
  cursor->CloseTable();
}

// A lookup along an index reads the record pages its entries point to
// together: a member's lines, one on each of two of every three pages of
// the table, cost a read per run of adjacent pages, not one per page (the
// system's count of this process's reads), in a connection whose cache is
// empty.
TEST_F(DiskTableTest, ALookupAlongAnIndexReadsItsScatteredRecordPagesTogether) {
  constexpr int32_t kGroups = 15;
  {
    auto session = Session();
    auto cursor = CreateRowTable(*session, "LINES");
    const int32_t per_page =
        static_cast<TRZDiskTableData*>(cursor->TableData())->DiskRecords()->RecordsPerPage();
    session->StartTransaction();
    for (int32_t a = 0; a < 3 * kGroups * per_page; ++a) {
      const bool members = a % per_page == 0 && a / per_page % 3 != 2;
      ASSERT_EQ(Insert(*cursor, Row{a, members ? "M" : "other", 0.0}), 0);
    }
    session->Commit(true);
    // Made after the rows, so that its pages lie after theirs.
    TRZIndexDefs indexes;
    testing::AddIndexDef(indexes, "BY_NAME", {"NAME"});
    cursor->AddIndex(indexes.GetIndexDef(0));
    cursor->CloseTable();
  }
  auto session = Session();
  auto cursor = Cursor(*session, "LINES");
  cursor->OpenTable();
  cursor->SetFilter("NAME = 'M'", false, false);
  int64_t found = 0;
  const int64_t reads = ReadCallsOf([&] { found = cursor->GetRecordCount(); });
  EXPECT_EQ(found, 2 * kGroups);
  // A read per page would be 2 * kGroups, and a look at the journal each.
  EXPECT_LT(reads, 2 * kGroups);
  EXPECT_EQ(ReadA(*cursor).size(), size_t{2 * kGroups});
  cursor->CloseTable();
}

TEST_F(DiskTableTest, EmptyRenameAndDeleteChangeTheCatalog) {
  auto session = Session();
  auto cursor = CreateRowTable(*session, "STOCK");
  for (int32_t a = 0; a < 50; ++a) ASSERT_EQ(Insert(*cursor, Row{a, "x", 0.0}), 0);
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
  EXPECT_EQ(NativeErrorOf([&] { second->OpenTable(); }), 20242);
  plat::ChildProcess child([&](plat::ChildProcess&) {
    return InChild("RENT", true, [](TRZTableData&, testing::TestCursor&) {}) == 20208 ? 0 : 1;
  });
  EXPECT_EQ(child.Wait(), 0);
  cursor->CloseTable();
}

TEST_F(DiskTableTest, ARowCommittedByAnotherProcessIsSeen) {
  auto session = Session();
  auto cursor = CreateRowTable(*session, "SLIP");
  ASSERT_EQ(Insert(*cursor, Row{1, "a", 1.0}), 0);
  plat::ChildProcess child([&](plat::ChildProcess&) {
    return InChild("SLIP", false, [](TRZTableData& data, testing::TestCursor& cursor) {
      InsertA(data, cursor, 2);
    });
  });
  ASSERT_EQ(child.Wait(), 0);
  EXPECT_EQ(cursor->GetRecordCount(), 2);
  EXPECT_EQ(ReadA(*cursor), (std::vector<int32_t>{1, 2}));
  // A writer counts from the file's counters, not from its own old ones.
  ASSERT_EQ(Insert(*cursor, Row{3, "c", 3.0}), 0);
  cursor->CloseTable();
  cursor->OpenTable();
  EXPECT_EQ(cursor->GetRecordCount(), 3);
  EXPECT_EQ(ReadA(*cursor), (std::vector<int32_t>{1, 2, 3}));
  cursor->CloseTable();
}

TEST_F(DiskTableTest, ATableOpenInAnotherProcessKeepsItsName) {
  auto session = Session();
  CreateRowTable(*session, "BILL")->CloseTable();
  plat::ChildProcess child([&](plat::ChildProcess& self) {
    return InChild("BILL", false, [&](TRZTableData&, testing::TestCursor&) {
      self.SignalReady();
      ::pause();
    });
  });
  ASSERT_TRUE(child.WaitReady());
  auto cursor = Cursor(*session, "BILL");
  EXPECT_EQ(NativeErrorOf([&] { cursor->RenameTable("BILL2"); }), 20208);
  EXPECT_EQ(NativeErrorOf([&] { cursor->DeleteTable(); }), 20208);
  EXPECT_EQ(TableNames(*session), std::vector<std::string>{"BILL"});
  child.Kill();
  child.Wait();
  // Nothing of the refused drop is left to a later commit.
  EXPECT_FALSE(session->FindOrCreateDatabaseData().PageManager()->HasDirtyPages(kSystemSessionId));
  EXPECT_EQ(NativeErrorOf([&] { Cursor(*session, "EMPTY")->CreateTable({}, {}, {}); }), 20128);
  EXPECT_EQ(TableNames(*session), std::vector<std::string>{"BILL"});
}

// Reads under a held read lock trust what they read once (page versions,
// counters) for as long as the hold lasts, and no longer: a table whose
// hold ends and is taken anew, also while another table stays held, shows
// what another process committed meanwhile.
TEST_F(DiskTableTest, AHoldKeepsWritersOutAndATableHeldAnewShowsTheirCommits) {
  auto session = Session();
  auto rent = CreateRowTable(*session, "RENT");
  auto card = CreateRowTable(*session, "CARD");
  ASSERT_EQ(Insert(*rent, Row{1, "a", 1.0}), 0);
  ASSERT_EQ(Insert(*card, Row{1, "a", 1.0}), 0);
  Hold(*rent);
  Hold(*card);
  EXPECT_EQ(ReadA(*rent), std::vector<int32_t>{1});
  EXPECT_EQ(ReadA(*card), std::vector<int32_t>{1});
  EXPECT_EQ(InsertInChild("CARD", 2), 2) << "the hold keeps the writer out";
  Release(*card);
  ASSERT_EQ(InsertInChild("CARD", 2), 0);
  Hold(*card);
  EXPECT_EQ(card->GetRecordCount(), 2) << "held anew while RENT stays held";
  EXPECT_EQ(ReadA(*card), (std::vector<int32_t>{1, 2}));
  Release(*rent);
  ASSERT_EQ(InsertInChild("RENT", 3), 0);
  EXPECT_EQ(ReadA(*rent), (std::vector<int32_t>{1, 3})) << "read under a lock of its own";
  Hold(*rent);
  EXPECT_EQ(ReadA(*rent), (std::vector<int32_t>{1, 3}));
  Release(*rent);
  Release(*card);
  rent->CloseTable();
  card->CloseTable();
}

// Within a span of reads (a statement's, or a dataset's walk over its
// records) the first read's lock is kept to the span's end: a writer in
// another process waits for the span, not for each record, and writes once
// it is over; the next span reads what it committed.
TEST_F(DiskTableTest, ASpanOfReadsKeepsItsReadLockToItsEnd) {
  auto session = Session();
  auto cursor = CreateRowTable(*session, "SLIP");
  ASSERT_EQ(Insert(*cursor, Row{1, "a", 1.0}), 0);
  TRZDatabaseData& database = session->FindOrCreateDatabaseData();
  database.BeginStatementReads(cursor->SessionId());
  EXPECT_EQ(ReadA(*cursor), std::vector<int32_t>{1});
  EXPECT_EQ(InsertInChild("SLIP", 2), 2) << "the span keeps the writer out";
  database.EndStatementReads(cursor->SessionId());
  ASSERT_EQ(InsertInChild("SLIP", 2), 0);
  database.BeginStatementReads(cursor->SessionId());
  EXPECT_EQ(ReadA(*cursor), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(cursor->GetRecordCount(), 2);
  database.EndStatementReads(cursor->SessionId());
  cursor->CloseTable();
}

// A record's number along an index, and the record at a number, within a
// span of reads are counted under the span's read lock: they wait for no
// other process's hold of the file's header lock, as a commit of another
// table holds it.
TEST_F(DiskTableTest, ARecordsNumberInASpanWaitsForNoHeaderLock) {
  constexpr int32_t kRows = 1500;  // several leaves of the index
  TRZIndexDefs indexes;
  testing::AddIndexDef(indexes, "BY_A", {"A"});
  auto session = Session();
  auto cursor = CreateRowTable(*session, "RANKS", indexes);
  for (int32_t a = 1; a <= kRows; ++a) ASSERT_EQ(Insert(*cursor, Row{a, "r", 0.0}), 0);
  cursor->SetIndexName("BY_A");
  TRZDatabaseData& database = session->FindOrCreateDatabaseData();
  database.BeginStatementReads(cursor->SessionId());
  cursor->Last();
  ASSERT_EQ(cursor->GetRecord(kRequestPrior), kRecordDelivered);
  plat::ChildProcess child([&](plat::ChildProcess& self) {
    return InOwnConnection("RANKS", false, [&](TRZDiskDatabaseData& other, testing::TestCursor&) {
      if (!other.DiskPageManager()->LockDatabase()) throw ERZException(1, "no header lock");
      self.SignalReady();
      ::pause();
    });
  });
  ASSERT_TRUE(child.WaitReady());
  EXPECT_EQ(cursor->GetRecNo(), kRows);
  cursor->SetRecNo(kRows / 2);
  EXPECT_EQ(cursor->GetRecNo(), kRows / 2);
  database.EndStatementReads(cursor->SessionId());
  child.Kill();
  child.Wait();
  cursor->CloseTable();
}

// The counters in memory are shared by the sessions of the process; under
// a hold each session still counts its own changes and rollbacks, and not
// another session's uncommitted ones.
TEST_F(DiskTableTest, UnderAHoldEachSessionCountsItsOwnChangesOnly) {
  auto session = Session();
  auto cursor = CreateRowTable(*session, "SLIP");
  ASSERT_EQ(Insert(*cursor, Row{1, "a", 1.0}), 0);
  Hold(*cursor);
  EXPECT_EQ(cursor->GetRecordCount(), 1);
  ASSERT_EQ(Insert(*cursor, Row{2, "b", 2.0}), 0);
  EXPECT_EQ(cursor->GetRecordCount(), 2) << "its own committed insert";
  session->StartTransaction();
  ASSERT_EQ(Insert(*cursor, Row{3, "c", 3.0}), 0);
  EXPECT_EQ(cursor->GetRecordCount(), 3) << "its own uncommitted insert";
  session->Rollback();
  EXPECT_EQ(cursor->GetRecordCount(), 2) << "after its rollback";
  EXPECT_EQ(ReadA(*cursor), (std::vector<int32_t>{1, 2}));

  auto other_session = Session();
  auto other = Cursor(*other_session, "SLIP");
  other->OpenTable();
  other_session->StartTransaction();
  ASSERT_EQ(Insert(*other, Row{9, "z", 9.0}), 0);
  EXPECT_EQ(cursor->GetRecordCount(), 2) << "not the other session's uncommitted row";
  EXPECT_EQ(ReadA(*cursor), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(other->GetRecordCount(), 3);
  EXPECT_EQ(cursor->GetRecordCount(), 2);
  other_session->Rollback();
  other->CloseTable();
  Release(*cursor);
  EXPECT_EQ(cursor->GetRecordCount(), 2);
  cursor->CloseTable();
}

// A read that cannot get its read lock must not look like a table
// without rows.
TEST_F(DiskTableTest, AReadRefusedItsLockRaisesTableIsLocked) {
  auto session = Session();
  auto cursor = CreateRowTable(*session, "CARD");
  ASSERT_EQ(Insert(*cursor, Row{1, "a", 1.0}), 0);
  plat::ChildProcess child([&](plat::ChildProcess& self) {
    return InChild("CARD", false, [&](TRZTableData& data, testing::TestCursor& cursor) {
      if (!data.LockTable(cursor.SessionId(), 4, 3, 2)) throw ERZException(1, "no write lock");
      self.SignalReady();
      ::pause();
    });
  });
  ASSERT_TRUE(child.WaitReady());
  cursor->First();
  EXPECT_EQ(NativeErrorOf([&] { cursor->GetRecord(kRequestNext); }), 20212);
  EXPECT_EQ(NativeErrorOf([&] { cursor->GetRecordCount(); }), 20218);
  child.Kill();
  child.Wait();
  cursor->CloseTable();
}

TEST_F(DiskTableTest, BlobValuesOfEverySizeRoundTripThroughTheFile) {
  TRZFieldDefs fields;
  testing::AddField(fields, "A", AdvancedFieldType::kInteger);
  TRZFieldDef& data = testing::AddField(fields, "DATA", AdvancedFieldType::kBlob);
  data.Blob().compression_algorithm = 1;
  data.Blob().block_size = 1000;
  std::vector<std::string> values{"", "short", std::string(4031, 'x')};
  std::string noise;
  for (int i = 0; i < 20000; ++i) noise.push_back(static_cast<char>((i * 7919) % 251));
  values.push_back(noise);
  {
    auto session = Session();
    auto cursor = Cursor(*session, "COVER");
    cursor->CreateTable(fields, {}, {});
    cursor->OpenTable();
    for (size_t i = 0; i < values.size(); ++i) {
      cursor->InitRecordBuffer(cursor->RecordBuffer(), true);
      TRZVariant a;
      a.SetAsInteger(static_cast<int32_t>(i));
      cursor->SetFieldValue(a, 0, nullptr, false);
      TRZLocalBLOBStream* stream = cursor->OpenBlob(true, false, kBlobWrite, 1);
      if (!values[i].empty()) {
        stream->Write(values[i].data(), static_cast<int32_t>(values[i].size()));
      }
      cursor->CloseBlob(1);
      cursor->Post(true);
      ASSERT_EQ(cursor->ResultCode(), 0);
    }
    cursor->CloseTable();
  }
  auto session = Session();
  auto cursor = Cursor(*session, "COVER");
  cursor->OpenTable();
  cursor->First();
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(cursor->GetRecord(kRequestNext), kRecordDelivered);
    if (values[i].empty()) {
      EXPECT_TRUE(TestBufferBit(1, cursor->RecordBuffer())) << "an empty value is NULL";
      continue;
    }
    TRZLocalBLOBStream* stream = cursor->OpenBlob(false, false, kBlobRead, 1);
    std::string text(static_cast<size_t>(stream->GetSize()), '\0');
    stream->Read(text.data(), static_cast<int32_t>(text.size()));
    cursor->CloseBlob(1);
    EXPECT_EQ(text, values[i]) << i;
  }
  cursor->CloseTable();
}

// An update refused at a stale address has stored a new BLOB value first;
// its pages must not wait in the session for the next commit.
TEST_F(DiskTableTest, ARefusedUpdateLeavesNoPagesPending) {
  TRZFieldDefs fields;
  testing::AddField(fields, "A", AdvancedFieldType::kInteger);
  testing::AddField(fields, "DATA", AdvancedFieldType::kBlob).Blob().block_size = 1000;
  auto session = Session();
  auto cursor = Cursor(*session, "NOTE");
  cursor->CreateTable(fields, {}, {});
  cursor->OpenTable();
  cursor->InitRecordBuffer(cursor->RecordBuffer(), true);
  TRZVariant a;
  a.SetAsInteger(1);
  cursor->SetFieldValue(a, 0, nullptr, false);
  cursor->Post(true);
  ASSERT_EQ(cursor->ResultCode(), 0);
  const TRZRecordAddress stored = cursor->CurrentAddress();
  TRZTableData& table = session->FindOrCreateDatabaseData().GetTableData(*cursor);

  testing::TestCursor writer(session->SessionId());
  writer.SetTableName("NOTE");
  table.AddCursor(writer);
  table.GetRecordLayout(writer);
  std::vector<uint8_t> record(static_cast<size_t>(table.GetMemoryRecordSize()) + 16);
  writer.SetRecordBuffer(record.data());
  writer.SetOldRecordBuffer(record.data());
  auto stream = table.OpenBlobStream(session->SessionId(), record.data(), true, kBlobWrite, 1);
  const std::string value(9000, 'v');
  stream->Write(value.data(), static_cast<int32_t>(value.size()));
  table.WriteBlob(record.data(), 1, *stream);
  writer.SetCurrentAddress({stored.page_no, static_cast<uint16_t>(stored.slot + 1)});
  EXPECT_FALSE(table.UpdateRecord(writer));
  EXPECT_FALSE(table.PageStore()->HasDirtyPages(session->SessionId()));
  table.ReleaseRecordBuffer(record.data());
  table.RemoveCursor(writer);
  EXPECT_EQ(cursor->GetRecordCount(), 1);
  cursor->CloseTable();
}

// A drop that fails part-way (here on a damaged BLOB value) must leave
// the table whole, not half freed and committed by the next change.
TEST_F(DiskTableTest, ADropCutShortLeavesTheTableWhole) {
  TRZFieldDefs fields;
  testing::AddField(fields, "A", AdvancedFieldType::kInteger);
  testing::AddField(fields, "DATA", AdvancedFieldType::kBlob).Blob().block_size = 1000;
  auto session = Session();
  auto cursor = Cursor(*session, "MEMO");
  cursor->CreateTable(fields, {}, {});
  cursor->OpenTable();
  cursor->InitRecordBuffer(cursor->RecordBuffer(), true);
  TRZLocalBLOBStream* stream = cursor->OpenBlob(true, false, kBlobWrite, 1);
  std::string noise;
  for (int i = 0; i < 9000; ++i) noise.push_back(static_cast<char>((i * 7919) % 251));
  stream->Write(noise.data(), static_cast<int32_t>(noise.size()));
  cursor->CloseBlob(1);
  cursor->Post(true);
  ASSERT_EQ(cursor->ResultCode(), 0);
  TRZDatabaseData& database = session->FindOrCreateDatabaseData();
  const int32_t offset =
      database.GetTableData(*cursor).FieldManager().FieldDefs().GetFieldDef(1).MemoryOffset();
  const auto blob_page = static_cast<int32_t>(LoadLE32(cursor->RecordBuffer() + offset));
  cursor->CloseTable();
  {
    TRZPageManager& store = *database.PageManager();
    TRZPage* page = store.GetPage(session->SessionId(), blob_page, kAnyPageType);
    StoreLE32(page->GetData() + 28, 100000);  // a page list longer than the file
    page->SetDirty(true);
    store.PutPage(page);
    store.ApplyChanges(session->SessionId());
  }
  EXPECT_EQ(NativeErrorOf([&] { cursor->DeleteTable(); }), 20162);
  EXPECT_EQ(TableNames(*session), std::vector<std::string>{"MEMO"});
  EXPECT_FALSE(database.PageManager()->HasDirtyPages(kSystemSessionId));
  cursor->OpenTable();
  EXPECT_EQ(cursor->GetRecordCount(), 1);
  cursor->CloseTable();
}

// Inside a transaction a value is read as its own session wrote it, before
// the commit; a rollback takes it away again.
TEST_F(DiskTableTest, AnUncommittedBlobIsReadByItsOwnSession) {
  TRZFieldDefs fields;
  testing::AddField(fields, "A", AdvancedFieldType::kInteger);
  testing::AddField(fields, "DATA", AdvancedFieldType::kBlob).Blob().block_size = 1000;
  auto session = Session();
  auto cursor = Cursor(*session, "DRAFT");
  cursor->CreateTable(fields, {}, {});
  cursor->OpenTable();
  session->StartTransaction();
  cursor->InitRecordBuffer(cursor->RecordBuffer(), true);
  const std::string value(6000, 'q');
  TRZLocalBLOBStream* stream = cursor->OpenBlob(true, false, kBlobWrite, 1);
  stream->Write(value.data(), static_cast<int32_t>(value.size()));
  cursor->CloseBlob(1);
  cursor->Post(true);
  ASSERT_EQ(cursor->ResultCode(), 0);
  cursor->First();
  ASSERT_EQ(cursor->GetRecord(kRequestNext), kRecordDelivered);
  stream = cursor->OpenBlob(false, false, kBlobRead, 1);
  std::string text(static_cast<size_t>(stream->GetSize()), '\0');
  stream->Read(text.data(), static_cast<int32_t>(text.size()));
  cursor->CloseBlob(1);
  EXPECT_EQ(text, value);
  session->Rollback();
  EXPECT_EQ(cursor->GetRecordCount(), 0);
  cursor->CloseTable();
  // A closed table has nothing to reload after a rollback.
  session->StartTransaction();
  EXPECT_EQ(NativeErrorOf([&] { session->Rollback(); }), 0);
}

// A multi-user table keeps its catalog after the last cursor while no
// process commits; another process's row, drop and new table are seen at
// the next open, also where the new table lies on pages the old one freed
// and versions of pages read under a hold of this session outlived it.
TEST_F(DiskTableTest, AReopenedTableShowsWhatOtherProcessesCommitted) {
  auto session = Session();
  auto cursor = CreateRowTable(*session, "SHELF");
  ASSERT_EQ(Insert(*cursor, Row{1, "a", 0.0}), 0);
  cursor->CloseTable();
  cursor->OpenTable();
  EXPECT_EQ(ReadA(*cursor), std::vector<int32_t>{1});
  cursor->CloseTable();
  ASSERT_EQ(InsertInChild("SHELF", 2), 0);
  cursor->OpenTable();
  EXPECT_EQ(cursor->GetRecordCount(), 2);
  Hold(*cursor);
  EXPECT_EQ(ReadA(*cursor), (std::vector<int32_t>{1, 2}));
  Release(*cursor);
  cursor->CloseTable();
  ASSERT_EQ(RecreateInChild("SHELF", 7), 0);
  cursor->OpenTable();
  EXPECT_EQ(cursor->GetRecordCount(), 1);
  EXPECT_EQ(ReadA(*cursor), std::vector<int32_t>{7});
  cursor->CloseTable();
}

// A single-user table keeps its catalog after the last cursor: what the
// next open sees must be what reading the file again would give.
TEST_F(DiskTableTest, AReopenedTableShowsWhatTheFileHolds) {
  auto session = SingleUserSession();
  auto other = SingleUserSession();
  auto cursor = CreateRowTable(*session, "LEDGER");
  ASSERT_EQ(Insert(*cursor, Row{1, "c", 0.0}), 0);
  cursor->CloseTable();

  // Another session's uncommitted row stays its own.
  session->StartTransaction();
  cursor->OpenTable();
  ASSERT_EQ(Insert(*cursor, Row{2, "b", 0.0}), 0);
  cursor->CloseTable();
  auto theirs = Cursor(*other, "LEDGER");
  theirs->OpenTable();
  EXPECT_EQ(theirs->GetRecordCount(), 1);
  theirs->CloseTable();
  cursor->OpenTable();
  EXPECT_EQ(cursor->GetRecordCount(), 2);
  cursor->CloseTable();

  // A rollback after the last cursor went takes the row away again.
  session->Rollback();
  cursor->OpenTable();
  EXPECT_EQ(cursor->GetRecordCount(), 1);
  ASSERT_EQ(Insert(*cursor, Row{3, "a", 0.0}), 0);
  cursor->CloseTable();

  // An index added between opens is there at the next one.
  TRZIndexDefs by_name;
  testing::AddIndexDef(by_name, "BY_NAME", {"NAME"});
  cursor->OpenTable();
  cursor->AddIndex(by_name.GetIndexDef(0));
  cursor->CloseTable();
  theirs->OpenTable();
  theirs->SetIndexName("BY_NAME");
  EXPECT_EQ(ReadA(*theirs), (std::vector<int32_t>{3, 1}));
  theirs->CloseTable();
}

// A rollback whose write fails (here freeing the page its transaction
// added) still takes the transaction's rows out of the counters: the next
// commit counts exactly the rows, in this process, at the next open and in
// another process.
TEST_F(DiskTableTest, ARollbackWhoseWriteFailsLeavesTheCountAsTheRows) {
  for (const bool multi_user : {false, true}) {
    SCOPED_TRACE(multi_user ? "multi-user" : "single-user");
    const std::string table = multi_user ? "MSTOCK" : "SSTOCK";
    {
      auto session = multi_user ? Session() : SingleUserSession();
      auto cursor = CreateRowTable(*session, table);
      session->StartTransaction();
      ASSERT_EQ(Insert(*cursor, Row{1, "t", 1.0}), 0);  // on a page of its own
      auto& file = dynamic_cast<TRZDiskDatabaseData&>(session->FindOrCreateDatabaseData())
                       .DiskPageManager()
                       ->File();
      file.FailWritesAfter(0);
      const int32_t code = NativeErrorOf([&] { session->Rollback(); });
      file.FailWritesAfter(-1);
      EXPECT_NE(code, 0);
      EXPECT_FALSE(session->InTransaction());
      ASSERT_EQ(Insert(*cursor, Row{2, "c", 2.0}), 0);
      EXPECT_EQ(cursor->GetRecordCount(), 1);
      EXPECT_EQ(ReadA(*cursor), std::vector<int32_t>{2});
      cursor->CloseTable();
    }
    auto session = multi_user ? Session() : SingleUserSession();
    auto cursor = Cursor(*session, table);
    cursor->OpenTable();
    EXPECT_EQ(cursor->GetRecordCount(), 1);
    cursor->CloseTable();
    session.reset();
    plat::ChildProcess child([&](plat::ChildProcess&) {
      int64_t count = -1;
      InChild(table, false, [&](TRZTableData& data, testing::TestCursor& reader) {
        count = data.GetPhysicalRecordCount(reader);
      });
      return count == 1 ? 0 : 1;
    });
    EXPECT_EQ(child.Wait(), 0) << "the count another process reads";
  }
}

// Inside a statement or transaction the counters wait in memory and are
// written once: what a commit makes durable counts every row it holds, in
// whichever table's commit it comes, and a rollback takes them back with
// the rows.
TEST_F(DiskTableTest, CountersWrittenOnceAreCommittedAndRolledBackWithTheRows) {
  for (const bool multi_user : {false, true}) {
    SCOPED_TRACE(multi_user ? "multi-user" : "single-user");
    const std::string first = multi_user ? "M1" : "S1";
    const std::string second = multi_user ? "M2" : "S2";
    {
      auto session = multi_user ? Session() : SingleUserSession();
      auto one = CreateRowTable(*session, first);
      auto two = CreateRowTable(*session, second);
      one->BeginStatement();
      for (int32_t a : {1, 2, 3}) ASSERT_EQ(Insert(*one, Row{a, "s", 1.0}), 0);
      one->CommitStatement();
      one->BeginStatement();
      for (int32_t a : {8, 9}) ASSERT_EQ(Insert(*one, Row{a, "r", 1.0}), 0);
      one->RollbackStatement();
      EXPECT_EQ(one->GetRecordCount(), 3);

      session->StartTransaction();
      ASSERT_EQ(Insert(*one, Row{4, "t", 1.0}), 0);
      for (int32_t a : {5, 6}) ASSERT_EQ(Insert(*two, Row{a, "t", 1.0}), 0);
      auto late = multi_user ? Session() : SingleUserSession();  // a second session
      session->Commit(false);
      session->StartTransaction();
      ASSERT_EQ(Insert(*one, Row{7, "r", 1.0}), 0);
      session->Rollback();
      EXPECT_EQ(one->GetRecordCount(), 4);
      one->CloseTable();
      two->CloseTable();
    }
    auto session = multi_user ? Session() : SingleUserSession();
    auto one = Cursor(*session, first);
    auto two = Cursor(*session, second);
    one->OpenTable();
    two->OpenTable();
    EXPECT_EQ(one->GetRecordCount(), 4);
    EXPECT_EQ(ReadA(*one), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(two->GetRecordCount(), 2);
    one->CloseTable();
    two->CloseTable();
  }
}

}  // namespace
}  // namespace rz
