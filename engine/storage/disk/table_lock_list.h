#pragma once

#include <cstdint>
#include <vector>

namespace rz {

// The table and record locks one connection slot holds, by (lock type,
// table key); the key is the start page of the table's locks file. A lock
// asked for again is counted, not taken again; file_locked tells whether
// the lock took a byte (or the whole-file lock) in the file, or was granted
// because another held lock covers it.
class TRZTableLockList {
 public:
  struct Entry {
    uint8_t type;
    int32_t table_key;
    int32_t count;
    int32_t file_locked;
  };

  // Counts an existing entry up, or appends one with count 1.
  void Add(uint8_t type, int32_t table_key, int32_t file_locked);
  // Counts the entry down; when it reaches 0, or with force, removes it and
  // returns its file_locked, else returns 0. Raises 20202 for a missing
  // entry.
  int32_t Remove(uint8_t type, int32_t table_key, bool force);
  bool Has(uint8_t type, int32_t table_key) const;
  // Whether another lock held on the table covers the type.
  bool IsCovered(uint8_t type, int32_t table_key) const;
  // The table's next lock granted as covered that no lock with a byte of
  // its own covers any more, marked as taking its byte now; null when none
  // is left. Record locks are left out: theirs follow the edit lock.
  const Entry* NextUncovered(int32_t table_key);

  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace rz
