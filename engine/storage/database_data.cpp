/*
 * Keeps the open databases of the process and, inside each, the connected sessions and the open
 * table objects, in vectors searched front to back. A cursor gets its table through GetTableData,
 * which looks by name and creates the table on a miss. Commit and rollback walk the database's own
 * page store first, when there is one, and then the store of each table that has one. Methods call
 * each other while they hold the lock, so they rely on its being re-entrant.
 */
#include "engine/storage/database_data.h"

#include <algorithm>
#include <mutex>

#include "engine/base/first_failure.h"
#include "engine/storage/table_data.h"
#include "engine/storage/table_name.h"

namespace rz {

using Guard = std::lock_guard<plat::CriticalSection>;

TRZDatabaseData::TRZDatabaseData(std::string database_name)
    : database_name_(std::move(database_name)) {}

TRZDatabaseData::~TRZDatabaseData() {
  // Tables go first: their stores and managers may refer to the database.
  tables_.clear();
}

void TRZDatabaseData::Connect(TRZBaseSession& session) {
  Guard guard(lock_);
  // A bare pointer that owns nothing: a session has to disconnect before it is destroyed.
  users_.push_back(&session);
  session.SetSessionId(0);
}

void TRZDatabaseData::Disconnect(TRZBaseSession& session) {
  Guard guard(lock_);
  // Removes every entry of the session, so one call undoes repeated connects, and an unknown
  // session changes nothing.
  std::erase(users_, &session);
}

bool TRZDatabaseData::Unused() {
  Guard guard(lock_);
  return users_.empty();
}

void TRZDatabaseData::GetTableNames(std::vector<std::string>& names) {
  Guard guard(lock_);
  for (const auto& table : tables_) names.push_back(table->TableName());
}

// The lock ends with the call but the pointer lives on: it holds only until the table is freed.
TRZTableData* TRZDatabaseData::FindOpenTable(const std::string& table_name) {
  Guard guard(lock_);
  for (const auto& table : tables_) {
    if (SameTableName(table->TableName(), table_name)) return table.get();
  }
  return nullptr;
}

TRZTableData* TRZDatabaseData::FindTableData(const TRZCursor& cursor) {
  return FindOpenTable(cursor.TableName());
}

TRZTableData& TRZDatabaseData::GetTableData(TRZCursor& cursor) {
  // Held over both the look and the creation, so two threads cannot both miss and create two
  // objects for one name.
  Guard guard(lock_);
  if (TRZTableData* table = FindTableData(cursor)) return *table;
  return CreateTableData(cursor);
}

bool TRZDatabaseData::TableExists(const std::string& table_name) {
  Guard guard(lock_);
  std::vector<std::string> names;
  // Goes through the virtual call, so names an override adds beyond the open tables count as
  // existing too.
  GetTableNames(names);
  return std::ranges::any_of(
      names, [&](const std::string& name) { return SameTableName(name, table_name); });
}

TRZTableData& TRZDatabaseData::AddTableData(std::unique_ptr<TRZTableData> table) {
  Guard guard(lock_);
  tables_.push_back(std::move(table));
  // Refers to the table itself, not to the vector's element, so it survives later growth of the
  // vector.
  return *tables_.back();
}

void TRZDatabaseData::FreeTableData(TRZTableData& table) {
  Guard guard(lock_);
  std::erase_if(tables_, [&](const std::unique_ptr<TRZTableData>& t) { return t.get() == &table; });
}

void TRZDatabaseData::CommitSessionPages(int32_t session_id, bool flush) {
  Guard guard(lock_);
  // ApplyStoreChanges uses the page manager without a test, so the null case has to stop here;
  // flush reaches this store alone.
  if (page_manager_) ApplyStoreChanges(session_id, flush);
  for (const auto& table : tables_) {
    if (TRZPageManager* store = table->PageStore()) store->ApplyChanges(session_id);
  }
}

void TRZDatabaseData::RollbackSession(int32_t session_id) {
  Guard guard(lock_);
  // A store that fails part-way has dropped the session's pages all the
  // same: every table reads its counters again, or the next commit would
  // count the rows rolled back.
  TRZFirstFailure failure;
  if (page_manager_) failure.Run([&] { page_manager_->RollbackSession(session_id); });
  for (const auto& table : tables_) {
    if (TRZPageManager* store = table->PageStore()) {
      failure.Run([&] { store->RollbackSession(session_id); });
    }
  }
  // A separate pass: no table reloads before every store has been told to drop the session's
  // pages.
  for (const auto& table : tables_) {
    failure.Run([&] { table->ReloadAfterRollback(session_id); });
  }
  failure.Raise();
}

// ---------------------------------------------------------------------------

TRZDatabaseData& TRZDatabaseDataList::Add(std::unique_ptr<TRZDatabaseData> database) {
  Guard guard(lock_);
  databases_.push_back(std::move(database));
  return *databases_.back();
}

TRZDatabaseData* TRZDatabaseDataList::Find(const std::string& database_name) {
  Guard guard(lock_);
  for (const auto& database : databases_) {
    if (database->DatabaseName() == database_name) return database.get();
  }
  return nullptr;
}

TRZDatabaseData* TRZDatabaseDataList::FindIf(const std::function<bool(TRZDatabaseData&)>& accepts) {
  Guard guard(lock_);
  for (const auto& database : databases_) {
    // Runs under the list's lock, so a predicate that locks the database keeps to the lock order.
    if (accepts(*database)) return database.get();
  }
  return nullptr;
}

bool TRZDatabaseDataList::FreeIfUnused(TRZDatabaseData& database) {
  Guard guard(lock_);
  // A caller that holds ListLock() from Find to Connect cannot lose the database in between.
  if (!database.Unused()) return false;
  return std::erase_if(databases_, [&](const std::unique_ptr<TRZDatabaseData>& d) {
           return d.get() == &database;
         }) > 0;
}

TRZDatabaseDataList& DatabaseDataList() {
  static TRZDatabaseDataList list;
  return list;
}

}  // namespace rz
