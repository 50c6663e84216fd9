#include "engine/storage/disk/table_lock_manager.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/base/rz_exception.h"
#include "engine/storage/disk/lock_wait_watch.h"
#include "engine/storage/disk/retry_until.h"

namespace rz {

namespace {

// The manager's lock, unless the caller holds it already.
class SectionGuard {
 public:
  SectionGuard(plat::CriticalSection& section, bool held) : section_(section), held_(held) {
    if (!held_) section_.lock();
  }
  ~SectionGuard() {
    if (!held_) section_.unlock();
  }
  SectionGuard(const SectionGuard&) = delete;
  SectionGuard& operator=(const SectionGuard&) = delete;

 private:
  plat::CriticalSection& section_;
  bool held_;
};

}  // namespace

TRZDatabaseTableLockManager::TRZDatabaseTableLockManager(int32_t slot_count,
                                                         TRZDiskPageManager& manager)
    : lists_(static_cast<size_t>(std::max(slot_count, 0))),
      slot_count_(slot_count),
      manager_(manager),
      turns_(manager.File()) {}

TRZTableLockList& TRZDatabaseTableLockManager::ListOf(int32_t slot) {
  if (slot < 0 || slot >= slot_count_) {
    throw ERZException(20200,
                       "Cannot set table lock. Try to repair database or to increase number of "
                       "allowed connections");
  }
  return lists_[static_cast<size_t>(slot)];
}

namespace {

bool IsHold(uint8_t type) {
  return type == kReadLock || type == kTransactionLock || type == kWriteLock ||
         type == kExclusiveLock;
}

bool KeepsWritersOut(uint8_t type) {
  return type == kEditLock || type == kTransactionLock || type == kWriteLock ||
         type == kExclusiveLock;
}

// A request's place in its table's queue, let go on every path.
class TurnClaim {
 public:
  TurnClaim(TRZTableLockTurns& turns, int32_t slot, int32_t table_key)
      : turns_(turns), slot_(slot), table_key_(table_key) {}
  ~TurnClaim() { Release(); }
  TurnClaim(const TurnClaim&) = delete;
  TurnClaim& operator=(const TurnClaim&) = delete;

  bool Held() const { return held_; }
  // Takes a place once the request has waited long enough, and lets it go
  // once it has had it for the limit; one place per request.
  void Update(std::chrono::steady_clock::duration waited) {
    if (held_ && std::chrono::steady_clock::now() - claimed_at_ > TRZTableLockTurns::kClaimLimit) {
      Release();
    } else if (!held_ && !spent_ && waited >= TRZTableLockTurns::kClaimAfter) {
      held_ = turns_.Claim(slot_, table_key_);
      spent_ = held_;
      claimed_at_ = std::chrono::steady_clock::now();
    }
  }
  void Release() {
    if (held_) turns_.Release(slot_, table_key_);
    held_ = false;
  }

