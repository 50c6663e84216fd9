/*
 * Holds what tables of every storage have in common: their definitions, the cursors open on them,
 * and the upkeep of a cursor's position and record bitmap around changes. A derived storage hands
 * in the managers through the protected setters before the other methods run, since these use them
 * without a null check; only the page store may be missing. For a delete, the storage calls
 * PlanDelete while the record still exists, removes the record, and then calls FinishDelete with
 * the plan.
 */
#include "engine/storage/table_data.h"

#include <algorithm>
#include <mutex>

#include "engine/base/rz_exception.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_blob_stream.h"
#include "engine/storage/record_bitmap.h"
#include "engine/values/data_types.h"
#include "platform/text/collation.h"

namespace rz {

TRZTableData::TRZTableData(TRZDatabaseData& database, std::string table_name, bool memory_only)
    : database_(database), table_name_(std::move(table_name)), memory_only_(memory_only) {}

TRZTableData::~TRZTableData() = default;

void TRZTableData::Lock() { database_.Lock(); }
void TRZTableData::Unlock() { database_.Unlock(); }

void TRZTableData::AssignObjectIds(TRZMetaObjectDefs& defs) {
  for (int32_t i = 0; i < defs.GetCount(); ++i) {
    defs.GetItem(i).SetObjectId(database_.GetNextObjectId());
  }
}

void TRZTableData::SetFieldDefs(const TRZFieldDefs& defs) {
  TRZFieldDefs& own = field_manager_->FieldDefs();
  own.Assign(defs);
  // The IDs are drawn after the copy, so they land on the table's own definitions and the caller's
  // list stays unchanged.
  AssignObjectIds(own);
  own.CalcOffsets();
  field_manager_->ResetAutoincValues();
}

void TRZTableData::SetIndexDefs(const TRZIndexDefs& defs) {
  TRZIndexDefs& own = index_manager_->IndexDefs();
  own.Assign(defs);
  AssignObjectIds(own);
}

void TRZTableData::SetConstraintDefs(const TRZConstraintDefs& defs) {
  TRZConstraintDefs& own = constraint_manager_->ConstraintDefs();
  own.Assign(defs);
  AssignObjectIds(own);
  constraint_manager_->ResolveAllConstraints();
  constraint_manager_->GenerateConstraintNames();
}

int32_t TRZTableData::GetMemoryRecordSize() {
  const TRZFieldDefs& fields = field_manager_->FieldDefs();
  if (fields.GetCount() == 0) {
    throw ERZException(10131, "Error creating table - no fields were specified");
  }
  return fields.GetMemoryRecordSize();
}

void TRZTableData::GetRecordLayout(TRZCursor& cursor) {
  const TRZFieldDefs& fields = field_manager_->FieldDefs();
  // The test for an empty list only keeps field 0 from being asked for; GetMemoryRecordSize then
  // raises 10131 and the cursor gets no layout.
  int32_t first_offset = fields.GetCount() == 0 ? 0 : fields.GetFieldDef(0).MemoryOffset();
  cursor.SetRecordLayout(first_offset, GetMemoryRecordSize());
}

void TRZTableData::CommitSession(int32_t session_id, bool in_transaction) {
  // A table without a page store has nothing to commit here, and that is no error.
  if (!in_transaction && PageStore() != nullptr) PageStore()->ApplyChanges(session_id);
}

void TRZTableData::RollbackSession(int32_t session_id, bool in_transaction) {
  if (!in_transaction && PageStore() != nullptr) PageStore()->RollbackSession(session_id);
}

void TRZTableData::DeleteTable(TRZCursor* /*cursor*/, bool force) {
  // Any registered cursor blocks the delete, the caller's own included, because the cursor
  // argument is not looked at.
  if (!force && !cursors_.empty()) {
    throw ERZException::CreateFmt(
        20017, "Cannot delete table '%s'. Table is open by another dataset", table_name_);
  }
}

void TRZTableData::EmptyTable(TRZCursor* cursor) {
  field_manager_->ResetAutoincValues();
  // Without a cursor the work is done in the name of the system session.
  index_manager_->EmptyAllIndexes(cursor != nullptr ? cursor->SessionId() : kSystemSessionId);
}

void TRZTableData::RenameTable(const std::string& new_name, TRZCursor& /*cursor*/) {
  if (!cursors_.empty()) {
    throw ERZException::CreateFmt(
        10150, "Cannot rename table '%s'. Table is open by another dataset", table_name_);
  }
  table_name_ = new_name;
}

// The list borrows its cursors: each must be removed before it is destroyed, and while it is
// listed the table can be neither renamed nor deleted without force.
void TRZTableData::AddCursor(TRZCursor& cursor) { cursors_.push_back(&cursor); }

void TRZTableData::RemoveCursor(TRZCursor& cursor) { std::erase(cursors_, &cursor); }

// Both checks come before the first change, so an error leaves fields and indexes untouched.
// Renaming a field to exactly its present name raises 30344, as the lookup finds the field itself.
void TRZTableData::RenameField(const std::string& old_name, const std::string& new_name) {
  TRZFieldDefs& fields = field_manager_->FieldDefs();
  TRZFieldDef* field = fields.FindFieldDef(old_name);
  if (field == nullptr) throw ERZException::CreateFmt(30343, "Field '%s' not found", old_name);
  if (fields.FindFieldDef(new_name) != nullptr) {
    throw ERZException::CreateFmt(30344, "Cannot rename field '%s'. Field '%s' already exists",
                                  old_name, new_name);
  }
  field->SetName(new_name);
  // Index columns refer to fields by name, so each one has to follow the rename. Comparing in
  // upper case lets a column spelled "ID" follow the field "Id".
  const std::string old_key = plat::UpperCase(old_name);
  TRZIndexDefs& indexes = index_manager_->IndexDefs();
  for (int32_t i = 0; i < indexes.GetCount(); ++i) {
    TRZIndexDef& index = indexes.GetIndexDef(i);
    for (int32_t c = 0; c < index.GetColumnCount(); ++c) {
      TRZIndexColumn& column = index.GetColumn(c);
      if (plat::UpperCase(column.field_name) == old_key) column.field_name = new_name;
    }
  }
}

bool TRZTableData::ImpliesConstraint(const TRZIndexDef& def, const TRZCursor& cursor) {
  return !def.Temporary() && !cursor.TemporaryTable() && (def.Unique() || def.Primary());
}

void TRZTableData::AddIndex(const TRZIndexDef& def, TRZCursor& cursor) {
  // Saved outside the try block: if saving itself fails, there is no position to restore.
  cursor.SavePosition();
  try {
    index_manager_->AddIndex(cursor, def);
    if (ImpliesConstraint(def, cursor)) constraint_manager_->AddUniqueConstraintForIndex(def);
  } catch (...) {
    cursor.RestorePosition();
    throw;
  }
  cursor.RestorePosition();
}

void TRZTableData::DropIndex(int32_t index_id, TRZCursor* cursor) {
  if (cursor != nullptr) {
    // The constraints go first, because deciding whether the index implies one needs its
    // definition, which dropping the index takes away. Without a cursor no constraint is dropped.
    const TRZIndexDef* def = index_manager_->IndexDefs().FindByObjectId(index_id);
    if (def != nullptr && ImpliesConstraint(*def, *cursor)) {
      constraint_manager_->DropConstraintsOfIndex(index_id);
    }
  }
  index_manager_->DropIndex(cursor != nullptr ? cursor->SessionId() : kSystemSessionId, index_id);
}

void TRZTableData::DropAllIndexes(TRZCursor* cursor) {
  TRZIndexDefs& indexes = index_manager_->IndexDefs();
  // Works on entry 0 each time, since the list shrinks under the loop and a running index would
  // skip entries.
  while (indexes.GetCount() > 0) {
    int32_t count = indexes.GetCount();
    DropIndex(indexes.GetIndexDef(0).ObjectId(), cursor);
    // A manager that kept the definition must not make this loop forever.
    if (indexes.GetCount() == count) indexes.Delete(0);
  }
}

std::string TRZTableData::FindOrCreateIndexByFields(TRZCursor& cursor,
                                                    const TRZIndexColumnLists& columns) {
  // Held until the function returns or throws, so that finding, building and committing the index
  // form one step for other users of the database lock.
  std::lock_guard<plat::CriticalSection> guard(database_.DatabaseLock());
  int32_t session_id = cursor.SessionId();
  cursor.SavePosition();
  std::string name;
  try {
    int32_t index_id = index_manager_->FindOrCreateIndexByFields(cursor, columns);
    const TRZIndexDef* def = index_manager_->IndexDefs().FindByObjectId(index_id);
    if (def == nullptr) {
      throw ERZException::CreateFmt(10324, "Cannot find index by ID = %d", index_id);
    }
    // Copied, so the result does not depend on the definition staying in the list.
    name = def->Name();
    // Only the index's own pages: a transaction or statement of the session
    // on the table stays uncommitted.
    index_manager_->ApplyTemporaryIndexChanges(session_id);
  } catch (...) {
    try {
      index_manager_->RollbackTemporaryIndexChanges(session_id);
      cursor.RestorePosition();
    } catch (...) {
      // The first failure is the one to report.
    }
    // The inner handler has ended by now, so this rethrows the exception that first led here, not
    // one raised by the rollback.
    throw;
  }
  cursor.RestorePosition();
  return name;
}

std::unique_ptr<TRZLocalBLOBStream> TRZTableData::OpenBlobStream(int32_t /*session_id*/,
                                                                 const uint8_t* /*record*/,
                                                                 bool /*is_new*/, uint8_t /*mode*/,
                                                                 int32_t /*field_no*/) {
  throw ERZException(30040, "Not implemented yet");
}

void TRZTableData::WriteBlob(uint8_t* /*record*/, int32_t /*field_no*/,
                             TRZLocalBLOBStream& /*stream*/) {
  throw ERZException(30040, "Not implemented yet");
}

void TRZTableData::FreeCachedBlobs(uint8_t* record_buffer) {
  const TRZFieldDefs& fields = field_manager_->FieldDefs();
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    if (IsBlobBaseType(fields.GetFieldDef(i).BaseType())) FreeCachedBlob(record_buffer, i);
  }
}

