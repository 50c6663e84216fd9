#pragma once

// A table's write lock held through a window's connection: while it lives no
// other connection, of this or another copy of the program, can write the
// table or take its write lock; the holder's own statements go on. Used
// where a test and the write it allows must not be split by another
// counter (numbering, the last copy of an item).

#include <cstdint>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"

namespace app {

class TableWriteLock {
 public:
  // As long as the file-level locks wait (90 s), in short pauses: holders
  // keep a table only for a read and a write.
  static constexpr int32_t kTries = 4500;
  static constexpr int32_t kDelayMs = 20;

  // Opens the table through `database` and tries to lock it; Held() tells
  // whether it succeeded. Engine errors of opening pass.
  TableWriteLock(rz::TRZDatabase& database, const char* table_name, int32_t tries = kTries,
                 int32_t delay_ms = kDelayMs);
  ~TableWriteLock();
  TableWriteLock(const TableWriteLock&) = delete;
  TableWriteLock& operator=(const TableWriteLock&) = delete;

  bool Held() const { return held_; }

 private:
  rz::TRZTable table_;
  bool held_ = false;
};

}  // namespace app
