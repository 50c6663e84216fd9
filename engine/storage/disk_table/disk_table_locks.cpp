#include "engine/storage/disk_table/disk_table_data.h"

#include <mutex>

#include "engine/storage/disk_table/disk_database.h"

namespace rz {

using Guard = std::lock_guard<plat::CriticalSection>;

bool TRZDiskTableData::LockTable(int32_t session_id, int32_t lock_type, int32_t tries,
                                 int32_t delay_ms) {
  if (!MultiUser()) {
    if (lock_type != kTableReadLock || !ReadsUnderHeaderLock()) return true;
    Guard guard(Database().DatabaseLock());
    return Store().LockDatabaseRetrying();
  }
  if (!disk_database_.LockManager()->LockTable(session_id, static_cast<uint8_t>(lock_type), false,
                                               delay_ms, tries, *locks_file_)) {
    return false;
  }
  // Other processes may have changed the record count and autoincrement
  // values since this one read them; a writer reads them again once nobody
  // else can change them, before it numbers a record or counts it.
  if ((lock_type == kWriteLock || lock_type == kTransactionLock) && HasCounters()) {
    RefreshCounters(session_id);
  }
  return true;
}

bool TRZDiskTableData::LockForStatement(int32_t session_id, int32_t tries, int32_t delay_ms,
                                        bool& release) {
  release = true;
  Guard guard(Database().DatabaseLock());
  if (!MultiUser() || !disk_database_.InStatementReads(session_id)) {
    return LockTable(session_id, kTableReadLock, tries, delay_ms);
  }
  // A kept statement run again inside a span of reads (a list's row
  // reading its stock) finds the lock held and takes nothing.
  release = false;
  const int32_t locks_start = locks_file_->GetStartPage();
  if (disk_database_.HoldsStatementRead(session_id, locks_start)) return true;
  if (!LockTable(session_id, kTableReadLock, tries, delay_ms)) return false;
  disk_database_.AddStatementRead(session_id, *this, locks_start);
  return true;
}

bool TRZDiskTableData::UnlockTable(int32_t session_id, int32_t lock_type) {
  if (!MultiUser()) {
    if (lock_type != kTableReadLock || !ReadsUnderHeaderLock()) return true;
    Guard guard(Database().DatabaseLock());
    return Store().UnlockDatabase();
  }
  return disk_database_.LockManager()->UnlockTable(session_id, static_cast<uint8_t>(lock_type),
                                                   false, false, *locks_file_);
}

bool TRZDiskTableData::LockRecord(int32_t session_id, const TRZRecordAddress& address,
                                  int32_t tries, int32_t delay_ms) {
  if (!MultiUser()) return true;
  return disk_database_.LockManager()->LockRecord(session_id, *locks_file_, delay_ms, tries,
                                                  address);
}

void TRZDiskTableData::UnlockRecord(int32_t session_id, const TRZRecordAddress& address) {
  if (!MultiUser()) return;
  disk_database_.LockManager()->UnlockRecord(session_id, *locks_file_, address);
}

}  // namespace rz
