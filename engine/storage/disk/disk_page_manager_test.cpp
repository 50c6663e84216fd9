#include "engine/storage/disk/disk_page_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/compression/crc32.h"
#include "engine/storage/disk/disk_test_support.h"
#include "engine/storage/disk/table_lock_turns.h"
#include "platform/os/child_process.h"

namespace rz {
namespace {

class DiskPageManagerTest : public DiskTest {
 protected:
  // Sets the page to value and commits, in a process of its own.
  void CommitInAnotherProcess(int32_t page, int32_t value) {
    plat::ChildProcess child([&](plat::ChildProcess&) {
      auto other = Open({.multi_user = true});
      SetValue(*other, page, value);
      other->ApplyChanges(0);
      return 0;
    });
    ASSERT_EQ(child.Wait(), 0);
  }
};

// Overwrites bytes of the file behind the store's back.
void Patch(const std::string& name, int64_t offset, const void* bytes, size_t count) {
  int fd = ::open(name.c_str(), O_RDWR);
  ASSERT_EQ(::pwrite(fd, bytes, count, offset), static_cast<ssize_t>(count));
  ::close(fd);
}

int64_t FileSize(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY);
  int64_t size = ::lseek(fd, 0, SEEK_END);
  ::close(fd);
  return size;
}

TEST_F(DiskPageManagerTest, NewFileLayoutAndFirstAllocations) {
  auto store = Create();
  EXPECT_EQ(FileSize(name_), 380);
  EXPECT_EQ(store->GetPageOffset(3), 380 + 3 * 4096);
  std::vector<int32_t> numbers;
  for (int32_t i = 0; i < 4; ++i) numbers.push_back(AddFilled(*store, i));
  EXPECT_EQ(numbers, (std::vector<int32_t>{2, 3, 4, 5}));
  EXPECT_EQ(store->GetDatabaseHeader().PageCount(), 6);
  EXPECT_EQ(store->GetDatabaseHeader().LastUsedPage(), 5);
  EXPECT_EQ(FileSize(name_), 380 + 6 * 4096);
  EXPECT_EQ(AddFilled(*store, 9), 6);
  EXPECT_EQ(store->GetDatabaseHeader().PageCount(), 14) << "grows by max(6 / 10, 8)";
  store->ApplyChanges(0);
  EXPECT_EQ(store->GetDatabaseHeader().CommitCounter(), 1);
}

TEST(DiskPageCache, CapacityFollowsTheFileWithinFreeMemoryAndItsBound) {
  constexpr int64_t kGiB = int64_t{1} << 30;
  const struct {
    int64_t free_memory;
    int32_t stored_pages;
    int32_t page_size;
    int32_t capacity;
  } cases[] = {
      {0, 5000, 4096, 0},                 // no memory, no cache
      {3 * 16384, 5000, 4096, 3},         // a quarter of the free memory
      {kGiB, 10, 4096, 1000},             // a small file keeps the old figure
      {kGiB, 5000, 4096, 5000},           // the whole file
      {kGiB / 8, 100000, 4096, 8192},     // bounded by free memory
      {64 * kGiB, 400000, 4096, 16384},   // a large file: 64 MiB of its pages
      {64 * kGiB, 400000, 16384, 4096},   // the bound is in bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CacheCapacityFor(c.free_memory, c.stored_pages, c.page_size), c.capacity)
        << c.free_memory << " " << c.stored_pages << " " << c.page_size;
  }
}

TEST_F(DiskPageManagerTest, CacheGrowsWithTheFileAndHoldsAllOfIt) {
  auto store = std::make_unique<TRZDiskPageManager>(4096, int64_t{256} << 20);
  store->CreateDatabaseFile(name_, {});
  EXPECT_EQ(store->CacheCapacity(), 1000);
  store->ExtendFile(1500);
  const int32_t pages = store->GetDatabaseHeader().PageCount();
  EXPECT_EQ(store->CacheCapacity(), pages);
  store->CloseDatabaseFile();
  auto reopened = std::make_unique<TRZDiskPageManager>(4096, int64_t{256} << 20);
  TRZOpenOptions options;
  bool needs_repair = false;
  reopened->OpenDatabaseFile(name_, {}, options, needs_repair);
  EXPECT_EQ(reopened->CacheCapacity(), pages);
  for (int32_t page = 2; page < pages; ++page)
    reopened->PutPage(reopened->GetPage(0, page, kAnyPageType));
  EXPECT_EQ(reopened->CachedPageCount(), pages - 2) << "no page of the file was evicted";
  reopened->SetCachePages(100);
  EXPECT_EQ(reopened->CacheCapacity(), 100) << "the setting wins over the file's size";
  reopened->SetCachePages(0);
  EXPECT_EQ(reopened->CacheCapacity(), pages);
}

// A page that is still a hole of a sparse file needs disk space at its
// first write: on a full disk even an open, which writes its session's
// slot, would fail. Growth takes the space at once.
TEST_F(DiskPageManagerTest, TheFileGrowsWithItsDiskSpaceNotWithHoles) {
  auto store = Create();
  for (int32_t i = 0; i < 40; ++i) AddFilled(*store, i);
  store->ApplyChanges(0);
  struct stat st;
  ASSERT_EQ(::stat(name_.c_str(), &st), 0);
  EXPECT_GT(st.st_size, 40 * 4096);
  EXPECT_GE(int64_t{st.st_blocks} * 512, int64_t{st.st_size} / 4096 * 4096);
}

// A read-only open lets other processes write the file: it sees their
// commits as a read-write connection does, whether or not it asked to
// share the file.
TEST_F(DiskPageManagerTest, AReadOnlyOpenSeesOtherProcessesCommits) {
  int32_t page = 0;
  {
    auto store = Create();
    page = AddFilled(*store, 0);
    store->ApplyChanges(0);
  }
  int32_t value = 0;
  for (const bool multi_user : {false, true}) {
    auto reader = Open({.multi_user = multi_user, .read_only = true});
    EXPECT_EQ(ValueOf(*reader, page), value);
    ++value;
    plat::ChildProcess child([&](plat::ChildProcess&) {
      auto writer = Open({.multi_user = true});
      SetValue(*writer, page, value);
      writer->ApplyChanges(0, true);
      return 0;
    });
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(ValueOf(*reader, page), value) << multi_user;
  }
}

// A process waiting in the header lock's queue is not passed over: a
// request that comes later waits while the place is taken, although the
// lock itself is free, and has it once the place is let go.
TEST_F(DiskPageManagerTest, AWaiterInTheHeaderLockQueueIsNotPassedOver) {
  Create();
  auto store = Open({.multi_user = true});
  std::unique_ptr<TRZDiskPageManager> queued;
  {
    auto child = HoldingChild([&] {
      queued = Open({.multi_user = true});
      return TRZTableLockTurns(queued->File()).Claim(0, TRZTableLockTurns::kHeaderKey);
    });
    EXPECT_FALSE(store->LockDatabaseRetrying());
  }
  ASSERT_TRUE(store->LockDatabaseRetrying());
  store->UnlockDatabase();
}

TEST_F(DiskPageManagerTest, FreeSpaceMapRefusesWhatWouldCorruptIt) {
  auto store = Create();
  for (int32_t i = 0; i < 5; ++i) AddFilled(*store, i);  // pages 2..6
  store->ApplyChanges(0);
  struct Case {
    int32_t page;
    int32_t code;
  };
  for (Case c : {Case{0, 30434}, Case{1, 30434}, Case{14, 30430}, Case{-3, 30430}}) {
    EXPECT_EQ(NativeErrorOf([&] {
                store->RemovePage(0, c.page);
                store->ApplyChanges(0);
              }),
              c.code)
        << c.page;
    store->RollbackSession(0);
  }
  EXPECT_EQ(NativeErrorOf([&] { store->GetPage(0, 1, kAnyPageType); }), 30434);
  store->RemovePage(0, 6);
  store->ApplyChanges(0);
  EXPECT_EQ(store->GetDatabaseHeader().LastUsedPage(), 5) << "the next used page";
  EXPECT_EQ(store->GetDatabaseHeader().PageCount(), 6) << "one whole increment of 8 cut";
  store->RemovePage(0, 4);
  store->ApplyChanges(0);
  EXPECT_EQ(store->GetDatabaseHeader().LastUsedPage(), 5);
  store->RemovePage(0, 4);
  EXPECT_EQ(NativeErrorOf([&] { store->ApplyChanges(0); }), 30427);
  store->RollbackSession(0);
  EXPECT_EQ(AddFilled(*store, 1), 4) << "the map is unchanged by the refused free";
  EXPECT_EQ(AddFilled(*store, 1), 6);
}

TEST_F(DiskPageManagerTest, FileShrinksByWholeIncrements) {
  auto store = Create();
  std::vector<int32_t> pages;
  for (int32_t i = 0; i < 30; ++i) pages.push_back(AddFilled(*store, i));
  store->ApplyChanges(0);
  int32_t count = store->GetDatabaseHeader().PageCount();
  for (int32_t i = 29; i >= 3; --i) store->RemovePage(0, pages[i]);
  store->ApplyChanges(0);
  const TRZDatabaseHeader& header = store->GetDatabaseHeader();
  EXPECT_EQ(header.LastUsedPage(), pages[2]);
  EXPECT_LT(header.PageCount(), count);
  EXPECT_EQ(FileSize(name_), 380 + int64_t{header.PageCount()} * 4096);
  EXPECT_EQ(ValueOf(*store, pages[1]), 1);
}

// The map reaches the file before the header does: a process that dies
// between the two leaves a marked page it never handed out, and the next
// allocation must not stumble over it ("already used") nor hand out a page
// twice.
TEST_F(DiskPageManagerTest, AllocationCutShortLeavesTheMapUsable) {
  for (int32_t k = 0;; ++k) {
    std::vector<int32_t> committed;
    {
      auto store = Create();
      // Pages 2..12: the next allocation takes the file's last free page.
      for (int32_t i = 0; i < 11; ++i) committed.push_back(AddFilled(*store, i));
      store->ApplyChanges(0);
      EXPECT_EQ(store->GetDatabaseHeader().PageCount(), 14);
      store->File().FailWritesAfter(k);
      int32_t code = NativeErrorOf([&] { AddFilled(*store, 9); });
      store->File().FailWritesAfter(-1);
      store->RollbackSession(0);
      if (code == 0) break;
    }
    auto store = Open();
    int32_t page = -1;
    EXPECT_EQ(NativeErrorOf([&] { page = AddFilled(*store, 7); }), 0) << "cut after write " << k;
    EXPECT_EQ(std::count(committed.begin(), committed.end(), page), 0) << k;
    store->RollbackSession(0);
    store.reset();
    plat::FileDelete(name_);
  }
}

// A rollback that cannot free a page its session added (a failing write)
// leaves that one allocated and unused, as a crash would, frees the others
// and forgets them all: nothing is freed again later, when it may have
// been handed out anew.
TEST_F(DiskPageManagerTest, RollbackCutShortFreesTheOtherAddedPages) {
  auto store = Create();
  const std::vector<int32_t> added{AddFilled(*store, 1), AddFilled(*store, 2),
                                   AddFilled(*store, 3)};
  store->File().FailWritesAfter(0);
  EXPECT_NE(NativeErrorOf([&] { store->RollbackSession(0); }), 0);
  store->File().FailWritesAfter(-1);
  const std::vector<int32_t> again{AddFilled(*store, 8), AddFilled(*store, 9)};
  EXPECT_EQ(again, (std::vector<int32_t>{added[1], added[2]}));
  store->ApplyChanges(0);
  store->RollbackSession(0);
  EXPECT_EQ(ValueOf(*store, again[0]), 8);
  EXPECT_EQ(AddFilled(*store, 7), added[2] + 1) << "the pages kept are not free";
}

// A commit cut short by a failing write gives the session back what it
// wrote, also on an encrypted file, where the pages in the file differ from
// the ones in memory: the retry commits exactly the session's changes.
TEST_F(DiskPageManagerTest, FailedCommitKeepsTheSessionsChanges) {
  for (const TRZPassword& password : {TRZPassword{}, TRZPassword{"secret", 6}}) {
    SCOPED_TRACE(password.password.empty() ? "plain" : "encrypted");
    for (int32_t k = 0;; ++k) {
      std::vector<int32_t> pages;
      auto store = Create(password);
      for (int32_t i = 0; i < 3; ++i) pages.push_back(AddFilled(*store, i));
      store->ApplyChanges(0);
      SetValue(*store, pages[0], 10);
      SetValue(*store, pages[2], 12);
      pages.push_back(AddFilled(*store, 13));
      store->File().FailWritesAfter(k);
      int32_t code = NativeErrorOf([&] { store->ApplyChanges(0); });
      store->File().FailWritesAfter(-1);
      if (code != 0) {
        EXPECT_TRUE(store->HasDirtyPages(0)) << k;
        EXPECT_EQ(ValueOf(*store, pages[0]), 10) << k;
        store->ApplyChanges(0);
      }
      store.reset();
      store = Open({}, password);
      std::vector<int32_t> values;
      for (int32_t page : pages) values.push_back(ValueOf(*store, page));
      EXPECT_EQ(values, (std::vector<int32_t>{10, 1, 12, 13})) << "failed at write " << k;
      store.reset();
      plat::FileDelete(name_);
      if (code == 0) break;
    }
  }
}

TEST_F(DiskPageManagerTest, HeaderAndCheckBlockRoundTrip) {
  struct Case {
    const char* what;
    TRZPassword created, opened;
    int32_t code;
  };
  const Case cases[] = {
      {"plain", {}, {}, 0},
      {"plain file, password given", {}, {"secret", 0}, 0},
      {"Rijndael", {"secret", 0}, {"secret", 5}, 0},
      {"Twofish", {"secret", 6}, {"secret", 0}, 0},
      {"wrong password", {"secret", 0}, {"Secret", 0}, 30445},
      {"no password", {"secret", 0}, {}, 30445},
  };
  for (const Case& c : cases) {
    int32_t page;
    {
      auto store = Create(c.created);
      page = AddFilled(*store, 0x1234);
      store->ApplyChanges(0);
      store->CloseDatabaseFile();
    }
    auto store = NewStore();
    TRZOpenOptions options;
    bool needs_repair = true;
    int32_t code =
        NativeErrorOf([&] { store->OpenDatabaseFile(name_, c.opened, options, needs_repair); });
    ASSERT_EQ(code, c.code) << c.what;
    if (code != 0) continue;
    EXPECT_FALSE(needs_repair) << c.what;
    EXPECT_EQ(store->GetDatabaseHeader().Encrypted(), !c.created.password.empty()) << c.what;
    EXPECT_EQ(store->GetPassword().crypto_code,
              c.created.password.empty() ? c.opened.crypto_code : c.created.crypto_code);
    EXPECT_EQ(ValueOf(*store, page), 0x1234) << c.what;
    // Encrypted pages do not carry their data in the clear; map pages do.
    std::vector<uint8_t> raw(4096);
    store->ReadPagePart(raw.data(), page, 4096, 0);
    EXPECT_EQ(LoadValue<int32_t>(raw.data() + 40) == 0x1234, c.created.password.empty());
  }
}

TEST_F(DiskPageManagerTest, DamagedEncryptedPageFailsItsChecksum) {
  int32_t page;
  {
    auto store = Create({"secret", 1});
    page = AddFilled(*store, 7);
    store->ApplyChanges(0);
  }
  uint8_t byte = 0x5A;
  Patch(name_, 380 + int64_t{page} * 4096 + 100, &byte, 1);
  auto store = Open({}, {"secret", 1});
  EXPECT_EQ(NativeErrorOf([&] { ValueOf(*store, page); }), 30446);
  EXPECT_FALSE(store->IsCached(page));
}

// Every page of a new file carries the checksum of its data, the map's
// pages too, and the header says so: damage the page's own header does not
// show (bytes of its data) is found when the page is read from the file.
TEST_F(DiskPageManagerTest, PagesOfANewFileCarryChecksumsThatFindDamage) {
  int32_t page;
  {
    auto store = Create();
    EXPECT_TRUE(store->GetDatabaseHeader().PageChecksums());
    page = AddFilled(*store, 7);
    store->ApplyChanges(0);
  }
  EXPECT_TRUE(Open()->GetDatabaseHeader().PageChecksums());
  struct Case {
    const char* what;
    int32_t page;
    int32_t offset;
  };
  for (const Case& c : {Case{"record bytes", page, 40 + 1000}, Case{"last data byte", page, 4095},
                        Case{"map page", 0, 40 + 2}}) {
    SCOPED_TRACE(c.what);
    const int64_t at = 380 + int64_t{c.page} * 4096 + c.offset;
    uint8_t byte = 0;
    int fd = ::open(name_.c_str(), O_RDONLY);
    ASSERT_EQ(::pread(fd, &byte, 1, at), 1);
    ::close(fd);
    const uint8_t flipped = byte ^ 0x10;
    Patch(name_, at, &flipped, 1);
    auto store = Open();
    if (c.page == page) {
      const ERZException error = CaughtERZ([&] { ValueOf(*store, page); });
      EXPECT_EQ(error.NativeError(), 30446);
      EXPECT_NE(std::string(error.what()).find("PageNo: " + std::to_string(page)),
                std::string::npos);
      EXPECT_FALSE(store->IsCached(page));
    } else {
      EXPECT_EQ(NativeErrorOf([&] { AddFilled(*store, 1); }), 30446);
    }
    store->RollbackSession(0);
    store.reset();
    Patch(name_, at, &byte, 1);
    EXPECT_EQ(ValueOf(*Open(), page), 7);
  }
}

// A file made before pages carried checksums has no mark and a checksum
// of 0 on every plain page: it opens, reads and takes writes as before,
// and its mark stays off, since its older pages would fail.
TEST_F(DiskPageManagerTest, AFileOfPagesWithoutChecksumsStillWorks) {
  int32_t first, second;
  {
    auto store = Create();
    first = AddFilled(*store, 1);
    second = AddFilled(*store, 2);
    store->ApplyChanges(0);
    store->CloseDatabaseFile();
  }
  const uint8_t off = 0;
  Patch(name_, TRZDatabaseHeader::kPageChecksumsOffset, &off, 1);
  const uint8_t zero_checksum[4] = {};
  for (int32_t page = 0; page < 6; ++page) {
    Patch(name_, 380 + int64_t{page} * 4096 + kPageChecksumOffset, zero_checksum, 4);
  }
  {
    auto store = Open();
    EXPECT_FALSE(store->GetDatabaseHeader().PageChecksums());
    EXPECT_EQ(ValueOf(*store, first), 1);
    SetValue(*store, second, 20);
    AddFilled(*store, 3);
    store->ApplyChanges(0);
  }
  auto store = Open();
  EXPECT_FALSE(store->GetDatabaseHeader().PageChecksums());
  EXPECT_EQ(ValueOf(*store, first), 1);
  EXPECT_EQ(ValueOf(*store, second), 20);
}

TEST_F(DiskPageManagerTest, HeaderFoundAfterOtherDataLocksAtItsRealPlace) {
  int32_t page;
  {
    auto store = Create();
    page = AddFilled(*store, 42);
    store->ApplyChanges(0);
  }
  std::vector<uint8_t> file(static_cast<size_t>(FileSize(name_)));
  int fd = ::open(name_.c_str(), O_RDONLY);
  ASSERT_EQ(::pread(fd, file.data(), file.size(), 0), static_cast<ssize_t>(file.size()));
  ::close(fd);
  std::vector<uint8_t> moved(50001, 'x');
  moved.insert(moved.end(), file.begin(), file.end());
  fd = ::open(name_.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_EQ(::write(fd, moved.data(), moved.size()), static_cast<ssize_t>(moved.size()));
  ::close(fd);

  TRZOpenOptions options{.multi_user = true};
  auto store = Open(options);
  EXPECT_EQ(store->BaseOffset(), 50001);
  EXPECT_EQ(store->GetPageOffset(page), 50001 + 380 + int64_t{page} * 4096);
  EXPECT_EQ(ValueOf(*store, page), 42);
  SetValue(*store, page, 43);
  store->ApplyChanges(0);
  ASSERT_TRUE(store->LockDatabase());
  EXPECT_TRUE(store->File().IsByteLocked(50001 + 360));
  EXPECT_FALSE(store->File().IsByteLocked(360));
  store->UnlockDatabase();
  store->CloseDatabaseFile();
  EXPECT_EQ(ValueOf(*Open(), page), 43);
}

TEST_F(DiskPageManagerTest, DamagedFilesGiveCleanErrors) {
  {
    auto store = Create();
    for (int32_t i = 0; i < 3; ++i) AddFilled(*store, i);
    store->ApplyChanges(0);
  }
  std::vector<uint8_t> original(static_cast<size_t>(FileSize(name_)));
  int fd = ::open(name_.c_str(), O_RDONLY);
  ASSERT_EQ(::pread(fd, original.data(), original.size(), 0),
            static_cast<ssize_t>(original.size()));
  ::close(fd);
  struct Case {
    const char* what;
    int64_t offset;
    std::vector<uint8_t> bytes;
    int32_t code;
  };
  const Case cases[] = {
      {"signature", 3, {'Y'}, 10470},
      {"page count past the end", 30, {0xFF, 0xFF, 0xFF, 0x0F}, 20237},
      {"negative page count", 30, {0xFF, 0xFF, 0xFF, 0xFF}, 20237},
      {"last used page past the count", 34, {50, 0, 0, 0}, 20237},
      {"other page size", 26, {0, 0x20}, 20237},
      {"check block size", 76, {0xFF, 0x7F}, 20237},
      {"lock block size", 356, {0xFF, 0x7F}, 20237},
  };
  for (const Case& c : cases) {
    Patch(name_, c.offset, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(NativeErrorOf([&] { Open(); }), c.code) << c.what;
    Patch(name_, 0, original.data(), original.size());
  }
  ASSERT_EQ(::truncate(name_.c_str(), 380 + 3 * 4096), 0);
  EXPECT_EQ(NativeErrorOf([&] { Open(); }), 20237) << "file shorter than its pages";
}

TEST_F(DiskPageManagerTest, ShortReadOfAnExistingPageRaises) {
  auto store = Create();
  int32_t page = AddFilled(*store, 5);
  store->ApplyChanges(0);
  store->Close();
  ASSERT_EQ(::truncate(name_.c_str(), store->GetPageOffset(page) + 100), 0);
  EXPECT_EQ(NativeErrorOf([&] { ValueOf(*store, page); }), 10474);
}

TEST_F(DiskPageManagerTest, VersionsWrapBeforeTheFreedMark) {
  struct Case {
    int32_t before, after;
  };
  auto store = Create();
  int32_t page = AddFilled(*store, 1);
  store->ApplyChanges(0);
  for (Case c : {Case{0, 1}, Case{2147483643, 2147483644}, Case{2147483644, 0}, Case{2147483645, 0},
                 Case{2147483647, 0}}) {
    TRZPage* p = store->GetPage(0, page, kAnyPageType);
    p->SetVersion(c.before);
    p->SetDirty(true);
    store->PutPage(p);
    store->ApplyChanges(0);
    p = store->GetPage(0, page, kAnyPageType);
    EXPECT_EQ(p->Version(), c.after) << c.before;
    store->PutPage(p);
  }
}

TEST_F(DiskPageManagerTest, ObjectIdsCountUp) {
  auto store = Create();
  EXPECT_EQ(store->GetNextObjectId(), 1);
  EXPECT_EQ(store->GetNextObjectId(), 2);
  store->CloseDatabaseFile();
  auto read_only = Open({.read_only = true});
  int32_t id = read_only->GetNextObjectId();
  EXPECT_GE(id, 3);
  EXPECT_LT(id, 3 + 10000);
  EXPECT_EQ(Open()->GetNextObjectId(), 3) << "a read-only file is not changed";
}

// Header counters read from a damaged file may stand at their end: the
// commit counter wraps (it is only compared for equality), the object-id
// counter refuses to hand out an ID past it, read-only or not.
TEST_F(DiskPageManagerTest, CountersAtTheirLimits) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int64_t kCommitCounterOffset = 38;
  constexpr int64_t kObjectIdOffset = 376;
  int32_t page;
  {
    auto store = Create();
    page = AddFilled(*store, 1);
    store->ApplyChanges(0);
  }
  Patch(name_, kCommitCounterOffset, &kMax, 4);
  {
    auto store = Open();
    SetValue(*store, page, 2);
    store->ApplyChanges(0);
    EXPECT_EQ(store->GetDatabaseHeader().CommitCounter(), std::numeric_limits<int32_t>::min());
  }
  EXPECT_EQ(ValueOf(*Open(), page), 2);

  const struct {
    int32_t stored;
    bool read_only;
    int32_t code;
  } cases[] = {{kMax - 1, false, 0}, {kMax, false, 20237}, {kMax, true, 20237}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << (c.read_only ? " read-only" : ""));
    Patch(name_, kObjectIdOffset, &c.stored, 4);
    auto store = Open({.read_only = c.read_only});
    int32_t id = 0;
    EXPECT_EQ(NativeErrorOf([&] { id = store->GetNextObjectId(); }), c.code);
    if (c.code == 0) {
      EXPECT_EQ(id, kMax);
    }
  }
}

TEST_F(DiskPageManagerTest, ShareModesOfOpens) {
  Create()->CloseDatabaseFile();
  auto single = Open();
  TRZOpenOptions second;
  auto other = Open(second);
  EXPECT_TRUE(other->File().AccessMode() == 0) << "a second writer is kept out: read-only";
  other.reset();
  single.reset();
  auto exclusive = Open({.exclusive = true});
  EXPECT_EQ(NativeErrorOf([&] { Open({.read_only = true}); }), 30364);
  exclusive.reset();
  auto shared = Open({.multi_user = true});
  TRZOpenOptions options{.multi_user = true};
  auto shared_too = Open(options);
  EXPECT_TRUE(options.multi_user);
  EXPECT_FALSE(options.read_only);
}

TEST_F(DiskPageManagerTest, CommitsOfAnotherProcessAreSeen) {
  auto store = Create();
  int32_t page = AddFilled(*store, 1);
  store->ApplyChanges(0);
  store->CloseDatabaseFile();
  store = Open({.multi_user = true});
  EXPECT_EQ(ValueOf(*store, page), 1);
  CommitInAnotherProcess(page, 2);
  EXPECT_EQ(ValueOf(*store, page), 2) << "the cached copy is stale by its version";
}

// A store shared with other writers keeps neither the header nor the map
// between operations: pages another process took and the file it grew are
// seen at once.
TEST_F(DiskPageManagerTest, AllocationsOfAnotherProcessAreSeen) {
  Create()->CloseDatabaseFile();
  auto store = Open({.multi_user = true});
  std::vector<int32_t> taken{AddFilled(*store, 1)};
  store->ApplyChanges(0);
  EXPECT_EQ(store->GetPageCount(), 6);
  plat::ChildProcess child(
      [&](plat::ChildProcess&) {
        auto other = Open({.multi_user = true});
        for (int32_t i = 0; i < 12; ++i) AddFilled(*other, 2);
        other->ApplyChanges(0);
        return 0;
      },
      20);
  ASSERT_EQ(child.Wait(), 0);
  EXPECT_EQ(store->GetPageCount(), 22) << "grown by the other process";
  for (int32_t i = 0; i < 3; ++i) taken.push_back(AddFilled(*store, 3));
  store->ApplyChanges(0);
  for (int32_t page : taken) EXPECT_EQ(ValueOf(*store, page), page == taken[0] ? 1 : 3) << page;
  EXPECT_EQ(taken, (std::vector<int32_t>{2, 15, 16, 17})) << "past the other process's pages";
}

// Processes forked from one inherit its state, the source of added pages'
// versions included. A page freed and added anew by another process must
// still get a version of its own, or a reader takes its cached copy of the
// old page for the new one.
TEST_F(DiskPageManagerTest, APageAddedAnewByAnotherProcessIsReadAgain) {
  Create()->CloseDatabaseFile();
  auto store = Open({.multi_user = true});
  auto in_child = [&](const std::function<int32_t(TRZDiskPageManager&)>& work) {
    plat::ChildProcess child([&](plat::ChildProcess& self) {
      auto other = Open({.multi_user = true});
      self.Send(work(*other));
      return 0;
    });
    EXPECT_EQ(child.Wait(), 0);
    const std::vector<int32_t> sent = child.Received();
    return sent.empty() ? -1 : sent[0];
  };
  const int32_t page = in_child([](TRZDiskPageManager& other) {
    const int32_t added = AddFilled(other, 1);
    other.ApplyChanges(0);
    return added;
  });
  ASSERT_EQ(ValueOf(*store, page), 1);
  const int32_t again = in_child([page](TRZDiskPageManager& other) {
    other.RemovePage(0, page);
    other.ApplyChanges(0);
    const int32_t added = AddFilled(other, 2);
    other.ApplyChanges(0);
    return added;
  });
  ASSERT_EQ(again, page) << "the freed page is taken again";
  EXPECT_EQ(ValueOf(*store, page), 2);
}

TEST_F(DiskPageManagerTest, StableReadsTakeNewVersionsOnlyOnceTheirScopesEnd) {
  auto store = Create();
  int32_t page = AddFilled(*store, 1);
  store->ApplyChanges(0);
  store->CloseDatabaseFile();
  store = Open({.multi_user = true});
  {
    TRZStableReads outer(*store);
    // The first read fills the cache; the second checks the stored version.
    EXPECT_EQ(ValueOf(*store, page), 1);
    EXPECT_EQ(ValueOf(*store, page), 1);
    {
      TRZStableReads inner(*store);
      CommitInAnotherProcess(page, 2);
      EXPECT_EQ(ValueOf(*store, page), 1);
    }
    EXPECT_EQ(ValueOf(*store, page), 1) << "the outer scope still stands";
  }
  TRZStableReads again(*store);
  EXPECT_EQ(ValueOf(*store, page), 2) << "a new scope reads the version afresh";
}

// From one scope to the next, cached pages are taken as they are while no
// commit has moved the file's counter on, and read again once one that may
// have changed them has; a scope whose versions were doubted (the caller's
// lock was let go) checks the counter again.
TEST_F(DiskPageManagerTest, CachedPagesAreReadAgainOnlyOnceAnotherProcessCommits) {
  auto store = Create();
  const int32_t page = AddFilled(*store, 1);
  const int32_t untouched = AddFilled(*store, 5);
  store->ApplyChanges(0);
  store->CloseDatabaseFile();
  store = Open({.multi_user = true});
  for (int32_t value = 2; value <= 4; ++value) {
    {
      TRZStableReads scope(*store);
      EXPECT_EQ(ValueOf(*store, page), value - 1);
      EXPECT_EQ(ValueOf(*store, untouched), 5);
    }
    CommitInAnotherProcess(page, value);
    TRZStableReads scope(*store, value % 2 == 0);
    EXPECT_EQ(ValueOf(*store, page), value);
    EXPECT_EQ(ValueOf(*store, untouched), 5);
    store->ForgetStableVersions();
  }
}

// Scattered pages asked for together are read with one read per run of
// adjacent ones, and each is checked as a page read alone is: one damaged
// in the file is left out and raises its own error when got, the others
// come whole (decrypted in an encrypted file), and one another process
// changes after they were read is read again when got.
TEST_F(DiskPageManagerTest, PagesAskedForTogetherAreReadPerRunAndCheckedAsAlone) {
  for (const TRZPassword& password : {TRZPassword{}, TRZPassword{"secret", 6}}) {
    SCOPED_TRACE(password.password.empty() ? "plain" : "encrypted");
    std::vector<int32_t> pages;
    {
      auto store = Create(password);
      for (int32_t i = 0; i < 12; ++i) pages.push_back(AddFilled(*store, 100 + i));
      store->ApplyChanges(0);
    }
    ASSERT_EQ(pages[9], pages[1] + 8) << "pages in file order";
    const int32_t damaged = pages[8];
    uint8_t byte = 0x5A;
    Patch(name_, 380 + int64_t{damaged} * 4096 + 40 + 1000, &byte, 1);
    const std::string alone =
        CaughtERZ([&] { ValueOf(*Open({.multi_user = true}, password), damaged); }).what();

    auto store = Open({.multi_user = true}, password);
    // Runs 1-3, 5 and 8-9, asked in any order and twice over: a read each
    // and one look at the journal for them all.
    const std::vector<int32_t> asked = {pages[9], pages[1], pages[5], pages[3],
                                        pages[2], pages[8], pages[1]};
    EXPECT_EQ(ReadCallsOf([&] {
                store->ReadPages(0, asked, [](const uint8_t*) { return true; });
              }),
              4);
    for (const int32_t page : asked) EXPECT_EQ(store->IsCached(page), page != damaged) << page;
    EXPECT_FALSE(store->IsCached(pages[4]));

    plat::ChildProcess child([&](plat::ChildProcess&) {
      auto other = Open({.multi_user = true}, password);
      SetValue(*other, pages[2], 777);
      other->ApplyChanges(0);
      return 0;
    });
    ASSERT_EQ(child.Wait(), 0);
    EXPECT_EQ(ValueOf(*store, pages[2]), 777);
    for (const int32_t i : {1, 3, 5, 9}) EXPECT_EQ(ValueOf(*store, pages[i]), 100 + i);
    const ERZException error = CaughtERZ([&] { ValueOf(*store, damaged); });
    EXPECT_EQ(error.NativeError(), 30446);
    EXPECT_EQ(error.what(), alone);
  }
}

// A commit records in the header which pages it wrote: a reader whose
// versions were read before it reads again only the versions of pages the
// record may hold, after another process's commits and its own alike. A
// commit that leaves no record (as older engines' do) makes it read all.
TEST_F(DiskPageManagerTest, ACommitMakesOthersReadAgainOnlyThePagesItWrote) {
  auto store = Create();
  const int32_t page = AddFilled(*store, 1);
  const int32_t other = AddFilled(*store, 5);
  store->ApplyChanges(0);
  TRZPageMarks marks;
  marks.Mark(other);
  ASSERT_FALSE(marks.MayHold(page)) << "pages of the test that share a mark";
  store->CloseDatabaseFile();
  store = Open({.multi_user = true});
  // No process changes a page without a commit; done behind the store's
  // back, it shows whether a version is read again.
  int32_t behind = 10;
  const auto change_behind_the_back = [&] {
    std::vector<uint8_t> bytes(4096);
    int fd = ::open(name_.c_str(), O_RDONLY);
    ASSERT_EQ(::pread(fd, bytes.data(), bytes.size(), store->GetPageOffset(page)), 4096);
    ::close(fd);
    StoreValue<int32_t>(++behind, bytes.data() + kDiskPageHeaderSize);
    StoreValue<int32_t>(1000 + 100 * behind, bytes.data() + kPageVersionOffset);
    StoreValue<uint32_t>(
        CalcCRC32(0, bytes.data() + kDiskPageHeaderSize, 4096 - kDiskPageHeaderSize),
        bytes.data() + kPageChecksumOffset);
    Patch(name_, store->GetPageOffset(page), bytes.data(), bytes.size());
  };
  const auto read_both = [&](int32_t& page_value, int32_t& other_value) {
    TRZStableReads scope(*store);
    page_value = ValueOf(*store, page);
    other_value = ValueOf(*store, other);
  };
  int32_t page_value = 0, other_value = 0;
  // The first scope reads the pages in, the second takes the counter.
  read_both(page_value, other_value);
  read_both(page_value, other_value);
  ASSERT_EQ(page_value, 1);
  change_behind_the_back();
  read_both(page_value, other_value);
  EXPECT_EQ(page_value, 1) << "the counter stands";

  CommitInAnotherProcess(other, 6);
  read_both(page_value, other_value);
  EXPECT_EQ(other_value, 6);
  EXPECT_EQ(page_value, 1) << "another process's commit did not write the page";

  SetValue(*store, other, 7);
  store->ApplyChanges(0);
  read_both(page_value, other_value);
  EXPECT_EQ(other_value, 7);
  EXPECT_EQ(page_value, 1) << "nor did this store's own commit";

  CommitInAnotherProcess(page, 8);
  CommitInAnotherProcess(other, 9);
  read_both(page_value, other_value);
  EXPECT_EQ(page_value, 8) << "two commits since, one of which wrote it";
  EXPECT_EQ(other_value, 9);

  change_behind_the_back();
  CommitInAnotherProcess(other, 10);
  const std::vector<uint8_t> none(TRZChangedPages::kStoredSize, 0);
  Patch(name_, TRZDatabaseHeader::kChangedPagesOffset, none.data(), none.size());
  read_both(page_value, other_value);
  EXPECT_EQ(page_value, behind) << "a commit without a record";
  EXPECT_EQ(other_value, 10);
}

TEST_F(DiskPageManagerTest, HeaderLockIsExclusiveBetweenProcesses) {
  auto store = Create();
  store->CloseDatabaseFile();
  store = Open({.multi_user = true});
  plat::ChildProcess child([&](plat::ChildProcess& self) {
    auto other = Open({.multi_user = true});
    if (!other->LockDatabase()) return 1;
    self.SignalReady();
    ::pause();
    return 0;
  });
  ASSERT_TRUE(child.WaitReady());
  EXPECT_EQ(NativeErrorOf([&] { store->GetPageCount(); }), 20236);
  EXPECT_EQ(NativeErrorOf([&] { AddFilled(*store, 1); }), 20231);
  child.Kill();
  child.Wait();
  EXPECT_EQ(store->GetPageCount(), 0);
}

}  // namespace
}  // namespace rz
