#pragma once

// The page cache in front of every page store, and who may see which page.
//
// A page object lives in exactly one place:
//   - the shared cache: pages whose contents are committed (clean), plus
//     pages some session has got with GetPage and not yet given back;
//   - one session's dirty list: pages that session changed or added and has
//     not committed; no other session ever finds them;
//   - detached: an in-use page whose number another commit replaced in the
//     shared cache; its user keeps it until PutPage, which then files it
//     (dirty: into the user's dirty list) or frees it. Nobody else finds it.
//
// Rules that follow:
//   - GetPage looks in the caller's dirty list (and spilled pages) first,
//     then the shared cache,
//     then reads the committed contents from the store. So a session sees
//     its own changes; every other session sees committed contents only.
//   - A page is used by one session at a time (use count > 0 with another
//     session id raises 20090). PutPage of a dirty page moves it from the
//     shared cache into its session's dirty list: from then on it is that
//     session's private copy.
//   - The shared cache never holds two pages with one number: a commit, an
//     added page and a removal each replace whatever copy of that number the
//     cache held, and a page whose read or type check failed is dropped from
//     it at once.
//   - A session keeps at most DirtyPageLimit dirty pages in memory: past it,
//     its least recently used unused ones go to its spill file
//     (spill_file.h; sealed for a store of encrypted pages) and come back
//     into its dirty list when got again. Index pages count too: a split
//     gives back what the page's buffer grew by, so it can be spilled.
//     They are dirty pages all the same, only held on disk: a transaction
//     larger than the cache does not grow the program by its size.
//   - ApplyChanges writes a session's dirty pages, spilled ones included, to
//     the store in page order and files them as clean in the shared cache
//     (or frees them when the cache is full). RollbackSession frees them and
//     gives the session's added page numbers back to the store; committed
//     contents are never touched.
//   - Eviction frees at most one unused page per PutPage, the next one the
//     shared cache names (least recently used, pages on probation first:
//     sorted_page_list.h), and never a page in use.
//   - A big scan (a walk in file order over a table larger than an eighth
//     of the cache, or than kBigScanPages however large the cache) passes
//     the pages it reads ahead through a ring of
//     kRingPages: they stay on probation however it uses them, and the
//     oldest leaves the cache, unused, when the ring is full. So one walk
//     over the rental lines neither flushes the pages other statements
//     keep nor grows the program by the table's size. A page read ahead
//     again soon after it left the ring (among the last capacity numbers
//     that left it) is wanted by more than one walk and is cached as any
//     page: a table walked again and again stays cached as far as the
//     cache holds it.
//
// Stores that are not transactional (the in-memory and temporary stores)
// cannot undo: their pages share or outlive the changes. For them a rollback
// applies the session's changes like a commit, so the pages that records
// and indexes reference stay allocated and consistent with each other.
//
// The manager has no lock: callers hold the owning database's lock.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <unordered_set>
#include <vector>

#include "engine/base/containers.h"
#include "engine/base/memory_manager.h"
#include "engine/storage/page.h"
#include "engine/storage/sorted_page_list.h"
#include "engine/storage/spill_file.h"
#include "platform/rtl/stream.h"

namespace rz {

inline constexpr int32_t kSystemSessionId = -2;
inline constexpr int32_t kNoSessionId = -1;
// The expected page type that accepts any type.
inline constexpr uint8_t kAnyPageType = 255;

// The cache capacity for a free physical memory figure: min(1000, free / 64 KiB).
int32_t CacheCapacityFor(int64_t free_memory);
// The cache capacity for a store of stored_pages pages of page_size bytes:
// enough for every page of it, at least the figure above, but never more
// than a quarter of the free memory nor more than kMaxCacheBytes of pages.
// The bound keeps what statements use again (the items and members the
// reports join, the indexes a lookup goes down) and leaves the tables
// walked whole, the rental lines, to the system's cache of the file, which
// every copy of the program on the machine shares: a walk reads them from
// there into the buffers of the pages it recycles. Several copies run on
// one shop PC a whole day, so each stays small.
inline constexpr int64_t kMaxCacheBytes = int64_t{64} << 20;
int32_t CacheCapacityFor(int64_t free_memory, int32_t stored_pages, int32_t page_size);

// A seed for a page manager's first page versions, different for each
// manager and each process, forked ones included; the system's random
// source is asked once per process (temporary tables make managers on every
// statement).
uint32_t NextVersionSeed();

class TRZPageManager {
 public:
  // free_memory sets the cache capacity (CacheCapacityFor).
  TRZPageManager(uint16_t page_size, uint16_t header_size, int64_t free_memory);
  // Never raises: pages of sessions still open are dropped, as a rollback
  // would; Close reports them instead.
  virtual ~TRZPageManager();
  TRZPageManager(const TRZPageManager&) = delete;
  TRZPageManager& operator=(const TRZPageManager&) = delete;

