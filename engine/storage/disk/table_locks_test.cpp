#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/base/test_helpers.h"
#include "engine/storage/disk/disk_test_support.h"
#include "engine/storage/disk/table_lock_manager.h"
#include "platform/os/child_process.h"

namespace rz {
namespace {

constexpr int32_t kSlots = 5;

// One table's locks file for five slots; a store and lock manager of this
// process on it, with retries of a few milliseconds.
class TableLocksTest : public DiskTest {
 protected:
  void SetUp() override {
    DiskTest::SetUp();
    {
      auto store = Create();
      start_ = TRZTableLocksFile(*store).CreateFile(kSlots);
      store->ApplyChanges(kSystemSessionId);
    }
    Attach(parent_);
  }

  struct Process {
    std::unique_ptr<TRZDiskPageManager> store;
    std::unique_ptr<TRZDatabaseTableLockManager> locks;
    std::unique_ptr<TRZTableLocksFile> file;
  };
  void Attach(Process& process) {
    process.store = Open({.multi_user = true});
    process.locks = std::make_unique<TRZDatabaseTableLockManager>(kSlots, *process.store);
    process.locks->SetRetries({2, 2});
    process.file = std::make_unique<TRZTableLocksFile>(*process.store);
    process.file->Open(start_);
  }
  bool Lock(int32_t slot, uint8_t type) {
    return parent_.locks->LockTable(slot, type, false, 2, 2, *parent_.file);
  }
  // A child process whose slot 0 takes what take asks for and holds it.
  std::unique_ptr<plat::ChildProcess> Holder(
      std::function<bool(TRZDatabaseTableLockManager&, TRZTableLocksFile&)> take) {
    return HoldingChild([this, take] {
      Attach(child_);
      return take(*child_.locks, *child_.file);
    });
  }
  std::vector<TRZTableLockList::Entry> Entries(int32_t slot) {
    return parent_.locks->Locks(slot).Entries();
  }

  int32_t start_ = -1;
  Process parent_;
  Process child_;  // in a child process
};

TEST_F(TableLocksTest, CompatibilityBetweenProcessesFollowsTheTable) {
  for (uint8_t held = 0; held < kLockTypeCount; ++held) {
    auto child = Holder([held](TRZDatabaseTableLockManager& locks, TRZTableLocksFile& file) {
      return locks.LockTable(0, held, false, 2, 2, file);
    });
    for (uint8_t asked = 0; asked < kLockTypeCount; ++asked) {
      SCOPED_TRACE(testing::Message() << "held " << int{held} << ", asked " << int{asked});
      bool expected =
          LocksCompatible(asked, held) || (asked == kTransactionLock && held == kEditLock);
      bool granted = Lock(1, asked);
      EXPECT_EQ(granted, expected);
      if (granted) {
        EXPECT_TRUE(parent_.locks->UnlockTable(1, asked, false, false, *parent_.file));
      }
      EXPECT_FALSE(parent_.locks->HasLocks(1));
    }
  }
}

// Read locks tried without the whole-file lock in one process, write locks
// taken under it in another, as fast as they go: a granted read lock never
// finds another slot's write lock set.
TEST_F(TableLocksTest, ReadLocksTakenAloneNeverMeetAWriteLock) {
  constexpr auto kRun = std::chrono::milliseconds(1500);
  plat::ChildProcess writer([this, kRun](plat::ChildProcess& self) {
    Attach(child_);
    self.SignalReady();
    const auto end = std::chrono::steady_clock::now() + kRun;
    while (std::chrono::steady_clock::now() < end) {
      if (child_.locks->LockTable(0, kWriteLock, false, 2, 1, *child_.file)) {
        child_.locks->UnlockTable(0, kWriteLock, false, false, *child_.file);
      }
    }
    return 0;
  });
  ASSERT_TRUE(writer.WaitReady());
  int32_t reads = 0;
  int32_t met = 0;
  const auto end = std::chrono::steady_clock::now() + kRun;
  while (std::chrono::steady_clock::now() < end) {
    if (!parent_.locks->LockTable(1, kReadLock, false, 2, 1, *parent_.file)) continue;
    ++reads;
    if (parent_.file->IsLockedByOthers(1, kWriteLock)) ++met;
    parent_.locks->UnlockTable(1, kReadLock, false, false, *parent_.file);
  }
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(met, 0);
}

// While another process waits in the table's queue, a slot that keeps no
// writer out of the table yet gets neither a lock that keeps writers out nor
// a read lock, so that a stream of reads cannot keep the waiter out; the
// slots already keeping writers out go on.
TEST_F(TableLocksTest, AWaiterInTheTableQueueHoldsNewWritersAndReadersBack) {
  ASSERT_TRUE(Lock(1, kEditLock));
  {
    auto child = HoldingChild([this] {
      Attach(child_);
      // The place stays with the file's byte lock.
      return TRZTableLockTurns(child_.store->File()).Claim(0, start_);
    });
    EXPECT_FALSE(Lock(2, kTransactionLock));
    EXPECT_FALSE(Lock(2, kReadLock));
    EXPECT_TRUE(Lock(1, kReadLock));
    EXPECT_TRUE(Lock(1, kTransactionLock));
    parent_.locks->ReleaseAllLocks(1);
    parent_.locks->ReleaseAllLocks(2);
    EXPECT_FALSE(Lock(2, kTransactionLock));
  }
  EXPECT_TRUE(Lock(2, kTransactionLock));
}

TEST_F(TableLocksTest, HeldAndCoveredLocksAreCountedWithoutTheFile) {
  ASSERT_TRUE(Lock(0, kTransactionLock));
  ASSERT_TRUE(Lock(0, kReadLock));
  ASSERT_TRUE(Lock(0, kReadLock));
  auto entries = Entries(0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].type, kReadLock);
  EXPECT_EQ(entries[1].count, 2);
  EXPECT_EQ(entries[1].file_locked, 0) << "a transaction lock covers a read";
  EXPECT_FALSE(parent_.file->IsLockedByOthers(1, kReadLock));

