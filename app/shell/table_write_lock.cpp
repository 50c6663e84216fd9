/*
 * Opens a table under the database's name and takes its write lock for the object's lifetime,
 * giving it back before the table closes.
 */
#include "app/shell/table_write_lock.h"

#include <exception>

#include "engine/storage/disk/table_locks_file.h"

namespace app {

TableWriteLock::TableWriteLock(rz::TRZDatabase& database, const char* table_name, int32_t tries,
                               int32_t delay_ms) {
  table_.SetDatabaseName(database.DatabaseName());
  table_.SetTableName(table_name);
  table_.Open();
  held_ = table_.Cursor()->LockTable(rz::kWriteLock, tries, delay_ms);
}

TableWriteLock::~TableWriteLock() {
  // An exception leaving a destructor would end the program, so engine errors stop here.
  try {
    if (held_) table_.Cursor()->UnlockTable(rz::kWriteLock, false);
    table_.Close();
  } catch (const std::exception&) {
    // Closing the connection lets go of whatever is left.
  }
}

}  // namespace app