  virtual int32_t GetPageCount() { return page_count_; }
  // The page count as last read, without asking the file: the bound of a
  // walk that asks GetPageCount only once it passes it.
  virtual int32_t KnownPageCount() { return GetPageCount(); }
  virtual void LoadFromStream(plat::TStream& /*stream*/) {}
  virtual void SaveToStream(plat::TStream& /*stream*/) {}
  // The page goes back to the store when the session commits.
  virtual void RemovePage(int32_t session_id, int32_t page_number);
  // The page as the session may see it, in use once more; give it back with
  // PutPage. Raises 20186 for session -1, 20090 when another session uses
  // the page, 20153 when a freshly read page (header size > 0) is not of the
  // expected type (kAnyPageType accepts any).
  virtual TRZPage* GetPage(int32_t session_id, int32_t page_number, uint8_t page_type);
  // Commit: the session's removals reach the store, its dirty pages are
  // written. Raises 20152 while a page it got is not given back, 20085 and
  // 20086 for a dirty-list page that is clean or in use.
  virtual void ApplyChanges(int32_t session_id);

  // A new page numbered by the store, dirty, in use once, private to the
  // session. Raises 20064 when the store gives no number.
  TRZPage* AddPage(int32_t session_id, uint8_t page_type);
  // Gives a page got with GetPage or AddPage back.
  void PutPage(TRZPage* page);
  // A walk about to step onto page `first` whose pages lie in file order
  // says so: a store that reads a run of pages in one go faster than one by
  // one (the disk store) reads up to count pages from first on that
  // nobody's list holds, and caches those whose stored bytes `belongs`
  // accepts (it sees them as stored: header plain, data maybe encrypted).
  // Only a hint: a page it cannot read or check is left to the GetPage that
  // asks for it, which reports what is wrong.
  // A big scan (PassesThroughRing) says so by passing: the pages go
  // through the ring.
  virtual void ReadAhead(int32_t /*session_id*/, int32_t /*first*/, int32_t /*count*/,
                         bool /*passing*/,
                         const std::function<bool(const uint8_t* stored)>& /*belongs*/) {}
  // A lookup about to get the pages numbered, in any order and scattered
  // (the record pages an index range points to) says so: a store that
  // reads several pages in one go faster than one by one (the disk store)
  // reads those nobody's list holds in page order, one read for each run
  // of adjacent ones, and caches those whose stored bytes `belongs`
  // accepts, as ReadAhead does. Only a hint, as ReadAhead is.
  virtual void ReadPages(int32_t /*session_id*/, std::vector<int32_t> /*page_numbers*/,
                         const std::function<bool(const uint8_t* stored)>& /*belongs*/) {}
  // Whether a walk in file order over a table of table_pages pages is a big
  // scan, whose pages read ahead pass through the ring.
  // A cache sized for the working set is no reason to keep a table walked
  // once: a preview summing a 50 MB table would grow the program by it.
  bool PassesThroughRing(int64_t table_pages) const {
    return table_pages > std::min<int64_t>(cache_capacity_ / 8, kBigScanPages);
  }
  static constexpr int64_t kBigScanPages = 4096;
  // Drops the session's dirty pages and gives its added page numbers back;
  // raises 20087 and 20088 for a dirty-list page that is clean or in use.
  // On a store that is not transactional this applies the changes instead.
  void RollbackSession(int32_t session_id);
  // Runs at every rollback of a session's pages, before they are dropped,
  // so that an owner forgets what it meant to add to them.
  void SetBeforeRollback(std::function<void(int32_t session_id)> before) {
    before_rollback_ = std::move(before);
  }
  // Frees every cached page; no page may be in use. Raises 20097, freeing
  // nothing, while a session has uncommitted pages.
  void Close();

