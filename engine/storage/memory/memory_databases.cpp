/*
 * Supplies the TEMP and MEMORY databases on demand and makes each one build its own kind of table.
 * Lookup and creation run under one hold of the list lock, so two threads asking at once get the
 * same object.
 */
#include "engine/storage/memory/memory_databases.h"

#include <mutex>

#include "engine/storage/memory/memory_table_data.h"
#include "engine/storage/memory/temporary_table_data.h"

namespace rz {

// Increments before returning, so IDs start at 1; the database lock keeps two callers from drawing
// the same number.
int32_t TRZInProcessDatabaseData::GetNextObjectId() {
  std::lock_guard<plat::CriticalSection> guard(DatabaseLock());
  return ++object_id_counter_;
}

TRZTableData& TRZTemporaryDatabaseData::CreateTableData(TRZCursor& cursor) {
  return AddTableData(
      std::make_unique<TRZTemporaryTableData>(*this, cursor.TableName(), cursor.MemoryOnly()));
}

TRZTableData& TRZMemoryDatabaseData::CreateTableData(TRZCursor& cursor) {
  return AddTableData(std::make_unique<TRZMemoryTableData>(*this, cursor.TableName()));
}

bool IsInProcessDatabaseName(const std::string& database_name) {
  return database_name == kTemporaryDatabaseName || database_name == kMemoryDatabaseName;
}

// The name must be one of the two, since whatever is not TEMP falls through to the MEMORY branch.
TRZDatabaseData& GetInProcessDatabase(const std::string& database_name) {
  TRZDatabaseDataList& list = DatabaseDataList();
  std::lock_guard<plat::CriticalSection> guard(list.ListLock());
  if (TRZDatabaseData* found = list.Find(database_name)) return *found;
  if (database_name == kTemporaryDatabaseName) {
    return list.Add(std::make_unique<TRZTemporaryDatabaseData>());
  }
  return list.Add(std::make_unique<TRZMemoryDatabaseData>());
}

}  // namespace rz
