#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/storage/disk/table_locks_file.h"
#include "engine/storage/disk_table/disk_database.h"

namespace rz {

using Guard = std::lock_guard<plat::CriticalSection>;

void TRZDiskDatabaseData::BeginStatementReads(int32_t session_id) {
  Guard guard(DatabaseLock());
  if (MultiUser()) ++statement_reads_[session_id].depth;
}

void TRZDiskDatabaseData::EndStatementReads(int32_t session_id) noexcept {
  Guard guard(DatabaseLock());
  auto reads = statement_reads_.find(session_id);
  if (reads == statement_reads_.end() || --reads->second.depth > 0) return;
  const std::vector<int32_t> tables = std::move(reads->second.tables);
  statement_reads_.erase(reads);
  for (int32_t table : tables) ReleaseStatementRead(session_id, table);
}

void TRZDiskDatabaseData::YieldStatementReads(int32_t session_id) noexcept {
  Guard guard(DatabaseLock());
  auto reads = statement_reads_.find(session_id);
  if (reads == statement_reads_.end()) return;
  for (int32_t table : std::exchange(reads->second.tables, {})) {
    ReleaseStatementRead(session_id, table);
  }
}

bool TRZDiskDatabaseData::InStatementReads(int32_t session_id) const {
  return statement_reads_.contains(session_id);
}

bool TRZDiskDatabaseData::HoldsStatementRead(int32_t session_id, int32_t locks_start) const {
  auto reads = statement_reads_.find(session_id);
  return reads != statement_reads_.end() &&
         std::ranges::find(reads->second.tables, locks_start) != reads->second.tables.end();
}

void TRZDiskDatabaseData::AddStatementRead(int32_t session_id, int32_t locks_start) {
  statement_reads_[session_id].tables.push_back(locks_start);
}

void TRZDiskDatabaseData::EndStatementRead(int32_t session_id, int32_t locks_start) {
  std::erase(statement_reads_[session_id].tables, locks_start);
  ReleaseStatementRead(session_id, locks_start);
}

void TRZDiskDatabaseData::ReleaseStatementRead(int32_t session_id, int32_t locks_start) noexcept {
  // By the locks file, not the table: its catalog may be let go before
  // the statement ends, and a rollback may have released the lock already.
  try {
    if (lock_manager_ == nullptr) return;
    TRZTableLocksFile file(*disk_);
    file.Open(locks_start);
    lock_manager_->UnlockTable(session_id, kReadLock, true, false, file);
  } catch (...) {
    // A read lock that cannot be released stays until the session ends.
  }
}

}  // namespace rz