  uint16_t PageSize() const { return page_size_; }
  uint16_t HeaderSize() const { return header_size_; }
  uint16_t DataSize() const { return static_cast<uint16_t>(page_size_ - header_size_); }
  int32_t CacheCapacity() const { return cache_capacity_; }
  // The most dirty pages a session keeps in memory: a quarter of the
  // cache's capacity, so that the cache and one session's changes stay
  // near the capacity together, but never fewer than kMinDirtyPages.
  int32_t DirtyPageLimit() const { return std::max(cache_capacity_ / 4, kMinDirtyPages); }
  static constexpr int32_t kMinDirtyPages = 64;
  // The free memory figure the manager was made with.
  int64_t FreeMemory() const { return free_memory_; }
  bool MultiUser() const { return multi_user_; }
  // Pages now in the shared cache.
  int32_t CachedPageCount() const { return shared_cache_.Count(); }
  bool IsCached(int32_t page_number) const { return shared_cache_.Find(page_number) != nullptr; }
  // Whether the session has uncommitted pages, in memory or spilled.
  bool HasDirtyPages(int32_t session_id) const;
  // The session's uncommitted pages held in memory, and those in its spill
  // file.
  int32_t DirtyPagesInMemory(int32_t session_id) const;
  int32_t SpilledPages(int32_t session_id) const;
  // Whether a rollback undoes changes (see the top of this file).
  virtual bool Transactional() const { return true; }

 protected:
  // Give the new page a number (-1 when none is left) and a buffer.
  virtual void InternalAddPage(TRZPage& page) = 0;
  virtual void InternalRemovePage(int32_t page_number) = 0;
  virtual void InternalReadPage(TRZPage& page) = 0;
  virtual void InternalWritePage(TRZPage& page) = 0;
  // The version the store holds for the page; nullopt when it cannot tell.
  // Asked only on a multi-user store.
  virtual std::optional<int32_t> ReadStoredVersion(int32_t /*page_number*/) { return std::nullopt; }
  // Whether the store keeps its pages encrypted, so that the pages a
  // session spills must not reach the disk in clear either.
  virtual bool SealsSpilledPages() const { return false; }

  void SetPageCount(int32_t count) { page_count_ = count; }
  // How many pages from first on, at most count, are in neither the
  // session's dirty list nor the shared cache.
  int32_t UnheldRun(int32_t session_id, int32_t first, int32_t count) const;
  // A page read ahead: a page object with a buffer (the oldest unused
  // page's when the cache is full) for the store to fill, then filed into
  // the shared cache on probation, where a walk's pages turn over, and
  // into the ring when passing.
  std::unique_ptr<TRZPage> NewReadAheadPage(int32_t session_id, int32_t page_number);
  void CacheReadAheadPage(std::unique_ptr<TRZPage> page, bool passing);
  // A smaller capacity frees the surplus pages one per PutPage, as eviction
  // always does.
  void SetCacheCapacity(int32_t capacity);
  // The pages the session added since its last commit or rollback; null
  // when it has none.
  const TRZIntegerArray* AddedPages(int32_t session_id) const;
  void SetMultiUser(bool multi_user) { multi_user_ = multi_user; }

 private:
  friend class TRZPage;

  struct SessionPages {
    explicit SessionPages(int32_t id) : session_id(id) {}
    int32_t session_id;
    TRZSortedPageList dirty;
    TRZIntegerArray added{0, 10, 100};
    TRZIntegerArray removed{0, 10, 100};
    // Pages this session has got and not given back, wherever they are
    // held: a commit looks for them only when there are some, since on a
    // store that keeps every page cached the look is a walk of the whole
    // cache for every change.
    int32_t pages_in_use = 0;
    // Dirty pages past the limit, by number: their slots in spill_file,
    // made on first need. A spill file that failed is not tried again until
    // the next commit or rollback: the pages stay in memory instead.
    std::map<int32_t, int64_t> spilled;
    std::unique_ptr<TRZSpillFile> spill_file;
    bool spill_failed = false;

