/*
 * Hands out pages by number and keeps a session's changes apart from the shared cache until they
 * are written or dropped. GetPage looks in the session's dirty list, its spill file and the shared
 * cache, in that order, and then reads the store. A GetPage or AddPage is matched by a PutPage;
 * when the last use of a changed page ends, PutPage moves it from the shared cache to the
 * session's dirty list. ApplyChanges writes that list and the spilled pages, while RollbackSession
 * discards them on a transactional store. A page replaced while in use waits in the detached list
 * for its PutPage.
 */
#include "engine/storage/page_manager.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "engine/base/first_failure.h"
#include "engine/base/rz_exception.h"

namespace rz {

namespace {

// The number of this process, asked of the system once per process: a
// forked child forgets its parent's.
uint32_t ProcessNumber() {
  static std::atomic<uint32_t> number{0};
  // The first call registers the fork handler. If that fails, a child could keep its parent's
  // number, so the system is then asked on every call.
  static const bool forgotten_in_children = [] {
    return ::pthread_atfork(nullptr, nullptr, [] { number = 0; }) == 0;
  }();
  uint32_t known = number.load(std::memory_order_relaxed);
  if (known == 0 || !forgotten_in_children) {
    known = static_cast<uint32_t>(::getpid());
    number.store(known, std::memory_order_relaxed);
  }
  return known;
}

}  // namespace

uint32_t NextVersionSeed() {
  static const uint32_t base = std::random_device{}();
  static std::atomic<uint32_t> count{0};
  // A forked process inherits base and count: without its own number in
  // the seed it would give its added pages the same versions as its parent
  // and its siblings, and another process would take a page added anew for
  // the copy it has cached.
  const uint32_t process = ProcessNumber() * 0x85EBCA6Bu;
  // Both multipliers are odd, so multiplying modulo 2^32 does not map two different inputs to one
  // value. Within a process a seed therefore repeats only after count has wrapped.
  return (base ^ process) + 0x9E3779B9u * ++count;
}

// One page per 64 KiB of free memory, at most 1000: 10 MiB gives 160 pages, and a negative amount
// gives 0.
int32_t CacheCapacityFor(int64_t free_memory) {
  return static_cast<int32_t>(std::clamp<int64_t>(free_memory / 65536, 0, 1000));
}

// Wants room for the stored pages, at least 1000, within kMaxCacheBytes, but takes no more than a
// quarter of the free memory. With 64 MiB free and pages of 4096 bytes that quarter holds 4096
// pages, so 5000 stored pages would not all fit. A page size below 1 counts as 1, which avoids
// dividing by zero.
int32_t CacheCapacityFor(int64_t free_memory, int32_t stored_pages, int32_t page_size) {
  const int64_t page = std::max(page_size, 1);
  const int64_t wanted =
      std::min<int64_t>(std::max<int64_t>(stored_pages, 1000), kMaxCacheBytes / page);
  return static_cast<int32_t>(std::clamp<int64_t>(free_memory / 4 / page, 0, wanted));
}

TRZPageManager::TRZPageManager(uint16_t page_size, uint16_t header_size, int64_t free_memory)
    : free_memory_(free_memory),
      cache_capacity_(CacheCapacityFor(free_memory)),
      page_size_(page_size),
      header_size_(header_size) {
  // The capacity is already set; the call is for the protected limit, 750 for a capacity of 1000.
  SetCacheCapacity(cache_capacity_);
}

// A lower capacity evicts nothing here; surplus pages leave one at a time in later calls.
void TRZPageManager::SetCacheCapacity(int32_t capacity) {
  cache_capacity_ = capacity;
  // A quarter of the cache stays for pages on probation, where a scan
  // turns over.
  shared_cache_.SetProtectedLimit(capacity - capacity / 4);
}

// A destroyed page hands its buffer to KeepSpareBuffer, so the pages go here, while the spare list
// still exists.
TRZPageManager::~TRZPageManager() {
  // Only page objects go: the store behind them is being destroyed too, so
  // there is nothing to give numbers back to.
  for (auto& session : sessions_) session->dirty.Clear();
  shared_cache_.Clear();
  detached_.clear();
}

TRZPageManager::SessionPages* TRZPageManager::FindSession(int32_t session_id) const {
  for (const auto& session : sessions_) {
    if (session->session_id == session_id) return session.get();
  }
  return nullptr;
}

TRZPageManager::SessionPages& TRZPageManager::FindOrAddSession(int32_t session_id) {
  if (SessionPages* session = FindSession(session_id)) return *session;
  // A session has its own heap block, so references handed out earlier stay valid when the vector
  // grows.
  sessions_.push_back(std::make_unique<SessionPages>(session_id));
  return *sessions_.back();
}

// Null for a session not seen yet, unlike the empty array of one that has added nothing.
const TRZIntegerArray* TRZPageManager::AddedPages(int32_t session_id) const {
  SessionPages* session = FindSession(session_id);
  return session == nullptr ? nullptr : &session->added;
}

bool TRZPageManager::HasDirtyPages(int32_t session_id) const {
  SessionPages* session = FindSession(session_id);
  return session != nullptr && (session->dirty.Count() > 0 || !session->spilled.empty());
}

int32_t TRZPageManager::DirtyPagesInMemory(int32_t session_id) const {
  SessionPages* session = FindSession(session_id);
  return session == nullptr ? 0 : session->dirty.Count();
}

int32_t TRZPageManager::SpilledPages(int32_t session_id) const {
  SessionPages* session = FindSession(session_id);
  return session == nullptr ? 0 : static_cast<int32_t>(session->spilled.size());
}

// A session's changed copy hides the shared one, so it sees its own changes at once. The page type
// is checked just when the page is read from the store, not when it is found in memory.
TRZPage* TRZPageManager::GetPage(int32_t session_id, int32_t page_number, uint8_t page_type) {
  if (session_id == kNoSessionId) throw ERZException(20186, "Invalid Session ID");
  SessionPages& session = FindOrAddSession(session_id);
  TRZPage* page = session.dirty.Find(page_number);
  if (page == nullptr && !session.spilled.empty()) {
    if (auto spilled = session.spilled.find(page_number); spilled != session.spilled.end()) {
      // The page is read back before its slot is freed, so a failed read leaves the spilled copy
      // in place.
      page = session.dirty.Insert(ReadSpilled(session, page_number, spilled->second));
      session.FreeSpilled(spilled);
    }
  }
  if (page == nullptr) {
    page = shared_cache_.Find(page_number);
    if (page == nullptr) {
      page = ReadIntoCache(session_id, page_number, page_type);
    } else if (page->use_count_ == 0) {
      // A page in use was checked when it was got and is protected by its
      // user's locks; re-reading it would change it under that user.
      try {
        page->RevalidateVersion();
      } catch (...) {
        // The contents may be stale, so the next GetPage must read the page anew.
        shared_cache_.Delete(page_number);
        throw;
      }
    }
  }
  if (page->use_count_ > 0 && page->session_id_ != session_id) {
    throw ERZException(20090, "Page is used by other session");
  }
  page->session_id_ = session_id;
  // Counted after the checks that can raise, so a failed GetPage needs no PutPage.
  CountUse(session, *page);
  return page;
}

// Counts pages, not calls: getting one page twice raises its use count to 2 but pages_in_use by 1.
void TRZPageManager::CountUse(SessionPages& session, TRZPage& page) {
  if (page.use_count_++ == 0) ++session.pages_in_use;
}

void TRZPageManager::CountRelease(TRZPage& page) {
  if (--page.use_count_ > 0) return;
  if (SessionPages* session = FindSession(page.session_id_)) --session->pages_in_use;
}

TRZPage* TRZPageManager::ReadIntoCache(int32_t session_id, int32_t page_number, uint8_t page_type) {
  auto fresh = std::make_unique<TRZPage>(*this, page_number, session_id);
  // Done before the insert, so that a full cache makes room first and the new page can reuse the
  // evicted page's buffer.
  RecycleOldestBuffer(*fresh);
  TRZPage* page = shared_cache_.Insert(std::move(fresh), true);
  try {
    InternalReadPage(*page);
    if (header_size_ != 0 && page_type != kAnyPageType && page->PageType() != page_type) {
      throw ERZException::CreateFmt(
          20153, "Invalid page type. Possibly data is corrupted. Expected type %d, but found %d",
          int32_t{page_type}, int32_t{page->PageType()});
    }
  } catch (...) {
    // The page went into the cache before it was read; left there, it would be handed out with
    // unread or wrong contents.
    shared_cache_.Delete(page_number);
    throw;
  }
  return page;
}

// Length of the run from first that may be read from the store without duplicating a page in
// memory. With first 10, count 8 and page 13 cached, it is 3.
int32_t TRZPageManager::UnheldRun(int32_t session_id, int32_t first, int32_t count) const {
  const SessionPages* session = FindSession(session_id);
  int32_t run = 0;
  while (run < count && shared_cache_.Find(first + run) == nullptr &&
         (session == nullptr || !session->Changed(first + run))) {
    ++run;
  }
  return run;
}

std::unique_ptr<TRZPage> TRZPageManager::NewReadAheadPage(int32_t session_id, int32_t page_number) {
  auto page = std::make_unique<TRZPage>(*this, page_number, session_id);
  RecycleOldestBuffer(*page);
  // The recycling step may have supplied a buffer already. Either way it holds old bytes until the
  // caller reads over them.
  if (page->GetBuffer() == nullptr) page->AllocReadBuffer();
  return page;
}

void TRZPageManager::CacheReadAheadPage(std::unique_ptr<TRZPage> page, bool passing) {
  const int32_t page_number = page->PageNumber();
  // A number that left the ring recently is being read again, so its page is cached like any other
  // instead of passing through.
  page->passing_ = passing && !left_ring_.Contains(page_number);
  TRZPage* cached = shared_cache_.Insert(std::move(page), true);
  if (cached->passing_) {
    ring_.push_back(page_number);
    while (ring_.size() > kRingPages) LeaveRing();
  }
  if (shared_cache_.Count() > cache_capacity_) EvictOne();
}

void TRZPageManager::LeaveRing() {
  // The ring keeps numbers, not pointers, because a page may be destroyed while its number is
  // still queued.
  const int32_t page_number = ring_.front();
  ring_.pop_front();
  TRZPage* page = shared_cache_.Find(page_number);
  // Evicted, replaced or taken into a session's dirty list meanwhile.
  if (page == nullptr || !page->passing_) return;
  left_ring_.Add(page_number, static_cast<size_t>(std::max(cache_capacity_, 1)));
  if (page->use_count_ == 0) {
    shared_cache_.Delete(page_number);
  } else {
    // Its user still holds the pointer, so the page stays and becomes an ordinary cached one.
    page->passing_ = false;
  }
}

void TRZPageManager::RecentNumbers::Add(int32_t number, size_t limit) {
  order_.push_back(number);
  numbers_.insert(number);
  while (order_.size() > limit) {
    // Erasing through an iterator removes one entry, where erasing by value would remove all equal
    // ones. With limit 2, adding 5, 6 and 7 forgets 5.
    numbers_.erase(numbers_.find(order_.front()));
    order_.pop_front();
  }
}

TRZPage* TRZPageManager::AddPage(int32_t session_id, uint8_t page_type) {
  SessionPages& session = FindOrAddSession(session_id);
  auto page = std::make_unique<TRZPage>(*this, -1, session_id);
  InternalAddPage(*page);
  // The page starts as -1, and InternalAddPage has to give it its number.
  if (page->PageNumber() == -1) throw ERZException(20064, "Invalid page number");
  CountUse(session, *page);
  page->dirty_ = true;
  if (header_size_ > 0) {
    page->SetPageType(page_type);
    page->SetVersion(std::uniform_int_distribution<int32_t>(0, 1073741822)(version_random_));
  }
  int32_t page_number = page->PageNumber();
  // A copy cached under this number belongs to an earlier use of it and must not be found again.
  DropFromSharedCache(page_number);
  // Remembered so that a rollback can give the number back to the store.
  session.added.Append(page_number);
  return session.dirty.Insert(std::move(page));
}

void TRZPageManager::PutPage(TRZPage* page) {
  CountRelease(*page);
  if (page->use_count_ == 0) {
    if (page->holder_ == nullptr) {
      ReleaseDetached(page);
      return;
    }
    if (page->holder_ == &shared_cache_) {
      // The first change to a shared page ends here: it leaves the cache, so other sessions read
      // the stored version instead.
      if (page->dirty_) {
        int32_t session_id = page->session_id_;
        std::unique_ptr<TRZPage> owned = shared_cache_.Extract(page->PageNumber());
        // The number may still be in the ring. With the flag left on, LeaveRing could drop the
        // page once it is back in the cache after being written.
        owned->passing_ = false;
        SessionPages& session = FindOrAddSession(session_id);
        session.dirty.Insert(std::move(owned));
        // This may spill and destroy the page just inserted, so it is not touched afterwards.
        SpillSurplus(session);
        return;
      }
      shared_cache_.Touch(*page);
    } else if (SessionPages* session = FindSession(page->session_id_);
               session != nullptr && page->holder_ == &session->dirty) {
      session->dirty.Touch(*page);
      SpillSurplus(*session);
      return;
    }
  }
  if (page->holder_ != &shared_cache_ || shared_cache_.Count() <= cache_capacity_) return;
  EvictOne();
}

void TRZPageManager::EvictOne() {
  // Just one candidate is tried; when it is in use, the cache stays over its capacity for now.
  TRZPage* oldest = shared_cache_.FindOldest();
  if (oldest != nullptr && oldest->use_count_ == 0) shared_cache_.Delete(oldest->PageNumber());
}

void TRZPageManager::RecycleOldestBuffer(TRZPage& fresh) {
  if (shared_cache_.Count() < cache_capacity_) return;
  TRZPage* oldest = shared_cache_.FindOldest();
  // A borrowed buffer belongs to the store and a grown one has the wrong size, so neither is
  // reused. Nothing is evicted then, and the fresh page stays without a buffer.
  if (oldest == nullptr || oldest->use_count_ != 0 || !oldest->OwnsBuffer() ||
      oldest->GetBuffer() == nullptr ||
      EngineMemoryManager().GetMemSize(oldest->GetBuffer()) != page_size_) {
    return;
  }
  const std::unique_ptr<TRZPage> evicted = shared_cache_.Extract(oldest->PageNumber());
  fresh.TakeBufferOf(*evicted);
}

// The buffer may hold a former page's bytes; the caller must clear it or read over it.
uint8_t* TRZPageManager::TakeSpareBuffer() {
  std::vector<uint8_t*>& spares = spare_buffers_.Buffers();
  if (spares.empty()) return static_cast<uint8_t*>(EngineMemoryManager().GetMem(page_size_));
  uint8_t* buffer = spares.back();
  spares.pop_back();
  return buffer;
}

// Takes the buffer over in either case. It is kept while there is room, if it has page size and
// its trailer is intact; otherwise it goes to FreeAndNillMem.
void TRZPageManager::KeepSpareBuffer(uint8_t*& buffer) {
  std::vector<uint8_t*>& spares = spare_buffers_.Buffers();
  if (spares.size() < kSpareBuffers && EngineMemoryManager().GetMemSize(buffer) == page_size_ &&
      EngineMemoryManager().TrailerIntact(buffer)) {
    spares.push_back(buffer);
    buffer = nullptr;
    return;
  }
  EngineMemoryManager().FreeAndNillMem(buffer);
}

TRZPageManager::SpareBuffers::~SpareBuffers() {
  for (uint8_t* buffer : buffers_) {
    // Caught per buffer, so that one failure does not keep the rest from being freed.
    try {
      EngineMemoryManager().FreeAndNillMem(buffer);
    } catch (const ERZException&) {
      // Released all the same; a destructor has no one to report to.
    }
  }
}

void TRZPageManager::DropFromSharedCache(int32_t page_number) {
  TRZPage* cached = shared_cache_.Find(page_number);
  if (cached == nullptr) return;
  std::unique_ptr<TRZPage> owned = shared_cache_.Extract(page_number);
  // Someone still holds a pointer to a page in use, so the object must outlive its place in the
  // cache.
  if (owned->use_count_ > 0) detached_.push_back(std::move(owned));
}

// The page must be in the detached list; the search result is used unchecked.
void TRZPageManager::ReleaseDetached(TRZPage* page) {
  auto it = std::find_if(detached_.begin(), detached_.end(),
                         [page](const std::unique_ptr<TRZPage>& p) { return p.get() == page; });
  std::unique_ptr<TRZPage> owned = std::move(*it);
  detached_.erase(it);
  if (!owned->dirty_) return;
  SessionPages& session = FindOrAddSession(owned->session_id_);
  // The session already has a changed copy under this number; that one stays and this one is
  // dropped.
  if (session.Changed(owned->PageNumber())) return;
  session.dirty.Insert(std::move(owned));
  SpillSurplus(session);
}

void TRZPageManager::SpillSurplus(SessionPages& session) {
  if (!Transactional() || session.spill_failed) return;
  // Pages in use are passed over, made the most recently used.
  for (int32_t tries = session.dirty.Count(); session.dirty.Count() > DirtyPageLimit() && tries > 0;
       --tries) {
    // The number of tries is the list's length at the start, so the loop ends after one pass even
    // when no page can be spilled.
    TRZPage* oldest = session.dirty.FindOldest();
    if (oldest->use_count_ > 0 || !oldest->OwnsBuffer() || oldest->GetBuffer() == nullptr ||
        EngineMemoryManager().GetMemSize(oldest->GetBuffer()) != page_size_) {
      session.dirty.Touch(*oldest);
      continue;
    }
    try {
      if (!session.spill_file)
        session.spill_file = std::make_unique<TRZSpillFile>(page_size_, SealsSpilledPages());
      const int64_t slot = session.spill_file->Store(oldest->GetBuffer());
      session.spilled.emplace(oldest->PageNumber(), slot);
    } catch (const ERZException&) {
      // A full or failing temporary folder costs memory, not the changes.
      session.spill_failed = true;
      return;
    }
    // Deleted once the copy and its slot are recorded; a failed store leaves the page in memory.
    session.dirty.Delete(oldest->PageNumber());
  }
}

std::unique_ptr<TRZPage> TRZPageManager::ReadSpilled(SessionPages& session, int32_t page_number,
                                                     int64_t slot) {
  auto page = std::make_unique<TRZPage>(*this, page_number, session.session_id);
  page->AllocReadBuffer();
  session.spill_file->Read(slot, page->GetBuffer(), 0, page_size_);
  // The file holds page bytes without the flag, and WriteDirtyPages raises 20085 for a page that
  // lacks it. The slot stays taken until the caller frees it.
  page->dirty_ = true;
  return page;
}

void TRZPageManager::DropSpilled(SessionPages& session) {
  session.spilled.clear();
  session.spill_file.reset();
  session.spill_failed = false;
}

// Just noted: the store keeps the page until ApplyChanges, and a rollback forgets the request.
void TRZPageManager::RemovePage(int32_t session_id, int32_t page_number) {
  FindOrAddSession(session_id).removed.Append(page_number);
}

void TRZPageManager::ApplyChanges(int32_t session_id) {
  SessionPages* session = FindSession(session_id);
  if (session == nullptr) return;
  // The counter spares walking the cache when nothing is in use. The walk covers shared pages; a
  // used page in the dirty list raises 20086 during the write.
  if (session->pages_in_use > 0) {
    shared_cache_.ForEach([session_id](const TRZPage& page) {
      if (page.session_id_ == session_id && page.use_count_ > 0) {
        throw ERZException(20152, "Some session pages are not released");
      }
    });
  }
  for (int32_t i = 0; i < session->removed.Count(); ++i) {
    int32_t page_number = session->removed[i];
    InternalRemovePage(page_number);
    // Changes to a removed page must not be written later, so its dirty, spilled and shared copies
    // go too.
    if (session->dirty.Find(page_number) != nullptr) session->dirty.Delete(page_number);
    if (auto spilled = session->spilled.find(page_number); spilled != session->spilled.end()) {
      session->FreeSpilled(spilled);
    }
    DropFromSharedCache(page_number);
  }
  // Emptied before the write, so that applying again after a failed write does not remove the same
  // pages twice.
  session->removed.SetSize(0);
  session->added.SetSize(0);
  WriteDirtyPages(*session);
}

void TRZPageManager::WriteDirtyPages(SessionPages& session) {
  // Taken out all at once, in page order: one by one from the front of the
  // list would move the rest of it for every page. Spilled pages join them
  // in order, read back one at a time.
  std::vector<std::unique_ptr<TRZPage>> pages = session.dirty.ExtractAll();
  size_t next = 0;
  auto spilled = session.spilled.begin();
  try {
    while (next < pages.size() || spilled != session.spilled.end()) {
      // Merges two ordered sequences by page number: dirty pages 3 and 8 with spilled page 5 are
      // written as 3, 5, 8.
      const bool from_spill = spilled != session.spilled.end() &&
                              (next == pages.size() || spilled->first < pages[next]->PageNumber());
      // Taking a page out leaves a null in the vector. On failure it is put back first, so the
      // outer handler can return it to the session with the others.
      std::unique_ptr<TRZPage> page = from_spill
                                          ? ReadSpilled(session, spilled->first, spilled->second)
                                          : std::move(pages[next]);
      try {
        if (!page->dirty_) throw ERZException(20085, "Invalid dirty page");
        if (page->use_count_ > 0) throw ERZException(20086, "Cannot write used page");
        InternalWritePage(*page);
      } catch (...) {
        // A spilled page keeps its slot.
        if (!from_spill) pages[next] = std::move(page);
        throw;
      }
      page->dirty_ = false;
      if (from_spill) {
        spilled = session.FreeSpilled(spilled);
      } else {
        ++next;
      }
      // The written page replaces the older shared copy. It is cached just when there is room;
      // otherwise it is destroyed and its buffer given back.
      DropFromSharedCache(page->PageNumber());
      if (shared_cache_.Count() < cache_capacity_) shared_cache_.Insert(std::move(page));
    }
  } catch (...) {
    // The pages not written stay the session's.
    for (; next < pages.size(); ++next) session.dirty.Insert(std::move(pages[next]));
    throw;
  }
  DropSpilled(session);
}

void TRZPageManager::RollbackSession(int32_t session_id) {
  // Without transactions there is nothing to return to, so the changes are applied instead.
  if (!Transactional()) {
    ApplyChanges(session_id);
    return;
  }
  if (before_rollback_) before_rollback_(session_id);
  SessionPages* session = FindSession(session_id);
  if (session == nullptr) return;
  // The whole list is checked before it is cleared, so a raise here leaves the session's pages as
  // they were.
  session->dirty.ForEach([](const TRZPage& page) {
    if (!page.dirty_) throw ERZException(20087, "Invalid index page");
    if (page.use_count_ > 0) throw ERZException(20088, "Cannot remove used page");
  });
  session->dirty.Clear();
  DropSpilled(*session);
  // The session's pages are gone now: a page it added that cannot be freed
  // (a failing write) stays allocated and unused, as after a crash, and
  // the others are freed all the same.
  TRZFirstFailure failure;
  // Added pages took their numbers from the store at once and must be freed there. Removed ones
  // are still in the store, so forgetting the list is enough.
  for (int32_t i = 0; i < session->added.Count(); ++i) {
    failure.Run([&] { InternalRemovePage(session->added[i]); });
  }
  session->added.SetSize(0);
  session->removed.SetSize(0);
  // Raised after both lists are empty, so another rollback does not free the same pages again.
  failure.Raise();
}

void TRZPageManager::Close() {
  // Every session is checked before anything is cleared, so a refused close changes nothing.
  for (const auto& session : sessions_) {
    if (session->dirty.Count() > 0 || !session->spilled.empty()) {
      throw ERZException(20097, "Cannot free not commited pages");
    }
  }
  sessions_.clear();
  shared_cache_.Clear();
  ring_.clear();
}

}  // namespace rz