  ASSERT_TRUE(Lock(0, kEditLock));
  EXPECT_FALSE(Lock(0, kEditLock)) << "one edit lock per table and session";
  EXPECT_FALSE(Lock(1, kTransactionLock));
  EXPECT_TRUE(parent_.locks->UnlockTable(0, kReadLock, false, true, *parent_.file));
  EXPECT_TRUE(parent_.locks->UnlockTable(0, kReadLock, true, false, *parent_.file));
  EXPECT_EQ(
      NativeErrorOf([&] { parent_.locks->UnlockTable(0, kReadLock, false, false, *parent_.file); }),
      20202);
  EXPECT_EQ(NativeErrorOf([&] { parent_.file->SetLock(kSlots, kOpenLock); }), 20200);
  TRZTableLocksFile closed(*parent_.store);
  EXPECT_EQ(NativeErrorOf([&] { closed.SetLock(0, kOpenLock); }), 10489);
}

// A lock granted as covered has no byte of its own: when the lock that
// covered it goes first, it takes its byte then, so that another process
// still meets it.
TEST_F(TableLocksTest, ACoveredLockOutlivingItsCoverKeepsOthersOut) {
  // {covering lock, covered lock, what another process asks for}
  const std::vector<std::array<uint8_t, 3>> cases = {
      {kTransactionLock, kOpenLock, kExclusiveLock},
      {kReadLock, kOpenLock, kExclusiveLock},
      {kWriteLock, kReadLock, kWriteLock},
  };
  for (const auto& [cover, covered, asked] : cases) {
    SCOPED_TRACE(testing::Message() << "cover " << int{cover} << ", covered " << int{covered});
    ASSERT_TRUE(Lock(0, cover));
    ASSERT_TRUE(Lock(0, covered));
    ASSERT_EQ(Entries(0)[1].file_locked, 0);
    ASSERT_TRUE(parent_.locks->UnlockTable(0, cover, false, false, *parent_.file));
    plat::ChildProcess other([this, asked = asked](plat::ChildProcess&) {
      Attach(child_);
      return child_.locks->LockTable(1, asked, false, 2, 2, *child_.file) ? 1 : 0;
    });
    EXPECT_EQ(other.Wait(), 0) << "granted beside a lock that lost its cover";
    ASSERT_TRUE(parent_.locks->UnlockTable(0, covered, false, false, *parent_.file));
    EXPECT_FALSE(parent_.locks->HasLocks(0));
    EXPECT_FALSE(parent_.file->IsLockedByOthers(1, covered)) << "its byte goes with it";
  }
}

TEST_F(TableLocksTest, ExclusiveHolderReleasesItsOtherLocksWithoutStalling) {
  ASSERT_TRUE(Lock(0, kOpenLock));
  ASSERT_TRUE(Lock(0, kExclusiveLock));
  EXPECT_FALSE(Lock(1, kOpenLock));
  TRZRecordAddress address{9, 1};
  EXPECT_TRUE(parent_.locks->LockRecord(0, *parent_.file, 1, 2, address));
  EXPECT_TRUE(parent_.locks->UnlockRecord(0, *parent_.file, address));
  EXPECT_TRUE(parent_.locks->UnlockTable(0, kOpenLock, false, false, *parent_.file));
  EXPECT_FALSE(parent_.file->IsLockedByOthers(1, kOpenLock)) << "the byte is free";
  EXPECT_TRUE(parent_.locks->UnlockTable(0, kExclusiveLock, false, false, *parent_.file));
  EXPECT_TRUE(Lock(1, kExclusiveLock));
  EXPECT_TRUE(parent_.locks->UnlockTable(1, kExclusiveLock, false, false, *parent_.file));
}

TEST_F(TableLocksTest, RecordLocksPublishTheAddressAndExcludeTheSameRecordOnly) {
  auto child = Holder([](TRZDatabaseTableLockManager& locks, TRZTableLocksFile& file) {
    return locks.LockRecord(0, file, 1, 2, {7, 3});
  });
  EXPECT_FALSE(parent_.locks->LockRecord(1, *parent_.file, 1, 3, {7, 3}));
  EXPECT_TRUE(parent_.locks->LockRecord(1, *parent_.file, 1, 3, {7, 4}));
  EXPECT_FALSE(parent_.locks->LockRecord(1, *parent_.file, 1, 3, {8, 0})) << "one per table";

  // Addresses lie at 6 x slots + 6 x slot, inside the file's stored size.
  TRZInternalDBDirectAccessFile raw(*parent_.store, kTableLocksPageType);
  raw.Open(start_);
  uint8_t bytes[12];
  raw.DirectReadBuffer(bytes, 12, 6 * kSlots);
  EXPECT_EQ(LoadValue<int32_t>(bytes), 7);
  EXPECT_EQ(LoadValue<uint16_t>(bytes + 4), 3);
  EXPECT_EQ(LoadValue<int32_t>(bytes + 6), 7);
  EXPECT_EQ(LoadValue<uint16_t>(bytes + 10), 4);

  EXPECT_TRUE(parent_.locks->UnlockRecord(1, *parent_.file, {7, 4}));
  EXPECT_FALSE(parent_.locks->UnlockRecord(1, *parent_.file, {7, 4}));
  child->Kill();
  child->Wait();
  EXPECT_TRUE(parent_.locks->LockRecord(1, *parent_.file, 1, 3, {7, 3}));
}

// Under its own write lock a slot's record lock takes no byte, yet it is
// still refused by another slot's lock of the record and still one per
// table; without the write lock it takes its byte again.
TEST_F(TableLocksTest, UnderItsWriteLockARecordLockTakesNoByte) {
  auto child = Holder([](TRZDatabaseTableLockManager& locks, TRZTableLocksFile& file) {
    return locks.LockRecord(0, file, 1, 2, {7, 3});
  });
  TRZInternalDBDirectAccessFile raw(*parent_.store, kTableLocksPageType);
  raw.Open(start_);
  const int32_t own_byte = kRecordLock * kSlots + 1;
  ASSERT_TRUE(Lock(1, kWriteLock));
  EXPECT_FALSE(parent_.locks->LockRecord(1, *parent_.file, 1, 3, {7, 3}));
  EXPECT_TRUE(parent_.locks->LockRecord(1, *parent_.file, 1, 3, {7, 4}));
  EXPECT_FALSE(raw.IsByteLocked(own_byte));
  EXPECT_FALSE(parent_.locks->LockRecord(1, *parent_.file, 1, 3, {8, 0})) << "one per table";
  EXPECT_TRUE(parent_.locks->UnlockRecord(1, *parent_.file, {7, 4}));
  EXPECT_FALSE(parent_.locks->UnlockRecord(1, *parent_.file, {7, 4}));
  ASSERT_TRUE(parent_.locks->UnlockTable(1, kWriteLock, false, false, *parent_.file));

  ASSERT_TRUE(Lock(1, kTransactionLock));
  EXPECT_TRUE(parent_.locks->LockRecord(1, *parent_.file, 1, 3, {7, 4}));
  EXPECT_TRUE(raw.IsByteLocked(own_byte)) << "a transaction's record lock keeps its byte";
  EXPECT_TRUE(parent_.locks->UnlockRecord(1, *parent_.file, {7, 4}));
  EXPECT_FALSE(raw.IsByteLocked(own_byte));
}

TEST_F(TableLocksTest, ARecordLockWhoseAddressCannotBeWrittenIsNotKept) {
  parent_.store->File().FailWritesAfter(0);
  EXPECT_NE(NativeErrorOf([&] { parent_.locks->LockRecord(1, *parent_.file, 1, 3, {7, 3}); }), 0);
  parent_.store->File().FailWritesAfter(-1);
  EXPECT_FALSE(parent_.locks->HasLocks(1));
  EXPECT_TRUE(parent_.locks->LockRecord(1, *parent_.file, 1, 3, {7, 3}));
}

TEST_F(TableLocksTest, CommitTurnsTransactionLocksIntoWriteLocksAndKeepsEditLocksForRecords) {
  ASSERT_TRUE(Lock(0, kTransactionLock));
  ASSERT_TRUE(parent_.locks->LockRecord(0, *parent_.file, 1, 2, {5, 5}));
  {
    auto reader = Holder([](TRZDatabaseTableLockManager& locks, TRZTableLocksFile& file) {
      return locks.LockTable(1, kReadLock, false, 2, 2, file);
    });
    EXPECT_FALSE(parent_.locks->PrepareCommit(0));
    for (const auto& entry : Entries(0)) EXPECT_NE(entry.type, kWriteLock);
  }
  EXPECT_TRUE(parent_.locks->PrepareCommit(0));
  EXPECT_TRUE(parent_.locks->Locks(0).Has(kWriteLock, start_));
  EXPECT_TRUE(parent_.locks->ReleaseTransactionLocks(0));
  std::vector<uint8_t> types;
  for (const auto& entry : Entries(0)) types.push_back(entry.type);
  EXPECT_EQ(types, (std::vector<uint8_t>{kRecordLock, kEditLock}));
  EXPECT_TRUE(Lock(1, kReadLock)) << "no write lock is left behind";
}

}  // namespace
}  // namespace rz
