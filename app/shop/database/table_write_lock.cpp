/*
 * Locks a table for writing during construction and unlocks and closes it on destruction. A
 * request that shows its wait splits its tries into a silent part and one under a sign.
 */
#include "app/shop/database/table_write_lock.h"

#include <algorithm>
#include <exception>

#include "app/shop/database/lock_wait_sign.h"
#include "engine/storage/disk/table_locks_file.h"

namespace app {

TableWriteLock::TableWriteLock(rz::TRZDatabase& database, const char* table_name,
                               const LockPatience& patience) {
  table_.SetDatabaseName(database.DatabaseName());
  table_.SetTableName(table_name);
  table_.Open();
  rz::TRZLocalCursor& cursor = *table_.Cursor();
  if (!patience.shows_wait) {
    held_ = cursor.LockTable(rz::kWriteLock, patience.tries, patience.delay_ms);
    return;
  }
  // With 400 tries of 20 ms, 200 / 20 gives 10 silent tries and leaves 390 for the sign. The max
  // keeps a zero delay from dividing by zero.
  const int32_t unseen_tries =
      std::min(patience.tries, kShowWaitAfterMs / std::max(patience.delay_ms, 1));
  held_ = cursor.LockTable(rz::kWriteLock, unseen_tries, patience.delay_ms);
  if (held_ || unseen_tries == patience.tries) return;
  const LockWaitSign sign;
  held_ = cursor.LockTable(rz::kWriteLock, patience.tries - unseen_tries, patience.delay_ms);
}

TableWriteLock::~TableWriteLock() {
  try {
    if (held_) table_.Cursor()->UnlockTable(rz::kWriteLock, false);
    table_.Close();
  } catch (const std::exception&) {
    // A commit let go of the lock already; closing the connection lets go
    // of whatever is left.
  }
}

}  // namespace app
