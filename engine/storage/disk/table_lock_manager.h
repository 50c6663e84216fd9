#pragma once

// Grants and releases the table and record locks of this process's
// sessions (see table_locks_file.h for the lock types and bytes). Each slot
// has a lock list; a lock the slot holds already is counted, one covered by
// a stronger lock it holds is granted without touching the file. Requests
// are retried with a pause of delay / 2 plus a random part below delay / 2,
// with the manager's lock left during the pause, and a request that waits
// long queues for the table (table_lock_turns.h); a table lock's byte is let
// go at once, a record lock's under the whole-file lock, retried with the
// store's file-lock policy. A file opened exclusively needs no locks:
// every request is granted at once.
//
// A slot that holds a table exclusively owns the table's whole-file lock
// byte, so its other locks on that table are set and released without
// taking that byte again.
//
// A record lock of a slot that holds the table's write lock takes no byte
// in the file; it still waits for, and is refused by, another slot's lock
// of the same record. The byte is needless there: a record lock keeps
// other slots from changing the record, and from locking it for an edit
// of their own. Every change of a record by another slot needs a write or
// transaction lock on the table, and both conflict with the write lock,
// which the slot holds from before its record lock until after it lets it
// go (a statement's rows, a delete outside a transaction). An edit lock
// of another slot is compatible with the write lock, so without the byte
// another slot may start an edit of the record meanwhile; its post then
// waits for the write lock and, the record having changed, is refused as
// changed by another user, the same end it meets when its edit comes just
// after the record lock is let go. Inside a transaction (a transaction
// lock) and for an edit (an edit lock) the byte is taken as before.
//
// Holds: a read, transaction, write or exclusive lock keeps every other
// slot, of this process or another, from committing to the table, so what
// the holder reads of it stays true until the hold ends. Each time a slot
// of this process takes or lets go of such a lock, the hold count goes up:
// whatever was read under the holds before may be stale after it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/storage/disk/disk_page_manager.h"
#include "engine/storage/disk/table_lock_list.h"
#include "engine/storage/disk/table_lock_turns.h"
#include "engine/storage/disk/table_locks_file.h"
#include "platform/os/critical_section.h"

namespace rz {

// Tries and pause base of the requests the manager makes itself: write
// locks at commit, edit locks kept after it.
struct TRZTableLockRetries {
  int32_t tries = 900;
  int32_t delay_ms = 100;
};

class TRZDatabaseTableLockManager {
 public:
  TRZDatabaseTableLockManager(int32_t slot_count, TRZDiskPageManager& manager);

  // True when granted within tries. holds_section: the caller holds the
  // manager's lock (it is then not left during pauses). Raises 20203 when
  // the slot's byte cannot be set although no other slot conflicts.
  bool LockTable(int32_t slot, uint8_t type, bool holds_section, int32_t delay, int32_t tries,
                 TRZTableLocksFile& file);
  // True when released (or, with ignore_if_missing, not held). force drops
  // the whole count. Raises 20202 for a lock not held, 20204 when the byte
  // cannot be released.
  bool UnlockTable(int32_t slot, uint8_t type, bool ignore_if_missing, bool force,
                   TRZTableLocksFile& file);
  // False at once when the slot holds a record lock on the table already;
  // else retried every pause_ms. Raises 20205 when the byte cannot be set.
  bool LockRecord(int32_t slot, TRZTableLocksFile& file, int32_t pause_ms, int32_t tries,
                  const TRZRecordAddress& address);
  // False when the slot holds no record lock on the table. Raises 20206.
  bool UnlockRecord(int32_t slot, TRZTableLocksFile& file, const TRZRecordAddress& address);
  // Before a commit: a write lock on every table the slot changed in its
  // transaction. On false the write locks it took are released again (20234
  // when one stays).
  bool PrepareCommit(int32_t slot);
  // After a commit or rollback: an edit lock on every table where the slot
  // still locks a record, then every transaction and write lock is dropped.
  // False, dropping nothing, when an edit lock was not granted.
  bool ReleaseTransactionLocks(int32_t slot);

  // Drops every lock the slot holds, as a session that leaves must.
  void ReleaseAllLocks(int32_t slot);

  bool HasLocks(int32_t slot) const;
  // Whether the slot holds the table (by its key) against other writers
  // by a lock of its own in the file.
  bool HoldsTable(int32_t slot, int32_t table_key) const;
  // Goes up at each change of this process's holds; never raises.
  uint64_t HoldChanges() const { return hold_changes_.load(); }
  // True once for any number of hold changes since it last returned true.
  bool HoldsChangedSinceAsked() { return holds_changed_.exchange(false); }
  const TRZTableLockList& Locks(int32_t slot) const { return lists_.at(static_cast<size_t>(slot)); }
  void SetRetries(const TRZTableLockRetries& retries) { retries_ = retries; }

 private:
  TRZTableLockList& ListOf(int32_t slot);
  // Runs step up to the release policy's tries, under the table's
  // whole-file lock unless the slot holds the table exclusively; the
  // manager's lock is left during pauses.
  template <typename Step>
  bool RetryRelease(int32_t slot, TRZTableLocksFile& file, Step step);
  void Pause(int32_t milliseconds, bool holds_section);
  // Counts a hold change when type is a hold.
  void NoteHoldChange(uint8_t type);

  std::vector<TRZTableLockList> lists_;  // one per slot, made at once
  int32_t slot_count_;
  mutable plat::CriticalSection lock_;
  TRZDiskPageManager& manager_;
  TRZTableLockRetries retries_;
  // A seed that differs per object and process, without a call to the
  // system's random source at every open of the file.
  std::minstd_rand random_{NextVersionSeed()};
  TRZTableLockTurns turns_;
  std::atomic<uint64_t> hold_changes_{0};
  std::atomic<bool> holds_changed_{false};
};

}  // namespace rz