// Must run after the change counter has moved for this record, with the new values in the cursor's
// buffer and its address current. The filter is tested on that buffer and decides whether the
// record's bit is set or cleared.
void TRZTableData::IncludeChangedRecord(TRZCursor& cursor) {
  TRZRecordBitmap* bitmap = cursor.Bitmap();
  if (bitmap == nullptr || !bitmap->Valid()) return;
  // A bitmap that was current stays current: only this record changed.
  const bool current = bitmap->Stamp() == ChangeCounter() - 1;
  if (RecordMatchesFilter(cursor)) {
    bitmap->IncludeRecord(cursor.CurrentAddress());
  } else {
    bitmap->ExcludeRecord(cursor.CurrentAddress());
  }
  // With the counter now at 42, a bitmap stamped 41 missed only this change and is stamped 42. One
  // stamped 40 missed another change as well and keeps its old stamp, as does the bitmap of a
  // cursor with key fields.
  if (current && !cursor.HasKeyFields()) bitmap->SetStamp(ChangeCounter());
}

// Finds the cursor's next place by really stepping it, then puts everything back. Among records
// 10, 20 and 30, deleting 20 plans for 30, and deleting 30 finds nothing after it and plans for
// 20. If neither step delivers a record, has_successor stays false and the successor address must
// not be used.
TRZTableData::DeletePlan TRZTableData::PlanDelete(TRZCursor& cursor) {
  DeletePlan plan;
  TRZRecordBitmap* bitmap = cursor.Bitmap();
  // Settled before the delete, because the delete moves the change counter and would make a
  // current bitmap look outdated.
  plan.bitmap_current =
      bitmap != nullptr && bitmap->Valid() && !bitmap->IsOutdated() && !cursor.HasKeyFields();
  plan.doomed = cursor.CurrentAddress();
  // Reading moves the buffer, so the record is kept aside.
  std::vector<uint8_t> record(cursor.RecordBuffer(),
                              cursor.RecordBuffer() + cursor.MemoryRecordSize());
  cursor.SavePosition();
  plan.has_successor = GetRecord(cursor, kRequestNext) == kRecordDelivered;
  plan.successor = cursor.CurrentAddress();
  if (!plan.has_successor) {
    // The step back has to start from the doomed record, not from where the failed step forward
    // ended. Saving again gives the restore below a position of its own.
    cursor.RestorePosition();
    cursor.SavePosition();
    plan.has_successor = GetRecord(cursor, kRequestPrior) == kRecordDelivered;
    plan.successor = cursor.CurrentAddress();
  }
  cursor.RestorePosition();
  // The steps also loaded other records and moved the current address, so both are put back
  // explicitly; the storage still needs them for the delete itself.
  std::copy(record.begin(), record.end(), cursor.RecordBuffer());
  cursor.SetCurrentAddress(plan.doomed);
  return plan;
}

