/*
 * Keeps, per session, the read locks taken on tables while statements and walks run, so that they
 * are released together when the outermost one ends. Begin and end calls nest through a depth
 * count and must pair up; in between, AddStatementRead records each lock under its locks_start.
 * The locks can also be let go early, one by one or all at once, and all these ways end in
 * ReleaseStatementRead.
 */
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/storage/disk/table_locks_file.h"
#include "engine/storage/disk_table/disk_database.h"
#include "engine/storage/disk_table/disk_table_data.h"

namespace rz {

using Guard = std::lock_guard<plat::CriticalSection>;

void TRZDiskDatabaseData::BeginStatementReads(int32_t session_id) {
  Guard guard(DatabaseLock());
  if (MultiUser()) ++statement_reads_[session_id].depth;
}

void TRZDiskDatabaseData::EndStatementReads(int32_t session_id) noexcept {
  Guard guard(DatabaseLock());
  auto reads = statement_reads_.find(session_id);
  // No entry is normal: outside multi-user mode the begin calls create none. With depth 2 the
  // first end leaves 1 and keeps the locks, the second reaches 0 and releases them.
  if (reads == statement_reads_.end() || --reads->second.depth > 0) return;
  const std::vector<StatementRead> tables = std::move(reads->second.tables);
  statement_reads_.erase(reads);
  for (const StatementRead& read : tables) ReleaseStatementRead(session_id, read);
}

// Releases the session's locks in mid-statement but keeps its entry, so depth still matches the
// end calls to come. let_go moves only if there was a lock to release; a caller that compares
// ReadsLetGo before and after can tell that its tables were unlocked meanwhile. The count starts
// again at 0 with a new entry.
void TRZDiskDatabaseData::YieldStatementReads(int32_t session_id) noexcept {
  Guard guard(DatabaseLock());
  auto reads = statement_reads_.find(session_id);
  if (reads == statement_reads_.end() || reads->second.tables.empty()) return;
  ++reads->second.let_go;
  for (const StatementRead& read : std::exchange(reads->second.tables, {})) {
    ReleaseStatementRead(session_id, read);
  }
}

int32_t TRZDiskDatabaseData::ReadsLetGo(int32_t session_id) const {
  auto reads = statement_reads_.find(session_id);
  return reads != statement_reads_.end() ? reads->second.let_go : 0;
}

void TRZDiskDatabaseData::BeginWalkReads(int32_t session_id) {
  Guard guard(DatabaseLock());
  if (!MultiUser()) return;
  StatementReads& reads = statement_reads_[session_id];
  ++reads.depth;
  // A walk counts in both depth and walks, which is what InWalkReadsOnly compares: a walk alone
  // gives 1 and 1, a walk inside a statement 2 and 1.
  ++reads.walks;
}

void TRZDiskDatabaseData::EndWalkReads(int32_t session_id) noexcept {
  {
    Guard guard(DatabaseLock());
    auto reads = statement_reads_.find(session_id);
    if (reads == statement_reads_.end()) return;
    // Must come before EndStatementReads, which may erase the entry.
    --reads->second.walks;
  }
  EndStatementReads(session_id);
}

bool TRZDiskDatabaseData::InStatementReads(int32_t session_id) const {
  return statement_reads_.contains(session_id);
}

bool TRZDiskDatabaseData::InWalkReadsOnly(int32_t session_id) const {
  auto reads = statement_reads_.find(session_id);
  return reads != statement_reads_.end() && reads->second.depth == reads->second.walks;
}

bool TRZDiskDatabaseData::HoldsStatementRead(int32_t session_id, int32_t locks_start) const {
  auto reads = statement_reads_.find(session_id);
  return reads != statement_reads_.end() &&
         std::ranges::any_of(reads->second.tables, [&](const StatementRead& read) {
           return read.locks_start == locks_start;
         });
}

void TRZDiskDatabaseData::AddStatementRead(int32_t session_id, TRZDiskTableData& table,
                                           int32_t locks_start) {
  statement_reads_[session_id].tables.push_back({&table, locks_start});
}

void TRZDiskDatabaseData::EndStatementRead(int32_t session_id, TRZDiskTableData& table,
                                           int32_t locks_start) {
  // Forgotten before it is released, so that the end of the statement does not release the same
  // lock a second time.
  std::erase_if(statement_reads_[session_id].tables,
                [&](const StatementRead& read) { return read.locks_start == locks_start; });
  ReleaseStatementRead(session_id, {&table, locks_start});
}

void TRZDiskDatabaseData::ReleaseStatementRead(int32_t session_id,
                                               const StatementRead& read) noexcept {
  // Through the table's own locks file while it is open; else its catalog
  // was let go before the statement ended, and the file is opened by its
  // key. A rollback may have released the lock already.
  try {
    if (lock_manager_ == nullptr) return;
    if (read.table != nullptr && read.table->ReleaseReadBy(session_id, read.locks_start)) return;
    TRZTableLocksFile file(*disk_);
    // The start page recorded with the read is enough to reach the lock without the table object.
    file.Open(read.locks_start);
    lock_manager_->UnlockTable(session_id, kReadLock, true, false, file);
  } catch (...) {
    // A read lock that cannot be released stays until the session ends.
  }
}

}  // namespace rz