 private:
  TRZTableLockTurns& turns_;
  int32_t slot_;
  int32_t table_key_;
  bool held_ = false;
  bool spent_ = false;
  std::chrono::steady_clock::time_point claimed_at_;
};

}  // namespace

void TRZDatabaseTableLockManager::NoteHoldChange(uint8_t type) {
  if (!IsHold(type)) return;
  ++hold_changes_;
  holds_changed_ = true;
}

bool TRZDatabaseTableLockManager::HoldsTable(int32_t slot, int32_t table_key) const {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  if (slot < 0 || slot >= slot_count_) return false;
  const TRZTableLockList& list = lists_[static_cast<size_t>(slot)];
  return std::ranges::any_of(list.Entries(), [&](const TRZTableLockList::Entry& entry) {
    // A lock granted as covered by another has no byte of its own.
    return entry.table_key == table_key && IsHold(entry.type) && entry.file_locked != 0;
  });
}

bool TRZDatabaseTableLockManager::HasLocks(int32_t slot) const {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  return slot >= 0 && slot < slot_count_ && !lists_[static_cast<size_t>(slot)].Entries().empty();
}

void TRZDatabaseTableLockManager::Pause(int32_t milliseconds, bool holds_section) {
  if (!holds_section) lock_.unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  if (!holds_section) lock_.lock();
}

bool TRZDatabaseTableLockManager::LockTable(int32_t slot, uint8_t type, bool holds_section,
                                            int32_t delay, int32_t tries, TRZTableLocksFile& file) {
  if (manager_.Exclusive()) return true;
  SectionGuard guard(lock_, holds_section);
  TRZTableLockList& list = ListOf(slot);
  int32_t key = file.GetStartPage();
  if (list.Has(type, key)) {
    if (type == kEditLock) return false;
    list.Add(type, key, 1);
    return true;
  }
  if (list.IsCovered(type, key)) {
    list.Add(type, key, 0);
    return true;
  }
  std::uniform_int_distribution<int32_t> jitter(0, std::max(delay / 2 - 1, 0));
  const bool defers =
      (KeepsWritersOut(type) || type == kReadLock) &&
      std::ranges::none_of(list.Entries(), [&](const TRZTableLockList::Entry& entry) {
        return entry.table_key == key && KeepsWritersOut(entry.type);
      });
  const auto start = std::chrono::steady_clock::now();
  TurnClaim claim(turns_, slot, key);
  // The locks every statement takes try first without the whole-file
  // lock, which saves two calls and leaves that lock free for the others.
  // Only once: a request that waits would set and let go its byte at each
  // try, refusing others for nothing.
  bool alone = type == kOpenLock || type == kReadLock;
  // One try; true when granted.
  auto try_once = [&] {
    if (defers && turns_.TakenByOther(slot, key)) return false;
    if (std::exchange(alone, false) && file.SetLockAlone(slot, type)) {
      list.Add(type, key, 1);
      NoteHoldChange(type);
      return true;
    }
    if (!file.LockFile()) return false;
    bool granted = false;
    if (file.CanLock(slot, type)) {
      if (type != kExclusiveLock && !file.SetLock(slot, type)) {
        file.UnlockFile();
        throw ERZException(20203, "Cannot set table lock");
      }
      granted = true;
    }
    if (!granted || type != kExclusiveLock) file.UnlockFile();
    if (granted) {
      list.Add(type, key, 1);
      NoteHoldChange(type);
    }
    return granted;
  };
  auto wait = [&](int32_t attempt) {
    claim.Update(std::chrono::steady_clock::now() - start);
    if (attempt + 1 == tries) return false;
    const int32_t pause = delay / 2 + jitter(random_);
    if (!claim.Held() || !turns_.First(slot, key)) {
      Pause(pause, holds_section);
      return false;
    }
    // What is let go while the slot is first in the queue is its alone: it
    // looks often within the same pause, so that the table does not stand
    // idle.
    for (int32_t waited = 0; waited < pause; waited += TRZTableLockTurns::kPollMs) {
      Pause(TRZTableLockTurns::kPollMs, holds_section);
      if (try_once()) return true;
    }
    return false;
  };
  TRZLockWait watched;
  for (int32_t attempt = 0; attempt < tries; ++attempt) {
    if (try_once() || wait(attempt)) return true;
    if (!watched.TryAgain()) return false;
  }
  return false;
}

template <typename Step>
bool TRZDatabaseTableLockManager::RetryRelease(int32_t slot, TRZTableLocksFile& file, Step step) {
  bool owns_file_lock = ListOf(slot).Has(kExclusiveLock, file.GetStartPage());
  const TRZRetryPolicy& policy = manager_.RetryPolicy();
  auto try_once = [&] {
    if (owns_file_lock) {
      step();
      return true;
    }
    if (!file.LockFile()) return false;
    try {
      step();
    } catch (...) {
      file.UnlockFile();
      throw;
    }
    file.UnlockFile();
    return true;
  };
  return RetryUntil(policy.tries, try_once, [&](int32_t) {
    Pause(policy.delay_ms, false);
    return false;
  });
}

bool TRZDatabaseTableLockManager::UnlockTable(int32_t slot, uint8_t type, bool ignore_if_missing,
                                              bool force, TRZTableLocksFile& file) {
  if (manager_.Exclusive()) return true;
  std::lock_guard<plat::CriticalSection> guard(lock_);
  TRZTableLockList& list = ListOf(slot);
  int32_t key = file.GetStartPage();
  if (!list.Has(type, key) && ignore_if_missing) return true;
  const int32_t file_locked = list.Remove(type, key, force);
  if (!list.Has(type, key)) NoteHoldChange(type);
  if (file_locked == 0) return true;
  // Locks it covered take their own bytes before it goes, so that no other
  // slot can come between. While it is held no other slot holds what they
  // would keep out, so the bytes need no test.
  while (const TRZTableLockList::Entry* uncovered = list.NextUncovered(key)) {
    if (!file.SetLock(slot, uncovered->type)) throw ERZException(20203, "Cannot set table lock");
  }
  if (type == kExclusiveLock) return file.UnlockFile();
  // The whole-file lock orders a test of the others' bytes with the setting
  // of one's own; letting one's own byte go needs no such order: a test
  // that still sees it set only refuses or waits as it would have a moment
  // before.
  if (!file.ReleaseLock(slot, type)) throw ERZException(20204, "Cannot unlock table");
  return true;
}

bool TRZDatabaseTableLockManager::LockRecord(int32_t slot, TRZTableLocksFile& file,
                                             int32_t pause_ms, int32_t tries,
                                             const TRZRecordAddress& address) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  TRZTableLockList& list = ListOf(slot);
  int32_t key = file.GetStartPage();
  if (list.Has(kRecordLock, key)) return false;
  if (list.Has(kExclusiveLock, key)) {
    list.Add(kRecordLock, key, 0);
    return true;
  }
  // Under the slot's own write lock the record's byte would keep out
  // nothing the write lock does not (see the header): the lock takes no
  // byte and is only counted, after the test of the others' record locks.
  // That test alone needs no whole-file lock: a record lock another slot
  // takes meanwhile is one taken just after the test.
  const bool byte_needed = !list.Has(kWriteLock, key);
  auto try_once = [&] {
    bool granted = false;
    if (!byte_needed) {
      granted = !file.IsRecordLockedByOthers(slot, address);
    } else if (file.LockFile()) {
      try {
        if (!file.IsRecordLockedByOthers(slot, address)) {
          if (!file.LockRecord(slot, address)) throw ERZException(20205, "Cannot lock record");
          granted = true;
        }
      } catch (...) {
        file.UnlockFile();
        throw;
      }
      file.UnlockFile();
    }
    if (granted) list.Add(kRecordLock, key, byte_needed ? 1 : 0);
    return granted;
  };
  return RetryUntil(tries, try_once, [&](int32_t attempt) {
    if (attempt + 1 < tries) Pause(pause_ms, false);
    return false;
  });
}

