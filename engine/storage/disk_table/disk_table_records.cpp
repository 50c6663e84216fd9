/*
 * Carries a cursor's record changes into the table's BLOBs, records, indexes and counters, and
 * converts between record IDs and page addresses. Insert, update, delete and the raising of an
 * autoincrement counter each pass their steps to ChangeRecord, which runs them under the database
 * lock and rolls the session's pages back when they throw or return false. A change that succeeds
 * goes through CommitRecordChange, which writes the counters or leaves them waiting before it
 * calls CommitSession. BLOB streams are opened and stored under the same lock, outside that
 * rollback.
 */
#include <mutex>
#include <optional>

#include "engine/base/rz_exception.h"
#include "engine/base/rz_stream.h"
#include "engine/storage/disk_table/disk_database.h"
#include "engine/storage/disk_table/disk_table_data.h"
#include "engine/storage/local_blob_stream.h"
#include "engine/storage/sealed_stream.h"
#include "engine/storage/table_managers.h"

namespace rz {

using Guard = std::lock_guard<plat::CriticalSection>;

int64_t TRZDiskTableData::GetRecordIdLimit(int32_t session_id) {
  int32_t last = 0;
  if (!DiskRecords()->Pages().LastPage(session_id, last)) return 0;
  // An exclusive bound: with last page 4 and 10 records per page it is 50, so IDs run from 0 to
  // 49. Widening before the addition keeps the sum and product out of 32-bit arithmetic.
  return (int64_t{last} + 1) * DiskRecords()->RecordsPerPage();
}

int64_t TRZDiskTableData::RecordAddressToRecordId(const TRZRecordAddress& address) {
  // With 20 records per page, page 3 slot 7 becomes 67; RecordIdToRecordAddress divides 67 by 20
  // to get page 3, remainder 7.
  return int64_t{address.page_no} * DiskRecords()->RecordsPerPage() + address.slot;
}

TRZRecordAddress TRZDiskTableData::RecordIdToRecordAddress(int64_t record_id) {
  const int32_t n = DiskRecords()->RecordsPerPage();
  return {static_cast<int32_t>(record_id / n), static_cast<uint16_t>(record_id % n)};
}

void TRZDiskTableData::FreeCachedBlob(uint8_t* record_buffer, int32_t field_no) {
  if (blobs_) blobs_->FreeCachedBlob(record_buffer, field_no, false);
}

std::unique_ptr<TRZLocalBLOBStream> TRZDiskTableData::OpenBlobStream(int32_t session_id,
                                                                     const uint8_t* record,
                                                                     bool is_new, uint8_t mode,
                                                                     int32_t field_no) {
  Guard guard(Database().DatabaseLock());
  TRZBLOBDescriptor descriptor = NewBlobDescriptor(field_no, 20149);
  auto data = NewSealedTemporaryStream(MemoryOnly());
  // The null test stands before the bit test, so neither that test nor the read below gets a null
  // record. A stream counted as new starts empty.
  is_new = is_new || mode == kBlobWrite || record == nullptr || TestBufferBit(field_no, record);
  if (!is_new) {
    blobs_->ReadBlobToStream(session_id, record, *data, descriptor, field_no);
    if (descriptor.uncompressed_size < 0) throw ERZException(20248, "Invalid blob field size");
    data->SetPosition(0);
  }
  return std::make_unique<TRZLocalBLOBStream>(std::move(data), descriptor, is_new, field_no, mode);
}

void TRZDiskTableData::WriteBlob(uint8_t* record, int32_t field_no, TRZLocalBLOBStream& stream) {
  Guard guard(Database().DatabaseLock());
  blobs_->SetBlobFromStream(record, field_no, stream);
}

// --- Record changes ---

bool TRZDiskTableData::InStatementOrTransaction(const TRZCursor& cursor) const {
  return cursor.InStatement() || disk_database_.SessionInTransaction(cursor.SessionId());
}

void TRZDiskTableData::FinishRecordChange(TRZCursor& cursor) {
  IncludeChangedRecord(cursor);
  cursor.SetBofEof(false, false);
  CommitRecordChange(cursor);
}

void TRZDiskTableData::CommitRecordChange(TRZCursor& cursor) {
  const int32_t session_id = cursor.SessionId();
  // Also handed to CommitSession, which is called either way and learns from it that a statement
  // or transaction is still open.
  const bool deferred = InStatementOrTransaction(cursor);
  if (deferred && disk_database_.SoleSession()) {
    // What the write would leave: the counters are this session's view
    // only if they were.
    if (counters_session_ != session_id) ForgetCounters();
    unwritten_session_ = session_id;
    disk_database_.NoteUnwrittenCounters(*this);
  } else {
    // With a second session connected, the counters go into the session's pages at every row, even
    // inside a transaction.
    WriteMostUpdated(session_id);
  }
  CommitSession(session_id, deferred);
}

bool TRZDiskTableData::ChangeRecord(TRZCursor& cursor, NilErrors nil_errors,
                                    const std::function<bool(int32_t session_id)>& change) {
  Guard guard(Database().DatabaseLock());
  if (RecordManager() == nullptr)
    throw ERZException(nil_errors.record_manager, "Nil pointer occured");
  if (nil_errors.record_buffer != 0 && cursor.RecordBuffer() == nullptr) {
    throw ERZException(nil_errors.record_buffer, "Nil pointer occured");
  }
  const int32_t session_id = cursor.SessionId();
  // Declared outside the try block, so the stable reads last through a rollback as well as the
  // change.
  std::optional<TRZStableReads> stable;
  StableReadsWhileHeld(session_id, stable);
  try {
    if (change(session_id)) return true;
  } catch (...) {
    RollBackChange(session_id);
    throw;
  }
  RollBackChange(session_id);
  return false;
}

bool TRZDiskTableData::InsertRecord(TRZCursor& cursor) {
  return ChangeRecord(cursor, {20135, 20136}, [&](int32_t session_id) {
    if (MultiUser()) IndexManager().RebuildOutdatedTemporaryIndexes(cursor);
    blobs_->FlushBlobs(session_id, cursor.RecordBuffer());
    TRZRecordAddress address;
    if (!RecordManager()->InsertRecord(session_id, cursor.RecordBuffer(), address)) return false;
    // The index insert receives only the cursor, so the new address must be on it first.
    cursor.SetCurrentAddress(address);
    IndexManager().InsertRecordIntoIndexes(cursor);
    FinishRecordChange(cursor);
    return true;
  });
}

void TRZDiskTableData::RaiseAutoincCounter(TRZCursor& cursor, int32_t field_no, int64_t value) {
  ChangeRecord(cursor, {20135, 0}, [&](int32_t /*session_id*/) {
    if (FieldManager().RaiseAutoincCounter(field_no, value)) CommitRecordChange(cursor);
    // True even when the counter was not raised: nothing was changed then, so there is nothing to
    // commit or roll back.
    return true;
  });
}

bool TRZDiskTableData::UpdateRecord(TRZCursor& cursor) {
  return ChangeRecord(cursor, {20138, 20139}, [&](int32_t session_id) {
    if (MultiUser()) {
      // Counters come first, as in GetRecord; temporary indexes found outdated are then rebuilt
      // before this change is applied to them.
      RefreshCounters(session_id);
      IndexManager().RebuildOutdatedTemporaryIndexes(cursor);
    }
    blobs_->FlushBlobs(session_id, cursor.RecordBuffer());
    // The record first: a refused write must leave the indexes alone.
    if (!RecordManager()->UpdateRecord(session_id, cursor.RecordBuffer(),
                                       cursor.CurrentAddress())) {
      // The BLOBs are already flushed here; returning false lets ChangeRecord roll them back.
      return false;
    }
    IndexManager().UpdateRecordInIndexes(cursor);
    FinishRecordChange(cursor);
    return true;
  });
}

bool TRZDiskTableData::DeleteRecord(TRZCursor& cursor) {
  return ChangeRecord(cursor, {20137, 0}, [&](int32_t session_id) {
    if (MultiUser()) {
      RefreshCounters(session_id);
      IndexManager().RebuildOutdatedTemporaryIndexes(cursor);
    }
    // Planned while the record is still in the indexes; the plan keeps its address for the delete
    // and serves FinishDelete once the record is gone.
    const DeletePlan plan = PlanDelete(cursor);
    FreeCachedBlobs(cursor.RecordBuffer());
    blobs_->DeleteRecordBlobs(session_id, cursor.RecordBuffer());
    IndexManager().DeleteRecordFromIndexes(cursor);
    TRZRecordAddress address = plan.doomed;
    // BLOBs and index entries are removed by now, so a refusal relies on ChangeRecord's rollback
    // to bring them back.
    if (!RecordManager()->DeleteRecord(session_id, address)) return false;
    CommitRecordChange(cursor);
    FinishDelete(cursor, plan);
    return true;
  });
}

}  // namespace rz
