/*
 * Runs the database object against a real file, with child processes as the competing users. SetUp
 * leaves a closed file holding a page of value 100 and a locks file, and the tests open it through
 * fresh objects, so what they read back has gone through the file. They cover how sessions get
 * their numbers and mode, what a commit, a rollback or a departure leaves behind, and how the
 * object falls back when another process holds the slots.
 */
#include "engine/storage/disk_table/disk_database.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/storage/disk/disk_test_support.h"

namespace rz {
namespace {

// A new database of five slots with one data page and one table's locks
// file, both committed.
class DiskDatabaseTest : public DiskTest {
 protected:
  void SetUp() override {
    DiskTest::SetUp();
    auto creator = NewDatabase();
    creator->CreateDatabase();
    TRZBaseSession session;
    creator->Connect(session);
    TRZDiskPageManager& store = *creator->DiskPageManager();
    page_ = AddFilled(store, 100, kSystemSessionId);
    locks_start_ = TRZTableLocksFile(store).CreateFile(5);
    // The page was added under the system session's number, so only a commit under that number
    // writes it; Disconnect commits nothing.
    creator->CommitSessionPages(kSystemSessionId, false);
    creator->Disconnect(session);
  }

  std::unique_ptr<TRZDiskDatabaseData> NewDatabase() {
    TRZDiskDatabaseOptions options;
    // Several tests wait for a lock that cannot be had, and short retries let them fail quickly.
    options.file_lock_retries = {3, 1};
    options.table_lock_retries = {2, 2};
    return std::make_unique<TRZDiskDatabaseData>(name_, options);
  }
  static std::unique_ptr<TRZBaseSession> Session(bool multi_user) {
    auto session = std::make_unique<TRZBaseSession>();
    session->SetMultiUser(multi_user);
    return session;
  }
  bool LockTable(TRZDiskDatabaseData& database, int32_t slot, uint8_t type) {
    TRZTableLocksFile file(*database.DiskPageManager());
    // The lock manager is called directly with the fixture's locks file, so the tests need no real
    // table.
    file.Open(locks_start_);
    return database.LockManager()->LockTable(slot, type, false, 2, 2, file);
  }

  // A database object of a child process with one session connected.
  TRZDiskDatabaseData& ConnectInChild(bool multi_user) {
    // Members, not locals: the session and its locks must last for as long as the child is held.
    child_database_ = NewDatabase();
    child_session_ = Session(multi_user);
    child_database_->Connect(*child_session_);
    return *child_database_;
  }

  int32_t page_ = -1;
  int32_t locks_start_ = -1;
  // In a child process.
  std::unique_ptr<TRZDiskDatabaseData> child_database_;
  std::unique_ptr<TRZBaseSession> child_session_;
};

TEST_F(DiskDatabaseTest, NewFileHoldsItsCatalogAndSessionsOfOneModeGetSlots) {
  auto database = NewDatabase();
  auto first = Session(true);
  auto second = Session(true);
  auto single = Session(false);
  database->Connect(*first);
  database->Connect(*second);
  EXPECT_EQ(first->SessionId(), 0);
  EXPECT_EQ(second->SessionId(), 1);
  EXPECT_TRUE(first->MultiUser());
  // The first session fixed multi-user mode. The refused one is never registered, so it needs no
  // Disconnect and does not keep the file open below.
  EXPECT_EQ(NativeErrorOf([&] { database->Connect(*single); }), 20235);

  TRZSystemDirectory directory(*database->DiskPageManager());
  directory.Load();
  // The start pages follow from the order in which CreateDatabase makes the files, so a change of
  // that order shows up here.
  EXPECT_EQ(directory.FindStartPage(kActiveSessionsFileKind), 3);
  EXPECT_EQ(directory.FindStartPage(kTableListFileKind), 4);
  EXPECT_EQ(database->SlotCount(), 5);
  // Filled beforehand to show that the call replaces the contents and does not append to them.
  std::vector<std::string> names{"stale"};
  database->GetTableNames(names);
  EXPECT_TRUE(names.empty());

  database->Disconnect(*first);
  database->Disconnect(*second);
  EXPECT_EQ(database->DiskPageManager(), nullptr) << "closed after the last session";
  EXPECT_EQ(NativeErrorOf([&] { database->FindTableInList("x"); }), 20129);
}

TEST_F(DiskDatabaseTest, TableListChangesReachTheFileWithTheSystemCommit) {
  {
    auto database = NewDatabase();
    auto session = Session(false);
    database->Connect(*session);
    database->LockTables();
    database->AddTableToList(7, "member", 10, 11, 12);
    database->AddTableToList(8, "grade", 20, 21, 22);
    // Upper case on purpose: the entry was added as "grade", and names are matched without regard
    // to case.
    database->RenameTableInList("GRADE", "book_type");
    // The commit comes before the unlock, so that a process taking the tables lock next finds the
    // changed list in the file.
    database->CommitSessionPages(kSystemSessionId, true);
    database->UnlockTables();
    database->Disconnect(*session);
  }
  auto database = NewDatabase();
  auto session = Session(false);
  database->Connect(*session);
  std::vector<std::string> names;
  database->GetTableNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"member", "book_type"}));
  EXPECT_EQ(database->FindTableInList("MEMBER").locks_start, 10);
  database->Disconnect(*session);
}

