#include "engine/storage/disk_table/disk_table_data.h"

#include <mutex>
#include <optional>

#include "engine/base/rz_exception.h"
#include "engine/storage/disk_table/disk_database.h"
#include "engine/storage/table_managers.h"

namespace rz {

using Guard = std::lock_guard<plat::CriticalSection>;

bool TRZDiskTableData::HeldBy(int32_t session_id) const {
  return disk_database_.LockManager()->HoldsTable(session_id, locks_file_->GetStartPage());
}

void TRZDiskTableData::ForgetStaleVersions() {
  if (disk_database_.LockManager()->HoldsChangedSinceAsked()) Store().ForgetStableVersions();
}

void TRZDiskTableData::StableReadsWhileHeld(int32_t session_id,
                                            std::optional<TRZStableReads>& stable) {
  if (!MultiUser() || !HeldBy(session_id)) return;
  ForgetStaleVersions();
  stable.emplace(Store(), true);
}

template <typename Read>
auto TRZDiskTableData::UnderReadLock(TRZCursor& cursor, int32_t code, Read read) {
  Guard guard(Database().DatabaseLock());
  if (!MultiUser()) {
    if (!ReadsUnderHeaderLock()) return read();
    TRZHeaderLock header_lock(Store(), code);
    TRZStableReads stable(Store());
    return read();
  }
  // Within a span of reads (a statement's, or a dataset's walk) the read
  // lock of the first read is kept to the span's end: the walk locks once
  // and reads the commit counter once. A lock not granted at once is
  // waited for as a lone read's, let go again after it; a walk lets what
  // it kept go before it waits, so that another process's writer waiting
  // for one of those tables cannot wait on this read in turn.
  bool taken = false;
  if (HeldBy(cursor.SessionId()) || StatementReadHeld(cursor.SessionId(), taken)) {
    ForgetStaleVersions();
    TRZStableReads stable(Store(), true);
    return read();
  }
  if (disk_database_.InWalkReadsOnly(cursor.SessionId())) {
    disk_database_.YieldStatementReads(cursor.SessionId());
  }
  const TRZTableLockRetries& retries = disk_database_.Options().table_read_retries;
  if (!LockTable(cursor.SessionId(), kTableReadLock, retries.tries, retries.delay_ms)) {
    throw ERZException(code, "Table is locked");
  }
  struct Unlock {
    TRZDiskTableData& table;
    int32_t session_id;
    ~Unlock() {
      try {
        table.UnlockTable(session_id, kTableReadLock);
      } catch (...) {
        // A read lock that cannot be released stays until the session ends.
      }
    }
  } unlock{*this, cursor.SessionId()};
  // The read lock keeps other processes from committing to the table, so
  // each page's version need not be read again within this one read.
  ForgetStaleVersions();
  TRZStableReads stable(Store());
  return read();
}

uint8_t TRZDiskTableData::GetRecord(TRZCursor& cursor, uint8_t mode) {
  return UnderReadLock(cursor, 20212, [&] {
    if (MultiUser() && mode != kRequestCurrent) RefreshCounters(cursor.SessionId());
    IndexManager().RebuildOutdatedTemporaryIndexes(cursor);
    return TRZTableData::GetRecord(cursor, mode);
  });
}

int64_t TRZDiskTableData::GetRecordCount(TRZCursor& cursor) {
  if (!cursor.IsRestricted()) return TRZTableData::GetRecordCount(cursor);
  // A restricted count reads every record it marks: one lock and one
  // version check per page for the whole count, as for one record.
  return UnderReadLock(cursor, 20212, [&] {
    if (MultiUser()) RefreshCounters(cursor.SessionId());
    return TRZTableData::GetRecordCount(cursor);
  });
}

bool TRZDiskTableData::VisitMatches(TRZCursor& cursor, const TRZMatchVisit& visit) {
  // One lock and one version check for the whole walk, as for a count.
  return UnderReadLock(cursor, 20212, [&] {
    if (MultiUser()) RefreshCounters(cursor.SessionId());
    IndexManager().RebuildOutdatedTemporaryIndexes(cursor);
    return TRZTableData::VisitMatches(cursor, visit);
  });
}

bool TRZDiskTableData::Locate(TRZCursor& cursor, TRZExpression* expression) {
  return UnderReadLock(cursor, 20214, [&] { return TRZTableData::Locate(cursor, expression); });
}

bool TRZDiskTableData::FindKey(TRZCursor& cursor, TRZScanConditionCode code) {
  return UnderReadLock(cursor, 20215, [&] { return TRZTableData::FindKey(cursor, code); });
}

void TRZDiskTableData::SetRecNo(TRZCursor& cursor, int64_t rec_no) {
  UnderReadLock(cursor, 20216, [&] { TRZTableData::SetRecNo(cursor, rec_no); });
}

int64_t TRZDiskTableData::GetRecNo(TRZCursor& cursor) {
  return UnderReadLock(cursor, 20217, [&] { return TRZTableData::GetRecNo(cursor); });
}

int64_t TRZDiskTableData::GetPhysicalRecordCount(TRZCursor& cursor) {
  return UnderReadLock(cursor, 20218, [&] {
    RefreshCounters(cursor.SessionId());
    return RecordManager()->RecordCount();
  });
}

void TRZDiskTableData::SetPhysicalRecNo(TRZCursor& cursor, int64_t rec_no) {
  UnderReadLock(cursor, 20219, [&] {
    cursor.SetCurrentAddress(DiskRecords()->RecordAtRecNo(cursor.SessionId(), rec_no));
  });
}

int64_t TRZDiskTableData::GetPhysicalRecNo(TRZCursor& cursor) {
  return UnderReadLock(cursor, 20220, [&] {
    return DiskRecords()->RecNoOfRecord(cursor.SessionId(), cursor.CurrentAddress());
  });
}

}  // namespace rz
