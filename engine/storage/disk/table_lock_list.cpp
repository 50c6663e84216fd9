/*
 * Keeps the counted locks of one slot in a plain vector searched from the front. Add merges
 * repeats, so a type and table key pair has one entry at most, and the other methods rely on that.
 */
#include "engine/storage/disk/table_lock_list.h"

#include <algorithm>

#include "engine/base/rz_exception.h"
#include "engine/storage/disk/table_locks_file.h"

namespace rz {

void TRZTableLockList::Add(uint8_t type, int32_t table_key, int32_t file_locked) {
  for (Entry& entry : entries_) {
    if (entry.type == type && entry.table_key == table_key) {
      // The entry keeps the file_locked of its first grant: a covered lock stays at 0 even when a
      // repeat passes 1.
      ++entry.count;
      return;
    }
  }
  entries_.push_back({type, table_key, 1, file_locked});
}

int32_t TRZTableLockList::Remove(uint8_t type, int32_t table_key, bool force) {
  auto it = std::ranges::find_if(entries_, [&](const Entry& entry) {
    return entry.type == type && entry.table_key == table_key;
  });
  if (it == entries_.end()) throw ERZException(20202, "Cannot remove table lock. Lock not found");
  // With a count of 2, the first Remove returns 0 and keeps the entry; the second erases it and
  // returns file_locked.
  if (--it->count > 0 && !force) return 0;
  int32_t file_locked = it->file_locked;
  entries_.erase(it);
  return file_locked;
}

bool TRZTableLockList::Has(uint8_t type, int32_t table_key) const {
  return std::ranges::any_of(entries_, [&](const Entry& entry) {
    return entry.type == type && entry.table_key == table_key;
  });
}

bool TRZTableLockList::IsCovered(uint8_t type, int32_t table_key) const {
  return std::ranges::any_of(entries_, [&](const Entry& entry) {
    return entry.table_key == table_key && entry.type != type && LockCovers(entry.type, type);
  });
}

const TRZTableLockList::Entry* TRZTableLockList::NextUncovered(int32_t table_key) {
  for (Entry& entry : entries_) {
    if (entry.table_key != table_key || entry.file_locked != 0 || entry.type == kRecordLock) {
      continue;
    }
    const bool covered = std::ranges::any_of(entries_, [&](const Entry& other) {
      return other.table_key == table_key && other.file_locked != 0 &&
             LockCovers(other.type, entry.type);
    });
    if (covered) continue;
    // Marked before returning, so a caller's loop moves on and the next call lets this entry cover
    // weaker ones.
    entry.file_locked = 1;
    return &entry;
  }
  return nullptr;
}

}  // namespace rz