TEST_F(DiskDatabaseTest, ExistingFileKeepsItsOwnPageSizeAndSlots) {
  TRZDiskDatabaseOptions options;
  options.page_size = 8192;
  options.max_connections = 9;
  // Replaces the file made in SetUp. The object opened next carries the default 4096 and 5, so
  // 8192 and 9 can only come from the file.
  TRZDiskDatabaseData(name_, options).CreateDatabase();
  auto database = NewDatabase();
  auto session = Session(false);
  database->Connect(*session);
  EXPECT_EQ(database->PageSize(), 8192);
  EXPECT_EQ(database->SlotCount(), 9);
  EXPECT_EQ(database->PagesPerExtent(), 8);
  database->Disconnect(*session);
}

TEST_F(DiskDatabaseTest, SingleUserSessionsOfOneProcessKeepTheirOwnTransactions) {
  auto database = NewDatabase();
  auto a = Session(false);
  auto b = Session(false);
  database->Connect(*a);
  database->Connect(*b);
  ASSERT_NE(a->SessionId(), b->SessionId());
  TRZDiskPageManager& store = *database->DiskPageManager();
  // Both sessions change the same page under their own numbers. The 1 is committed and the 2
  // dropped, so the second session reads 1 afterwards.
  SetValue(store, page_, 1, a->SessionId());
  SetValue(store, page_, 2, b->SessionId());
  database->CommitSessionPages(a->SessionId(), false);
  database->RollbackSession(b->SessionId());
  EXPECT_EQ(ValueOf(store, page_, b->SessionId()), 1);

  auto third = Session(false);
  database->Disconnect(*a);
  database->Connect(*third);
  // The first two sessions had 0 and 1; with 0 given back, the third gets it while 1 is still in
  // use.
  EXPECT_EQ(third->SessionId(), a->SessionId()) << "the lowest free number";
  database->Disconnect(*b);
  database->Disconnect(*third);
}

