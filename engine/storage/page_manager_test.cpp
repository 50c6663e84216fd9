/*
 * Drives the page manager through a small in-memory store and checks which session sees which page
 * contents, what reaches the store, and which error codes misuse raises. The helpers below go
 * through the full cycle of getting or adding a page, changing it, giving it back and committing.
 * The tests then look at the outcome from two sides: through the manager's own queries, and
 * directly in the store's maps and read counter. An unchanged read counter is the proof that a
 * page came from the cache. The last tests use pages and page lists directly, with the store
 * serving only as their owner.
 */
#include "engine/storage/page_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/base/memory_manager.h"
#include "engine/base/test_helpers.h"

namespace rz {
namespace {

constexpr uint16_t kPageSize = 256;
constexpr uint16_t kHeaderSize = 40;
// The manager derives its capacity as min(1000, free memory / 64 KiB), so passing capacity times
// this figure yields exactly the capacity a test asks for: 16 * 65536 bytes gives 16 pages.
// Anything above 1000 would be cut to 1000.
constexpr int64_t kBytesPerCachedPage = 65536;

// A transactional store with a page header, whose committed pages are byte
// vectors; tests can make reads fail and set the versions it reports.
class FakeStore : public TRZPageManager {
 public:
  explicit FakeStore(int32_t cache_capacity = 1000, bool multi_user = false)
      : TRZPageManager(kPageSize, kHeaderSize, cache_capacity * kBytesPerCachedPage) {
    SetMultiUser(multi_user);
  }

  // Whole committed pages, header included, by page number. Each vector must be kPageSize long,
  // since a read copies its full length into a page buffer.
  std::map<int32_t, std::vector<uint8_t>> stored;
  std::set<int32_t> freed;
  std::set<int32_t> failing_reads;
  std::map<int32_t, int32_t> versions;  // absent: the version cannot be read
  // Read attempts, failed ones included. Tests compare it before and after an access to tell a
  // cached page from one read again.
  int32_t reads = 0;
  int32_t next = 0;

  // The first data byte as committed, bypassing cache and sessions. Raises std::out_of_range for a
  // page the store does not hold.
  uint8_t StoredByte(int32_t n) { return stored.at(n)[kHeaderSize]; }