bool TRZDatabaseTableLockManager::UnlockRecord(int32_t slot, TRZTableLocksFile& file,
                                               const TRZRecordAddress& /*address*/) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  TRZTableLockList& list = ListOf(slot);
  int32_t key = file.GetStartPage();
  if (!list.Has(kRecordLock, key)) return false;
  if (list.Remove(kRecordLock, key, false) == 0) return true;
  return RetryRelease(slot, file, [&] {
    if (!file.UnlockRecord(slot)) throw ERZException(20206, "Cannot unlock record");
  });
}

bool TRZDatabaseTableLockManager::PrepareCommit(int32_t slot) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  TRZTableLockList& list = ListOf(slot);
  std::vector<TRZTableLockList::Entry> entries = list.Entries();
  bool granted = true;
  for (const auto& entry : entries) {
    if (entry.type != kTransactionLock || list.IsCovered(kWriteLock, entry.table_key)) continue;
    TRZTableLocksFile file(manager_);
    file.Open(entry.table_key);
    if (!LockTable(slot, kWriteLock, true, retries_.delay_ms, retries_.tries, file)) {
      granted = false;
      break;
    }
  }
  if (granted) return true;
  entries = list.Entries();
  for (const auto& entry : entries) {
    if (entry.type != kWriteLock) continue;
    TRZTableLocksFile file(manager_);
    file.Open(entry.table_key);
    UnlockTable(slot, kWriteLock, false, false, file);
  }
  for (const auto& entry : list.Entries()) {
    if (entry.type == kWriteLock) throw ERZException(20234, "Some table locks still exist");
  }
  return false;
}

bool TRZDatabaseTableLockManager::ReleaseTransactionLocks(int32_t slot) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  TRZTableLockList& list = ListOf(slot);
  std::vector<TRZTableLockList::Entry> entries = list.Entries();
  for (const auto& entry : entries) {
    if (entry.type != kRecordLock || list.Has(kEditLock, entry.table_key)) continue;
    TRZTableLocksFile file(manager_);
    file.Open(entry.table_key);
    if (!LockTable(slot, kEditLock, true, retries_.delay_ms, retries_.tries, file)) return false;
  }
  entries = list.Entries();
  for (const auto& entry : entries) {
    if (entry.type != kTransactionLock && entry.type != kWriteLock) continue;
    TRZTableLocksFile file(manager_);
    file.Open(entry.table_key);
    UnlockTable(slot, entry.type, false, true, file);
  }
  return true;
}

void TRZDatabaseTableLockManager::ReleaseAllLocks(int32_t slot) {
  std::lock_guard<plat::CriticalSection> guard(lock_);
  std::vector<TRZTableLockList::Entry> entries = ListOf(slot).Entries();
  for (const auto& entry : entries) {
    TRZTableLocksFile file(manager_);
    file.Open(entry.table_key);
    if (entry.type == kRecordLock) {
      UnlockRecord(slot, file, {});
    } else {
      UnlockTable(slot, entry.type, true, true, file);
    }
  }
}

}  // namespace rz