TEST_F(DiskDatabaseTest, EverySessionLeavingInATransactionIsRolledBackAndUnlocked) {
  auto database = NewDatabase();
  auto leaving = Session(true);
  auto staying = Session(true);
  database->Connect(*leaving);
  database->Connect(*staying);
  int32_t slot = leaving->SessionId();
  leaving->SetInTransaction(true);
  TRZDiskPageManager& store = *database->DiskPageManager();
  // The session now has both a changed page and a transaction lock, and Disconnect has to clear
  // the two of them.
  SetValue(store, page_, 5, slot);
  ASSERT_TRUE(LockTable(*database, slot, kTransactionLock));
  database->Disconnect(*leaving);
  EXPECT_FALSE(store.HasDirtyPages(slot));
  EXPECT_FALSE(database->LockManager()->HasLocks(slot));
  EXPECT_FALSE(leaving->InTransaction());
  // A write lock needs the table free of other sessions' locks, so getting it shows that the lock
  // is gone from the file and not just from the manager's count.
  EXPECT_TRUE(LockTable(*database, staying->SessionId(), kWriteLock)) << "no lock left behind";

  auto next = Session(true);
  database->Connect(*next);
  EXPECT_EQ(next->SessionId(), slot);
  // The same slot number reads the committed 100, not the 5 its former user left.
  EXPECT_EQ(ValueOf(store, page_, slot), 100);
  database->Disconnect(*next);
  // Now the last session leaves with a change, so the rollback has to happen before the file is
  // closed.
  SetValue(store, page_, 6, staying->SessionId());
  database->Disconnect(*staying);

  // Opens the file anew with an empty cache, so the value comes from disk.
  auto reader = Session(false);
  database->Connect(*reader);
  EXPECT_EQ(ValueOf(*database->DiskPageManager(), page_), 100) << "the last one too";
  database->Disconnect(*reader);
}

TEST_F(DiskDatabaseTest, CommitWithoutItsWriteLocksFailsAndKeepsTheChanges) {
  auto database = NewDatabase();
  auto session = Session(true);
  database->Connect(*session);
  int32_t slot = session->SessionId();
  // The read lock has to belong to another process that stays alive, so that the commit's write
  // lock keeps failing.
  auto reader = HoldingChild([this] {
    ConnectInChild(true);
    return LockTable(*child_database_, child_session_->SessionId(), kReadLock);
  });
  ASSERT_TRUE(LockTable(*database, slot, kTransactionLock));
  SetValue(*database->DiskPageManager(), page_, 7, slot);
  EXPECT_EQ(NativeErrorOf([&] { database->CommitSessionPages(slot, false); }), 20233);
  // The failed commit has dropped nothing, which is what allows the same commit to be repeated
  // below.
  EXPECT_TRUE(database->DiskPageManager()->HasDirtyPages(slot));
  // The killed child never disconnects; its lock ends with the process, and the second commit gets
  // through.
  reader->Kill();
  reader->Wait();
  database->CommitSessionPages(slot, false);
  EXPECT_FALSE(database->LockManager()->HasLocks(slot));
  EXPECT_EQ(ValueOf(*database->DiskPageManager(), page_, slot), 7);
  database->Disconnect(*session);
}

TEST_F(DiskDatabaseTest, SecondSingleUserProcessFallsBackToReadOnly) {
  // The child connects first and claims the slots, and reports whether it did so with write
  // access.
  auto holder = HoldingChild([this] { return !ConnectInChild(false).ReadOnly(); });
  auto database = NewDatabase();
  auto session = Session(false);
  database->Connect(*session);
  EXPECT_TRUE(database->ReadOnly());
  database->Disconnect(*session);
  holder->Kill();
  holder->Wait();
  // The same object again: its close put the read-only flag back to the option, so with the holder
  // gone the claim succeeds and the file is writable.
  database->Connect(*session);
  EXPECT_FALSE(database->ReadOnly());
  database->Disconnect(*session);
}

TEST_F(DiskDatabaseTest, FileThatCannotBeWrittenServesEverySessionSingleUser) {
  // A single-user process keeps other writers out of the file.
  auto holder = HoldingChild([this] {
    ConnectInChild(false);
    return true;
  });
  auto database = NewDatabase();
  auto first = Session(true);
  auto second = Session(true);
  database->Connect(*first);
  // Passes the mode check although the file is now single-user, because the request of the first
  // session is what counts. The two get numbers 0 and 1 instead of slots.
  database->Connect(*second);
  EXPECT_TRUE(database->ReadOnly());
  EXPECT_FALSE(first->MultiUser());
  EXPECT_FALSE(second->MultiUser());
  EXPECT_NE(first->SessionId(), second->SessionId());
  database->Disconnect(*first);
  database->Disconnect(*second);
}

}  // namespace
}  // namespace rz
