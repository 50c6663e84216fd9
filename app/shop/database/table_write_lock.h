#pragma once

// A table's write lock held through a window's connection: while it lives no
// other connection, of this or another copy of the program, can write the
// table or take its write lock; the holder's own statements go on. Used
// where a test and the write it allows must not be split by another
// counter (numbering, the last copy of an item), and before a save the
// clerk waits for, so that the save's statements never sit in the engine's
// own long lock waits.
//
// Lock order, so that two savers never wait for each other: the stock lock
// (stock_on_hand.h) first, then the numbered table (v_rent, invoice,
// order0) or a document's line table, the line table before its header
// table.

#include <cstdint>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"

namespace app {

// How long a lock request keeps trying (tries x delay_ms), and whether a
// clerk is waiting for it: the wait is then shown (a busy cursor and the
// main window's status text) once it has lasted kShowWaitAfterMs.
struct LockPatience {
  int32_t tries;
  int32_t delay_ms;
  bool shows_wait;
};

// Within the 0.3 s a clerk waits before a program seems stuck, with room
// for the pause in which the wait is noticed.
inline constexpr int32_t kShowWaitAfterMs = 200;
// As long as the file-level locks wait (90 s), in short pauses: holders keep
// a table only for a read and a write.
inline constexpr LockPatience kPatientLock{4500, 20, false};
// A save the clerk clicked gives up after 8 s with the window's lock
// message, far sooner than the engine's own waits, so that it never seems
// to hang.
inline constexpr LockPatience kInteractiveSave{400, 20, true};

class TableWriteLock {
 public:
  // Opens the table through `database` and tries to lock it; Held() tells
  // whether it succeeded. Engine errors of opening pass.
  TableWriteLock(rz::TRZDatabase& database, const char* table_name,
                 const LockPatience& patience = kPatientLock);
  ~TableWriteLock();
  TableWriteLock(const TableWriteLock&) = delete;
  TableWriteLock& operator=(const TableWriteLock&) = delete;

  bool Held() const { return held_; }

 private:
  rz::TRZTable table_;
  bool held_ = false;
};

}  // namespace app
