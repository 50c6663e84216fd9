/*
 * Tests the connection slots and the table list on a database file that SetUp builds for each
 * test. Other users of the file are played by child processes that hold their locks until killed,
 * which also shows what a process leaves behind when it dies. Expected slot numbers and start
 * pages follow from the order of creation and connection, so a change of order in SetUp changes
 * them.
 */
#include <string>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/storage/disk/active_sessions_file.h"
#include "engine/storage/disk/disk_test_support.h"
#include "engine/storage/disk/system_directory.h"
#include "engine/storage/disk/table_list_file.h"
#include "platform/os/child_process.h"

namespace rz {
namespace {

// A file with the three catalog files, five connection slots.
class CatalogFilesTest : public DiskTest {
 protected:
  void SetUp() override {
    DiskTest::SetUp();
    auto store = Create();
    TRZSystemDirectory directory(*store);
    directory.CreateDirectory();
    directory.AddEntry(kActiveSessionsFileKind, TRZActiveSessionsFile(*store).CreateFile(5));
    directory.AddEntry(kTableListFileKind, TRZTableListFile(*store).CreateFile());
    // Saved after both entries are in, then applied in the system session, so that the stores the
    // tests open find the directory.
    directory.Save();
    store->ApplyChanges(kSystemSessionId);
  }

  // A session-slot file of a store of its own.
  struct Slots {
    std::unique_ptr<TRZDiskPageManager> store;
    // Declared after the store so that it is destroyed before it: the file object keeps a
    // reference to the page manager.
    std::unique_ptr<TRZActiveSessionsFile> file;
  };
  Slots OpenSlots(TRZOpenOptions options) {
    Slots slots{Open(options), nullptr};
    TRZSystemDirectory directory(*slots.store);
    directory.Load();
    slots.file = std::make_unique<TRZActiveSessionsFile>(*slots.store);
    slots.file->Open(directory.FindStartPage(kActiveSessionsFileKind));
    return slots;
  }
  // A child process that connects one multi-user session and holds it.
  std::unique_ptr<plat::ChildProcess> ConnectedChild() {
    return HoldingChild([this] {
      // Kept in the fixture, not in a local: a local would close the store when the lambda
      // returns, and the slot would be free again.
      child_ = OpenSlots({.multi_user = true});
      child_.file->Connect();
      return true;
    });
  }

