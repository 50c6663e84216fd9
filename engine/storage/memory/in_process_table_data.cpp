/*
 * Runs a table whose records and indexes stay in this process, applying each change to the page
 * store as soon as it is made. An insert stores the record, which gives the cursor its address,
 * then adds the index keys, then updates the bitmap and applies the pages. Creating a table,
 * changing its indexes, inserting and BLOB access take the database lock. Derived classes supply
 * the field check and the storage of BLOB values.
 */
#include "engine/storage/memory/in_process_table_data.h"

#include <mutex>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_blob_stream.h"
#include "engine/storage/record_bitmap.h"
#include "engine/storage/sealed_stream.h"

namespace rz {

using Guard = std::lock_guard<plat::CriticalSection>;

// The page store is set first because the index manager takes a reference to it. That one store
// serves permanent and temporary indexes alike.
TRZInProcessTableData::TRZInProcessTableData(TRZDatabaseData& database, std::string table_name,
                                             bool memory_only,
                                             std::unique_ptr<TRZPageManager> store)
    : TRZTableData(database, std::move(table_name), memory_only) {
  SetPageStore(std::move(store));
  SetFieldManager(std::make_unique<TRZBaseFieldManager>());
  SetIndexManager(std::make_unique<TRZBaseIndexManager>(*this, *PageStore()));
  SetConstraintManager(std::make_unique<TRZBaseConstraintManager>(*this));
}

// A fresh manager takes the definitions, so nothing from an earlier layout remains.
void TRZInProcessTableData::SetFieldDefs(const TRZFieldDefs& defs) {
  SetFieldManager(std::make_unique<TRZBaseFieldManager>());
  TRZTableData::SetFieldDefs(defs);
}

// Replacing the manager also drops its open indexes, which belonged to the old definitions.
void TRZInProcessTableData::SetIndexDefs(const TRZIndexDefs& defs) {
  SetIndexManager(std::make_unique<TRZBaseIndexManager>(*this, *PageStore()));
  TRZTableData::SetIndexDefs(defs);
}

void TRZInProcessTableData::SetConstraintDefs(const TRZConstraintDefs& defs) {
  SetConstraintManager(std::make_unique<TRZBaseConstraintManager>(*this));
  TRZTableData::SetConstraintDefs(defs);
}

// The order matters: the definitions come before the record manager and layout, AfterLayout needs
// the record manager, and the indexes are built last. The field check comes before any of this, so
// a table refused for having no fields is left unchanged.
void TRZInProcessTableData::CreateTable(TRZCursor& cursor, const TRZFieldDefs& field_defs,
                                        const TRZIndexDefs& index_defs,
                                        const TRZConstraintDefs& constraint_defs) {
  Guard guard(Database().DatabaseLock());
  if (field_defs.GetCount() == 0) CheckHasFields(cursor);
  SetTableName(cursor.TableName());
  SetFieldDefs(field_defs);
  SetIndexDefs(index_defs);
  SetConstraintDefs(constraint_defs);
  CreateRecordManager();
  GetRecordLayout(cursor);
  AfterLayout();
  IndexManager().CreateAllIndexes(cursor);
  ApplyChanges(cursor.SessionId());
}

void TRZInProcessTableData::DeleteTable(TRZCursor* cursor, bool force) {
  TRZTableData::DeleteTable(cursor, force);
  if (force && CursorCount() > 0) return;
  // Must stay the last statement, since this object may no longer exist after it.
  Database().FreeTableData(*this);
}

void TRZInProcessTableData::AddCursor(TRZCursor& cursor) {
  SetTableName(cursor.TableName());
  TRZTableData::AddCursor(cursor);
}

void TRZInProcessTableData::AddIndex(const TRZIndexDef& def, TRZCursor& cursor) {
  Guard guard(Database().DatabaseLock());
  TRZTableData::AddIndex(def, cursor);
  ApplyChanges(cursor.SessionId());
}

void TRZInProcessTableData::DropIndex(int32_t index_id, TRZCursor* cursor) {
  Guard guard(Database().DatabaseLock());
  TRZTableData::DropIndex(index_id, cursor);
  // Without a cursor the change is applied for the system session.
  ApplyChanges(cursor != nullptr ? cursor->SessionId() : kSystemSessionId);
}

void TRZInProcessTableData::CommitSession(int32_t session_id, bool /*in_transaction*/) {
  ApplyChanges(session_id);
}

void TRZInProcessTableData::RollbackSession(int32_t session_id, bool /*in_transaction*/) {
  // Applies instead of discarding, so that pages still pending end up in the store together with
  // their records.
  ApplyChanges(session_id);
}

void TRZInProcessTableData::ApplyChanges(int32_t session_id) {
  PageStore()->ApplyChanges(session_id);
}

int64_t TRZInProcessTableData::GetRecordIdLimit(int32_t /*session_id*/) {
  return RecordManager()->RecordCount();
}

int64_t TRZInProcessTableData::GetPhysicalRecordCount(TRZCursor& /*cursor*/) {
  return RecordManager()->RecordCount();
}

// On refusal the cursor keeps its old address.
bool TRZInProcessTableData::StoreNewRecord(TRZCursor& cursor) {
  TRZRecordAddress address;
  if (!RecordManager()->InsertRecord(cursor.SessionId(), cursor.RecordBuffer(), address)) {
    return false;
  }
  cursor.SetCurrentAddress(address);
  return true;
}

bool TRZInProcessTableData::InsertRecord(TRZCursor& cursor) {
  Guard guard(Database().DatabaseLock());
  // The indexes are given only the cursor, so its address must be set before they run. A refused
  // record returns here and leaves no keys behind.
  if (!StoreNewRecord(cursor)) return false;
  IndexManager().InsertRecordIntoIndexes(cursor);
  FinishRecordChange(cursor);
  return true;
}

void TRZInProcessTableData::FinishRecordChange(TRZCursor& cursor) {
  IncludeChangedRecord(cursor);
  cursor.SetBofEof(false, false);
  ApplyChanges(cursor.SessionId());
}

// Copies the stored value into a temporary stream, so writes to the result reach the record only
// through WriteBlob.
std::unique_ptr<TRZLocalBLOBStream> TRZInProcessTableData::OpenBlobStream(
    int32_t /*session_id*/, const uint8_t* record, bool is_new, uint8_t mode, int32_t field_no) {
  Guard guard(Database().DatabaseLock());
  TRZBLOBDescriptor descriptor = NewBlobDescriptor(field_no, 10420);
  const TRZFieldDef& field = FieldManager().FieldDefs().GetFieldDef(field_no);
  auto data = NewSealedTemporaryStream(MemoryOnly());
  // The value starts empty in write mode, without a record, or when the field's bit marks it NULL.
  // The null test must come before TestBufferBit, which reads the record.
  is_new = is_new || mode == kBlobWrite || record == nullptr || TestBufferBit(field_no, record);
  if (!is_new) {
    LoadBlob(record + field.MemoryOffset(), *data, descriptor);
    // Loading leaves the position behind the last block, while the reader starts at the first.
    data->SetPosition(0);
  }
  return std::make_unique<TRZLocalBLOBStream>(std::move(data), descriptor, is_new, field_no, mode);
}

void TRZInProcessTableData::WriteBlob(uint8_t* record, int32_t field_no,
                                      TRZLocalBLOBStream& stream) {
  Guard guard(Database().DatabaseLock());
  // An empty value is NULL and keeps nothing.
  if (stream.GetSize() == 0) {
    SetBufferBit(true, field_no, record);
    return;
  }
  // The NULL bit is cleared only after the value is stored, so a failure in StoreBlob does not
  // mark a NULL field as filled.
  StoreBlob(record + FieldManager().FieldDefs().GetFieldDef(field_no).MemoryOffset(), stream);
  SetBufferBit(false, field_no, record);
}

}  // namespace rz