    // Whether the session holds a change of the page, in memory or spilled.
    bool Changed(int32_t page_number) const {
      return dirty.Find(page_number) != nullptr || spilled.contains(page_number);
    }
    // Gives a spilled page's slot back; the next spilled page.
    std::map<int32_t, int64_t>::iterator FreeSpilled(std::map<int32_t, int64_t>::iterator page) {
      spill_file->Free(page->second);
      return spilled.erase(page);
    }
  };

  SessionPages* FindSession(int32_t session_id) const;
  SessionPages& FindOrAddSession(int32_t session_id);
  // Counts the page in use by its session once more, or once less.
  void CountUse(SessionPages& session, TRZPage& page);
  void CountRelease(TRZPage& page);
  // Reads a new page into the shared cache; a failed read or type check
  // leaves nothing behind.
  TRZPage* ReadIntoCache(int32_t session_id, int32_t page_number, uint8_t page_type);
  // Takes whatever copy of the number the shared cache holds out of it: an
  // unused one is freed, one in use is detached.
  void DropFromSharedCache(int32_t page_number);
  // Files a page detached from every list once its user gives it back.
  void ReleaseDetached(TRZPage* page);
  void EvictOne();
  // The ring's oldest page leaves it: out of the cache when unused, and its
  // number among those that left.
  void LeaveRing();
  // A page-size buffer of EngineMemoryManager, contents undefined: a spare
  // one when there is one.
  uint8_t* TakeSpareBuffer();
  // Takes an own page buffer and nulls the pointer: kept among the spares
  // while there are fewer than kSpareBuffers and it is an intact block of
  // page size, else freed (raising as FreeAndNillMem does).
  void KeepSpareBuffer(uint8_t*& buffer);
  // A full cache hands its oldest unused page's buffer to a page about to
  // be read in, instead of evicting that page after the read: a walk
  // longer than the cache allocates and zeroes no buffer per page.
  void RecycleOldestBuffer(TRZPage& fresh);
  void WriteDirtyPages(SessionPages& session);
  // Spills the session's least recently used unused dirty pages past
  // DirtyPageLimit.
  void SpillSurplus(SessionPages& session);
  // A spilled page read back, dirty, its slot still taken.
  std::unique_ptr<TRZPage> ReadSpilled(SessionPages& session, int32_t page_number, int64_t slot);
  // Forgets the session's spilled pages and its spill file.
  static void DropSpilled(SessionPages& session);

  // Buffers of pages freed, handed to the pages read next: pages come and
  // go by the thousand while a table larger than the cache is read.
  class SpareBuffers {
   public:
    SpareBuffers() = default;
    ~SpareBuffers();
    SpareBuffers(const SpareBuffers&) = delete;
    SpareBuffers& operator=(const SpareBuffers&) = delete;
    std::vector<uint8_t*>& Buffers() { return buffers_; }

   private:
    std::vector<uint8_t*> buffers_;
  };
  static constexpr size_t kSpareBuffers = 256;

  // Page numbers in the order they came, as many as a limit: the pages
  // that left the ring lately.
  class RecentNumbers {
   public:
    void Add(int32_t number, size_t limit);
    bool Contains(int32_t number) const { return numbers_.contains(number); }

   private:
    std::deque<int32_t> order_;
    std::unordered_multiset<int32_t> numbers_;
  };
  // Four reads ahead: as many buffers as the spares keep.
  static constexpr size_t kRingPages = 256;

  int64_t free_memory_;
  int32_t cache_capacity_;
  // Before every page list: the pages they free on destruction give their
  // buffers back here.
  SpareBuffers spare_buffers_;
  TRZSortedPageList shared_cache_;
  std::vector<std::unique_ptr<SessionPages>> sessions_;
  std::vector<std::unique_ptr<TRZPage>> detached_;
  std::function<void(int32_t)> before_rollback_;
  // The numbers of the pages in the ring, oldest first.
  std::deque<int32_t> ring_;
  RecentNumbers left_ring_;
  uint16_t page_size_;
  uint16_t header_size_;
  int32_t page_count_ = 0;
  bool multi_user_ = false;
  std::minstd_rand version_random_{NextVersionSeed()};
};

}  // namespace rz