// Must follow the removal, so that ChangeCounter already includes it when the bitmap is stamped.
void TRZTableData::FinishDelete(TRZCursor& cursor, const DeletePlan& plan) {
  TRZRecordBitmap* bitmap = cursor.Bitmap();
  if (bitmap != nullptr && bitmap->Valid()) {
    bitmap->ExcludeRecord(plan.doomed);
    // Only a bitmap that was current before the delete gets the new stamp; stamping any other
    // would hide the changes it missed. Its validity is asked again because the exclusion came in
    // between.
    if (plan.bitmap_current && bitmap->Valid()) bitmap->SetStamp(ChangeCounter());
  }
  if (plan.has_successor) {
    // Only the address moves; the successor's record is not loaded into the buffer here.
    cursor.SetCurrentAddress(plan.successor);
    cursor.SetBofEof(false, false);
  } else {
    cursor.SetBofEof(true, false);
  }
}

// The caller passes the error number, so that each kind of use can report a block size of 0 under
// its own code. Descriptor members not set here keep their defaults.
TRZBLOBDescriptor TRZTableData::NewBlobDescriptor(int32_t field_no, int32_t zero_block_code) const {
  const TRZFieldDef& field = field_manager_->FieldDefs().GetFieldDef(field_no);
  if (field.Blob().block_size == 0) {
    throw ERZException(zero_block_code, "Stream block size = 0 is not allowed");
  }
  TRZBLOBDescriptor descriptor;
  descriptor.block_size = field.Blob().block_size;
  descriptor.algorithm = field.Blob().compression_algorithm;
  descriptor.mode = field.Blob().compression_mode;
  return descriptor;
}

}  // namespace rz