 protected:
  void InternalAddPage(TRZPage& page) override {
    // A freed number is reused before a new one is made, the lowest first. With next = 3 and freed
    // = {1}, next goes to 4, the page gets number 1, and next is put back to 3.
    int32_t n = next++;
    if (!freed.empty()) {
      n = *freed.begin();
      freed.erase(freed.begin());
      --next;
    }
    page.SetPageNumber(n);
    page.AllocBuffer();
  }
  void InternalRemovePage(int32_t n) override {
    // A rollback also comes here to give back a number that was added but never written; erasing
    // an absent entry does nothing, so both cases work.
    stored.erase(n);
    freed.insert(n);
  }
  void InternalReadPage(TRZPage& page) override {
    ++reads;
    if (failing_reads.count(page.PageNumber())) throw ERZException(1, "read failed");
    // The page may arrive with a buffer already, as on a re-read or when a recycled one was handed
    // to it; only a page without one needs an allocation.
    if (page.GetBuffer() == nullptr) page.AllocBuffer();
    // For a number never committed, at() raises std::out_of_range before anything is copied. The
    // test of invisible added pages relies on that exception type.
    const std::vector<uint8_t>& bytes = stored.at(page.PageNumber());
    std::memcpy(page.GetBuffer(), bytes.data(), bytes.size());
  }
  void InternalWritePage(TRZPage& page) override {
    // Copies exactly one page, even if the page's buffer has grown beyond kPageSize.
    stored[page.PageNumber()].assign(page.GetBuffer(), page.GetBuffer() + kPageSize);
  }
  std::optional<int32_t> ReadStoredVersion(int32_t n) override {
    auto it = versions.find(n);
    if (it == versions.end()) return std::nullopt;
    return it->second;
  }
};

// Adds a page in session 0 holding byte value, commits it, returns its number.
int32_t CommittedPage(FakeStore& store, uint8_t value, uint8_t type = 10) {
  // AddPage returns the page already dirty, so the value set here is committed without a SetDirty
  // call.
  TRZPage* page = store.AddPage(0, type);
  page->GetData()[0] = value;
  // Taken while the page is still held: the commit may free the page object when the cache is
  // full.
  int32_t n = page->PageNumber();
  store.PutPage(page);
  store.ApplyChanges(0);
  return n;
}

// Changes a page in the session and gives it back dirty.
void ChangePage(FakeStore& store, int32_t session, int32_t n, uint8_t value) {
  TRZPage* page = store.GetPage(session, n, kAnyPageType);
  page->GetData()[0] = value;
  // Must come before PutPage, which looks at the dirty flag to decide whether the page moves into
  // the session's dirty list. Set later, the change would stay in the shared cache for others to
  // see.
  page->SetDirty(true);
  store.PutPage(page);
}

uint8_t ReadByte(FakeStore& store, int32_t session, int32_t n) {
  TRZPage* page = store.GetPage(session, n, kAnyPageType);
  // Copied out first, because PutPage may evict and free a page.
  uint8_t value = page->GetData()[0];
  store.PutPage(page);
  return value;
}

TEST(PageCache, UncommittedChangesArePrivateUntilCommit) {
  FakeStore store;
  int32_t n = CommittedPage(store, 1);
  ChangePage(store, 1, n, 2);
  EXPECT_EQ(ReadByte(store, 1, n), 2);
  // PutPage moved the changed page out of the shared cache, so session 2 finds nothing there and
  // gets the committed contents from the store.
  EXPECT_EQ(ReadByte(store, 2, n), 1);
  EXPECT_EQ(store.StoredByte(n), 1);
  store.ApplyChanges(1);
  EXPECT_EQ(store.StoredByte(n), 2);
  EXPECT_EQ(ReadByte(store, 2, n), 2);
  EXPECT_FALSE(store.HasDirtyPages(1));
}

TEST(PageCache, AddedPageIsInvisibleToOthersAndRollbackReturnsItsNumber) {
  FakeStore store;
  CommittedPage(store, 1);
  TRZPage* added = store.AddPage(1, 10);
  int32_t n = added->PageNumber();
  EXPECT_TRUE(added->Dirty());
  EXPECT_EQ(added->UseCount(), 1);
  EXPECT_EQ(added->PageType(), 10);
  store.PutPage(added);
  EXPECT_FALSE(store.IsCached(n));
  // The number is in neither session 2's dirty list nor the shared cache, so the lookup falls
  // through to the store, which has no such page.
  EXPECT_THROW(store.GetPage(2, n, kAnyPageType), std::out_of_range);  // not in the store
  store.RollbackSession(1);
  EXPECT_EQ(store.freed, std::set<int32_t>{n});
  EXPECT_FALSE(store.HasDirtyPages(1));
}

TEST(PageCache, RollbackKeepsRemovedPagesAndCommittedContents) {
  FakeStore store;
  int32_t n = CommittedPage(store, 1);
  ChangePage(store, 1, n, 2);
  // A removal is only noted until commit. The rollback forgets it along with the change, and since
  // session 1 did not add this page, its number is not given back either.
  store.RemovePage(1, n);
  store.RollbackSession(1);
  EXPECT_EQ(ReadByte(store, 1, n), 1);
  EXPECT_TRUE(store.freed.empty());
}

TEST(PageCache, CommitOfRemovedPageGivesItBackAndForgetsIt) {
  FakeStore store;
  int32_t n = CommittedPage(store, 1);
  EXPECT_TRUE(store.IsCached(n));
  store.RemovePage(0, n);
  store.ApplyChanges(0);
  EXPECT_EQ(store.freed, std::set<int32_t>{n});
  EXPECT_FALSE(store.IsCached(n));
}

// A transaction many times the cache's size keeps only DirtyPageLimit of
// its dirty pages in memory: the rest wait on disk, come back when used
// again, stay private, reach the store at commit and nowhere at rollback.
TEST(PageCache, DirtyPagesPastTheLimitWaitOnDiskAndComeBack) {
  constexpr int32_t kPages = 3000;
  // A quarter of 16 is 4, below the minimum, so DirtyPageLimit is 64 here and about 2900 of the
  // 3000 changed pages have to be spilled.
  constexpr int32_t kCapacity = 16;
  // Freed buffers kept for the next reads, at most.
  constexpr int32_t kSpares = 256;
  FakeStore store(kCapacity);
  for (int32_t n = 0; n < kPages; ++n) store.stored[n].assign(kPageSize, 1);
  store.next = kPages;
  // Gives 2 to 201, which fits a byte and never equals the committed value 1, so a lost change
  // cannot pass unnoticed.
  auto value = [](int32_t n) { return static_cast<uint8_t>(n % 200 + 2); };
  auto change_all = [&] {
    const int64_t before = EngineMemoryManager().AllocatedBytes();
    int64_t peak = 0;
    for (int32_t n = 0; n < kPages; ++n) {
      ChangePage(store, 0, n, value(n));
      peak = std::max(peak, EngineMemoryManager().AllocatedBytes() - before);
    }
    // The bound is 64 + 16 + 256 + 8 = 344 pages: dirty pages, cache, spare buffers and a little
    // slack. Holding all changes in memory would take 3000.
    EXPECT_LE(peak / kPageSize, TRZPageManager::kMinDirtyPages + kCapacity + kSpares + 8);
  };
  change_all();
  // Page 5 was changed early and has been spilled by now. Session 1 must still see the committed
  // 1, while session 0 gets its own 7 back from the spill file.
  EXPECT_EQ(ReadByte(store, 1, 5), 1);
  EXPECT_EQ(ReadByte(store, 0, 5), value(5));
  EXPECT_EQ(ReadByte(store, 0, kPages - 1), value(kPages - 1));
  store.RemovePage(0, 7);
  // Spilled pages count as uncommitted too. The refused Close frees nothing, so the rollback that
  // follows still has everything to undo.
  EXPECT_EQ(NativeErrorOf([&] { store.Close(); }), 20097);
  store.RollbackSession(0);
  EXPECT_FALSE(store.HasDirtyPages(0));
  for (int32_t n : {0, 7, 1500, kPages - 1}) EXPECT_EQ(ReadByte(store, 0, n), 1) << n;

  // The same changes again after a rollback, to show that spilling starts afresh and that a commit
  // writes pages held in memory and on disk alike.
  change_all();
  store.RemovePage(0, 7);
  store.ApplyChanges(0);
  EXPECT_FALSE(store.HasDirtyPages(0));
  EXPECT_EQ(store.freed, std::set<int32_t>{7});
  int32_t wrong = 0;
  for (int32_t n = 0; n < kPages; ++n) {
    // Page 7 is tested for first because StoredByte would raise for a removed page. Mismatches are
    // counted so that a failure gives one message instead of thousands.
    if (n != 7 && store.StoredByte(n) != value(n)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  store.Close();
}

TEST(PageCache, SessionsThatNeverAskedDoNothing) {
  FakeStore store;
  store.ApplyChanges(7);
  store.RollbackSession(7);
  EXPECT_EQ(store.CachedPageCount(), 0);
}

TEST(PageCache, UseCountRule) {
  FakeStore store;
  int32_t n = CommittedPage(store, 1);
  TRZPage* first = store.GetPage(1, n, kAnyPageType);
  TRZPage* again = store.GetPage(1, n, kAnyPageType);
  EXPECT_EQ(first, again);
  EXPECT_EQ(first->UseCount(), 2);
  // The refused attempt must not count as a use: two PutPage calls by session 1 are enough below
  // to free the page for session 2.
  EXPECT_EQ(NativeErrorOf([&] { store.GetPage(2, n, kAnyPageType); }), 20090);
  EXPECT_EQ(NativeErrorOf([&] { store.ApplyChanges(1); }), 20152);
  store.PutPage(first);
  EXPECT_EQ(NativeErrorOf([&] { store.ApplyChanges(1); }), 20152);
  store.PutPage(again);
  // Only the committing session's own pages in use stop its commit.
  TRZPage* other = store.GetPage(2, n, kAnyPageType);
  EXPECT_NO_THROW(store.ApplyChanges(1));
  EXPECT_EQ(NativeErrorOf([&] { store.ApplyChanges(2); }), 20152);
  store.PutPage(other);
  EXPECT_NO_THROW(store.ApplyChanges(2));
  EXPECT_EQ(ReadByte(store, 2, n), 1);
}

TEST(PageCache, Errors) {
  FakeStore store;
  int32_t n = CommittedPage(store, 1, 10);
  EXPECT_EQ(NativeErrorOf([&] { store.GetPage(kNoSessionId, n, kAnyPageType); }), 20186);

  TRZPage* in_use = store.AddPage(1, 10);
  // An added page sits in the dirty list while in use, which is reported as 20086 and not as the
  // 20152 raised for a clean page still held.
  EXPECT_EQ(NativeErrorOf([&] { store.ApplyChanges(1); }), 20086);
  EXPECT_EQ(NativeErrorOf([&] { store.RollbackSession(1); }), 20088);
  store.PutPage(in_use);
  // The pointer is still good after PutPage, because the dirty page now lives in session 1's dirty
  // list. Clearing its flag there creates the forbidden state of a clean page in that list.
  in_use->SetDirty(false);
  EXPECT_EQ(NativeErrorOf([&] { store.ApplyChanges(1); }), 20085);
  EXPECT_EQ(NativeErrorOf([&] { store.RollbackSession(1); }), 20087);
  // The failed commit and rollback left the page in place, so restoring the flag is enough for the
  // final rollback to succeed.
  in_use->SetDirty(true);
  store.RollbackSession(1);
}

TEST(PageCache, FailedReadOrTypeCheckLeavesNothingCached) {
  FakeStore store;
  int32_t n = CommittedPage(store, 1, 10);
  store.Close();  // empties the cache: the next GetPage reads
  // The page is stored with type 10. The type can be checked only after the read, so the page has
  // already entered the cache and must be taken out again.
  EXPECT_EQ(NativeErrorOf([&] { store.GetPage(0, n, 11); }), 20153);
  EXPECT_FALSE(store.IsCached(n));
  store.failing_reads.insert(n);
  EXPECT_THROW(store.GetPage(0, n, 10), ERZException);
  EXPECT_FALSE(store.IsCached(n));
  store.failing_reads.clear();
  EXPECT_EQ(ReadByte(store, 0, n), 1);
}

TEST(PageCache, CommitReplacesCleanCopyOfOtherSession) {
  FakeStore store;
  int32_t n = CommittedPage(store, 1);
  ChangePage(store, 1, n, 2);
  EXPECT_EQ(ReadByte(store, 2, n), 1);  // session 2 caches a clean copy
  store.ApplyChanges(1);
  // The written page took the place of session 2's clean copy; a count of 2 would mean two pages
  // with one number.
  EXPECT_EQ(store.CachedPageCount(), 1);
  int32_t reads = store.reads;
  EXPECT_EQ(ReadByte(store, 2, n), 2);
  EXPECT_EQ(store.reads, reads);  // served by the written page
}

TEST(PageCache, CommitDetachesCleanCopyStillInUse) {
  FakeStore store;
  int32_t n = CommittedPage(store, 1);
  ChangePage(store, 1, n, 2);
  TRZPage* stale = store.GetPage(2, n, kAnyPageType);
  // Session 1 holds no page itself, so its commit goes through although session 2 is using the old
  // copy, which is detached instead of freed.
  store.ApplyChanges(1);
  EXPECT_EQ(stale->GetData()[0], 1);  // its user keeps working on it
  // A detached page that is clean is freed here. Filing it back would bring the old contents into
  // the cache again.
  store.PutPage(stale);
  EXPECT_EQ(store.CachedPageCount(), 1);
  EXPECT_EQ(ReadByte(store, 2, n), 2);
}

TEST(PageCache, WrittenPagesAreFreedWhenCacheIsFull) {
  FakeStore store(1);
  int32_t a = CommittedPage(store, 1);
  int32_t b = CommittedPage(store, 2);
  EXPECT_TRUE(store.IsCached(a));
  // Page a already fills the capacity of 1, so b is written to the store and then freed. The next
  // read of b therefore costs one store read.
  EXPECT_FALSE(store.IsCached(b));
  int32_t reads = store.reads;
  EXPECT_EQ(ReadByte(store, 0, b), 2);
  EXPECT_EQ(store.reads, reads + 1);
}

TEST(PageCache, EvictionFreesOneUnusedPagePerPutAndNeverOneInUse) {
  FakeStore small(2);
  std::vector<int32_t> pages;
  for (uint8_t i = 0; i < 5; ++i) {
    small.stored[i].assign(kPageSize, i);
    pages.push_back(i);
  }
  TRZPage* oldest = small.GetPage(0, pages[0], kAnyPageType);  // stays in use
  for (int i = 1; i < 5; ++i) EXPECT_EQ(ReadByte(small, 0, pages[i]), i);
  EXPECT_EQ(small.CachedPageCount(), 5);  // the oldest is in use: nothing goes
  small.PutPage(oldest);                  // page 0 is fresh now; page 1 is the oldest
  EXPECT_EQ(small.CachedPageCount(), 4);  // one page per PutPage
  EXPECT_FALSE(small.IsCached(pages[1]));
  // Served from the cache, but its PutPage evicts once more: page 2 goes and the count falls from
  // 4 to 3, still one above the capacity.
  EXPECT_EQ(ReadByte(small, 0, pages[0]), 0);
  EXPECT_EQ(small.CachedPageCount(), 3);
  EXPECT_FALSE(small.IsCached(pages[2]));
  EXPECT_TRUE(small.IsCached(pages[0]));
}

TEST(PageCache, AScanLongerThanTheCacheLeavesThePagesUsedAgain) {
  constexpr int32_t kCapacity = 32;
  FakeStore store(kCapacity);
  for (int32_t n = 0; n < 300; ++n) store.stored[n].assign(kPageSize, static_cast<uint8_t>(n));
  // Pages 0-3 are used again after other pages came in, as an index's
  // upper pages are; then a scan stands on every page of a large table for
  // a few uses each.
  for (int32_t n = 0; n < 12; ++n) ReadByte(store, 0, n);
  // Between the first and second use of these pages, 8 to 11 others came in, which earns them
  // protection. The three uses in a row during the scan do not, as nothing comes in between them.
  for (int32_t n = 0; n < 4; ++n) ReadByte(store, 0, n);
  for (int32_t n = 12; n < 300; ++n) {
    for (int use = 0; use < 3; ++use) EXPECT_EQ(ReadByte(store, 0, n), static_cast<uint8_t>(n));
  }
  EXPECT_LE(store.CachedPageCount(), kCapacity);
  // Taken after the scan of 288 pages, nine times the capacity, so that only the four reads below
  // can change it.
  const int32_t reads = store.reads;
  for (int32_t n = 0; n < 4; ++n) EXPECT_EQ(ReadByte(store, 0, n), n);
  EXPECT_EQ(store.reads, reads) << "the scan flushed the pages used again";
  EXPECT_FALSE(store.IsCached(4)) << "a page used once went with the scan";
}

TEST(PageCache, FreedPageBuffersServeTheNextReadsAndStayChecked) {
  FakeStore store;
  TRZPage freed(store, 1, 0);
  freed.AllocBuffer();
  const uint8_t* buffer = freed.GetBuffer();
  freed.FreeBuffer();
  TRZPage read(store, 2, 0);
  // Unlike AllocBuffer this leaves the contents undefined, since a read overwrites them. The equal
  // address shows the buffer came from the store's spares.
  read.AllocReadBuffer();
  EXPECT_EQ(read.GetBuffer(), buffer);
  read.AllocBuffer();  // a new page's buffer is cleared, a spare one too
  EXPECT_EQ(read.GetBuffer(), buffer);
  EXPECT_EQ(read.GetData()[0], 0);
  // A buffer written past its end is not kept: freeing it reports the overrun.
  read.GetBuffer()[kPageSize] = 0;
  EXPECT_EQ(NativeErrorOf([&] { read.FreeBuffer(); }), 30137);
}

TEST(PageCache, RevalidationReReadsUnlessTheVersionIsKnownUnchanged) {
  FakeStore store(1000, true);
  int32_t n = CommittedPage(store, 1);
  int32_t version = LoadValue<int32_t>(store.stored[n].data() + kPageVersionOffset);
  // The reported version matches the one in the cached page's header, so the multi-user check
  // finds the copy current without reading it.
  store.versions[n] = version;
  int32_t reads = store.reads;
  EXPECT_EQ(ReadByte(store, 0, n), 1);
  EXPECT_EQ(store.reads, reads);  // unchanged: the cached copy serves

  // Written straight into the store, behind the manager's back; only the differing version tells
  // it that the cached copy is out of date.
  store.stored[n][kHeaderSize] = 9;  // another process wrote the page
  store.versions[n] = version + 1;
  EXPECT_EQ(ReadByte(store, 0, n), 9);

  store.stored[n][kHeaderSize] = 10;
  store.versions.erase(n);  // the version read fails: never trust the cache
  EXPECT_EQ(ReadByte(store, 0, n), 10);

  store.failing_reads.insert(n);  // and a failed re-read raises, dropping it
  EXPECT_THROW(store.GetPage(0, n, kAnyPageType), ERZException);
  EXPECT_FALSE(store.IsCached(n));
}

TEST(PageCache, CloseRefusesUncommittedPagesAndDestructorDoesNot) {
  auto store = std::make_unique<FakeStore>();
  store->PutPage(store->AddPage(1, 10));
  EXPECT_EQ(NativeErrorOf([&] { store->Close(); }), 20097);
  store.reset();  // rolls back silently
}

TEST(Page, InitHeaderAndBufferGrowth) {
  FakeStore store;
  TRZPage page(store, 3, 0);
  // A page has no buffer until one is allocated or lent to it, and there is nothing to grow before
  // that.
  EXPECT_EQ(NativeErrorOf([&] { page.SetBufferSize(kPageSize); }), 20038);
  page.AllocBuffer();
  const uint8_t* b = page.GetBuffer();
  EXPECT_EQ(std::memcmp(b, "ABSP", 4), 0);
  EXPECT_EQ(LoadValue<int32_t>(b + kPageNextOffset), -1);
  EXPECT_EQ(LoadValue<int32_t>(b + kPageOwnerOffset), -1);
  EXPECT_EQ(LoadValue<int32_t>(b + kPageReservedIntOffset), -1);
  EXPECT_EQ(page.GetData(), b + kHeaderSize);
  EXPECT_EQ(page.GetDataSize(), kPageSize - kHeaderSize);
  EXPECT_EQ(NativeErrorOf([&] { page.SetBufferSize(kPageSize - 1); }), 20039);
  page.GetData()[0] = 7;
  page.SetBufferSize(kPageSize * 2);
  EXPECT_EQ(page.GetData()[0], 7);

  std::vector<uint8_t> store_buffer(kPageSize, 5);
  page.UseBorrowedBuffer(store_buffer.data());
  // A borrowed buffer belongs to the store and cannot be resized in place. Growing moves the page
  // to a buffer of its own and copies the contents, up to the last of the 256 borrowed bytes.
  page.SetBufferSize(kPageSize + 8);
  EXPECT_TRUE(page.OwnsBuffer());
  EXPECT_NE(page.GetBuffer(), store_buffer.data());
  EXPECT_EQ(page.GetBuffer()[kPageSize - 1], 5);
}

TEST(SortedPageList, KeepsOrderAndReportsMisuse) {
  FakeStore store;
  TRZSortedPageList list;
  // An empty list has its own code; deleting an absent number from a list with entries raises
  // 20166.
  EXPECT_EQ(NativeErrorOf([&] { list.Delete(1); }), 20165);
  // Inserted out of order on purpose: lookup and extraction go by number, while FindOldest goes by
  // use, which makes 5 the oldest and 3 the newest.
  for (int32_t n : {5, 1, 3}) list.Insert(std::make_unique<TRZPage>(store, n, 0));
  EXPECT_EQ(list.Find(3)->PageNumber(), 3);
  EXPECT_EQ(list.Find(4), nullptr);
  EXPECT_EQ(list.FindOldest()->PageNumber(), 5);
  list.Touch(*list.Find(5));
  EXPECT_EQ(list.FindOldest()->PageNumber(), 1);
  EXPECT_EQ(NativeErrorOf([&] { list.Delete(4); }), 20166);
  TRZPage stranger(store, 9, 0);
  // Touch needs a page that is in the list, so one merely made for the same store is refused.
  EXPECT_EQ(NativeErrorOf([&] { list.Touch(stranger); }), 20167);
  list.Delete(1);
  EXPECT_EQ(list.FindOldest()->PageNumber(), 3) << "the use order survives a removal";
  list.Delete(3);
  EXPECT_EQ(list.FindOldest()->PageNumber(), 5);
  // A list of one entry still compares: another number is not deleted.
  EXPECT_EQ(NativeErrorOf([&] { list.Delete(4); }), 20166);
  EXPECT_EQ(list.Count(), 1);
  for (int32_t n : {9, 2, 7}) list.Insert(std::make_unique<TRZPage>(store, n, 0));
  std::vector<int32_t> handed_over;
  for (const auto& page : list.ExtractAll()) handed_over.push_back(page->PageNumber());
  EXPECT_EQ(handed_over, (std::vector<int32_t>{2, 5, 7, 9})) << "in page order";
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.FindOldest(), nullptr);
}

TEST(SortedPageList, ProbationGoesFirstAndTheProtectedChainKeepsItsLimit) {
  FakeStore store;
  TRZSortedPageList list;
  list.SetProtectedLimit(2);
  // Inserted without the probation flag, these two go to the protected chain and fill its limit of
  // 2.
  for (int32_t n : {1, 2}) list.Insert(std::make_unique<TRZPage>(store, n, 0));
  list.Insert(std::make_unique<TRZPage>(store, 3, 0), true);
  EXPECT_EQ(list.FindOldest()->PageNumber(), 3) << "on probation, though the newest";
  list.Touch(*list.Find(3));  // used again at once: still on probation
  EXPECT_EQ(list.FindOldest()->PageNumber(), 3);
  // Brings in enough pages that the next use of page 3 counts as a later one and not as part of
  // the same visit.
  for (int32_t n = 10; n < 10 + TRZSortedPageList::kProbationDistance; ++n) {
    list.Insert(std::make_unique<TRZPage>(store, n, 0), true);
  }
  // Protecting page 3 would make three protected pages, so page 1, the least recently used,
  // returns to probation. It goes in behind the pages from 10 on, which is why 10 is named next
  // and 1 only after they are deleted.
  list.Touch(*list.Find(3));  // used again later: protected, page 1 put back
  EXPECT_EQ(list.FindOldest()->PageNumber(), 10);
  for (int32_t n = 10; n < 10 + TRZSortedPageList::kProbationDistance; ++n) list.Delete(n);
  EXPECT_EQ(list.FindOldest()->PageNumber(), 1);
  list.Delete(1);
  EXPECT_EQ(list.FindOldest()->PageNumber(), 2) << "the protected pages last";
}

}  // namespace
}  // namespace rz