  Slots child_;  // in a child process
};

TEST_F(CatalogFilesTest, DirectoryPointsAtTheFilesInCreationOrder) {
  auto store = Open();
  TRZSystemDirectory directory(*store);
  directory.Load();
  EXPECT_EQ(directory.FindStartPage(kActiveSessionsFileKind), 3);
  EXPECT_EQ(directory.FindStartPage(kTableListFileKind), 4);
  // Kind 9 was never added, and a missing kind gives -1 rather than an error.
  EXPECT_EQ(directory.FindStartPage(9), -1);
  Slots slots = OpenSlots({});
  EXPECT_EQ(slots.file->SlotCount(), 5);
}

TEST_F(CatalogFilesTest, SlotsGoToTheLowestFreeNumberAcrossProcesses) {
  auto first = ConnectedChild();
  auto second = ConnectedChild();
  Slots slots = OpenSlots({.multi_user = true});
  // The children hold slots 0 and 1, so this process gets 2, 3 and 4; with all five taken, the
  // next call raises.
  EXPECT_EQ(slots.file->Connect(), 2);
  EXPECT_EQ(slots.file->Connect(), 3);
  EXPECT_EQ(slots.file->Connect(), 4);
  EXPECT_EQ(NativeErrorOf([&] { slots.file->Connect(); }), 20094);
  EXPECT_FALSE(slots.file->ClaimAllSlots());

  first->Kill();
  first->Wait();
  // The first child held slot 0, and 1 to 4 are still taken, so 0 is the only number this can
  // return.
  EXPECT_EQ(slots.file->Connect(), 0) << "a dead process frees its slot";
  slots.file->Disconnect(3);
  // The byte was unlocked by the call before, so there is nothing left to free.
  EXPECT_EQ(NativeErrorOf([&] { slots.file->Disconnect(3); }), 20095);
  EXPECT_EQ(slots.file->Connect(), 3);
}

TEST_F(CatalogFilesTest, ConnectThatCannotScanTakesNoSlot) {
  std::unique_ptr<TRZInternalDBDirectAccessFile> scan_lock;
  auto scanner = HoldingChild([&] {
    child_.store = Open({.multi_user = true});
    scan_lock =
        std::make_unique<TRZInternalDBDirectAccessFile>(*child_.store, kActiveSessionsPageType);
    // Page 3 is where the slot file starts. The child locks the whole file but no slot, so Connect
    // fails although all five are free.
    scan_lock->Open(3);
    return scan_lock->LockFile();
  });
  Slots slots = OpenSlots({.multi_user = true});
  EXPECT_EQ(NativeErrorOf([&] { slots.file->Connect(); }), 20094);
  scanner->Kill();
  scanner->Wait();
  // Getting 0 shows that the failed attempt kept no slot.
  EXPECT_EQ(slots.file->Connect(), 0);
}

TEST_F(CatalogFilesTest, SingleUserClaimKeepsOthersOut) {
  auto holder = HoldingChild([this] {
    child_ = OpenSlots({});
    return child_.file->ClaimAllSlots();
  });
  Slots slots = OpenSlots({});
  EXPECT_FALSE(slots.file->ClaimAllSlots());
  holder->Kill();
  holder->Wait();
  Slots again = OpenSlots({});
  EXPECT_TRUE(again.file->ClaimAllSlots());
  again.file->ReleaseAllSlots();
  // Claiming again succeeds only if the release freed every slot byte.
  EXPECT_TRUE(again.file->ClaimAllSlots());
  again.file->ReleaseAllSlots();
}

TEST_F(CatalogFilesTest, TableListFindsNamesIgnoringOnlyAsciiCase) {
  auto store = Open();
  TRZSystemDirectory directory(*store);
  directory.Load();
  int32_t start = directory.FindStartPage(kTableListFileKind);
  {
    TRZTableListFile list(*store);
    list.Open(start);
    // A list that is already open refuses a second Open.
    EXPECT_EQ(NativeErrorOf([&] { list.Open(start); }), 30393);
    list.Load();
    list.AddTable(7, "CUSTOMER", 11, 12, 13);
    list.AddTable(8, "\xE0\xA1", 21, 22, 23);
    // Longer than a stored name can be: it comes back below as 255 characters.
    list.AddTable(9, std::string(300, 'x'), 31, 32, 33);
    list.Save();
    store->ApplyChanges(kSystemSessionId);
  }
  // A fresh object, so the names come from what was saved and not from the first list's memory.
  TRZTableListFile list(*store);
  list.Open(start);
  std::vector<std::string> names;
  list.GetTableNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"CUSTOMER", "\xE0\xA1", std::string(255, 'x')}));
  const TRZTableListEntry& customer = list.FindTable("customer");
  EXPECT_EQ(customer.table_id, 7);
  EXPECT_EQ(customer.locks_start, 11);
  EXPECT_EQ(customer.most_updated_start, 12);
  EXPECT_EQ(customer.metadata_start, 13);
  // 0xE0 and 0xC0 differ by 0x20, just as 'a' and 'A' do, so folding by that bit alone would
  // wrongly match them.
  EXPECT_FALSE(list.TableExists("\xC0\xA1")) << "only a to z match their capitals";
  // Differs from CUSTOMER only in case, so it counts as a duplicate.
  EXPECT_EQ(NativeErrorOf([&] { list.AddTable(1, "Customer", 0, 0, 0); }), 30395);
  EXPECT_EQ(NativeErrorOf([&] { list.FindTable("member"); }), 30396);
  EXPECT_EQ(NativeErrorOf([&] { list.RenameTable("member", "x"); }), 30397);
  EXPECT_EQ(NativeErrorOf([&] { list.DeleteTable("member"); }), 30405);

  list.DeleteTable("Customer");
  list.RenameTable("\xE0\xA1", "grade");
  list.Save();
  store->ApplyChanges(kSystemSessionId);
  list.GetTableNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"grade", std::string(255, 'x')}));
  // The renamed table keeps its id 8 and its place in the list, and is found under the new name in
  // any ASCII case.
  EXPECT_EQ(list.FindTable("GRADE").table_id, 8);
}

}  // namespace
}  // namespace rz
