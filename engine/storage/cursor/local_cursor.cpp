/*
 * Runs a session's cursor over one table: opening and closing it, reading and changing its
 * records, and reaching its fields, indexes and blobs. Opening registers the cursor with a shared
 * table object and copies that table's definitions; storage work is then passed on to the table
 * object, for record changes under the database lock. An update goes through Edit, field writes
 * and then Post or Cancel, and Post compares the snapshot taken by Edit with the stored record
 * before it writes. Refusals such as a lock conflict are left in result_code_, which callers must
 * check after Edit, Post and Delete, while other failures throw. Field numbers are either visible
 * ones, counted in the projection, or table ones, and TableFieldOf turns the first into the
 * second.
 */
#include "engine/storage/cursor/local_cursor.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/schema/record_layout.h"
#include "engine/storage/cursor/local_session.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_blob_stream.h"
#include "engine/storage/memory/memory_databases.h"
#include "engine/storage/memory/temporary_table_data.h"
#include "engine/storage/table_data.h"
#include "platform/text/collation.h"
#include "platform/text/text_cut.h"

namespace rz {

namespace {

using Guard = std::lock_guard<plat::CriticalSection>;

// Goes into the seventh bookmark byte when Post has inserted a record.
constexpr uint8_t kBookmarkFlagInserted = 3;

bool IsTextType(BaseFieldType type) {
  return type == BaseFieldType::kChar || type == BaseFieldType::kString ||
         type == BaseFieldType::kWideChar || type == BaseFieldType::kWideString;
}

bool IsWideText(BaseFieldType type) {
  return type == BaseFieldType::kWideChar || type == BaseFieldType::kWideString;
}

// Bytes of a text value up to its terminator, within the field.
int32_t TextBytes(const uint8_t* field, int32_t size, bool wide) {
  // Wide text ends only at a zero pair on a two-byte boundary, so a single zero byte inside a
  // character does not stop the count. The bytes 41 00 42 00 00 00 give 4.
  const int32_t unit = wide ? 2 : 1;
  int32_t n = 0;
  while (n + unit <= size && !(field[n] == 0 && (!wide || field[n + 1] == 0))) n += unit;
  // A field with no terminator is counted to its end; the loop condition keeps reads inside size.
  return n;
}

// The bytes of a text value its field takes: the characters before the
// terminator that fit with one, none of them cut.
int32_t FittingTextBytes(const TRZVariant& value, int32_t field_size, bool wide) {
  // One character of the field is held back for the terminator. A 10-byte narrow field leaves room
  // for 9 bytes, and a 12-byte wide field for 12 / 2 - 1 = 5 units, which is 10 bytes. The field
  // must therefore hold at least one unit, or the limit would go below zero before the cast to
  // size_t.
  const int32_t bytes = TextBytes(value.Data(), value.Size(), wide);
  if (wide) {
    // The copy gives the cut function real char16_t units without assuming that the value's bytes
    // are aligned for them.
    std::u16string text(static_cast<size_t>(bytes / 2), u'\0');
    std::memcpy(text.data(), value.Data(), static_cast<size_t>(bytes));
    return 2 *
           static_cast<int32_t>(plat::TextCutLength(text, static_cast<size_t>(field_size / 2 - 1)));
  }
  return static_cast<int32_t>(plat::TextCutLength(
      std::string_view(reinterpret_cast<const char*>(value.Data()), static_cast<size_t>(bytes)),
      static_cast<size_t>(field_size - 1)));
}

}  // namespace

TRZLocalCursor::TRZLocalCursor(TRZLocalSession& session)
    : session_(session), position_cache_(std::make_unique<TRZIndexPositionCache>()) {
  // The base class gets a plain pointer; this object keeps the ownership, so the cache must live
  // as long as the cursor.
  SetPositionCache(position_cache_.get());
}

TRZLocalCursor::~TRZLocalCursor() {
  try {
    CloseTable();
  } catch (...) {
    // A destructor must not raise; the table keeps a stale cursor entry.
  }
}

int32_t TRZLocalCursor::SessionId() const { return session_.SessionId(); }

TRZDatabaseData& TRZLocalCursor::Database() const {
  TRZDatabaseData* database = session_.DatabaseData();
  if (database == nullptr) throw ERZException(20151, "Pointer is nil");
  return *database;
}

// A closed cursor has a null table_, for which dynamic_cast gives null, so the answer is then
// false.
bool TRZLocalCursor::IsTemporaryTable() const {
  return dynamic_cast<const TRZTemporaryTableData*>(table_) != nullptr;
}

// ---------------------------------------------------------------------------
// Tables

void TRZLocalCursor::CreateTable(const TRZFieldDefs& fields, const TRZIndexDefs& indexes,
                                 const TRZConstraintDefs& constraints) {
  // The lock spans the whole replacement, so the name cannot be taken between the check and the
  // create by others using this lock. DeleteTable locks it again on the same thread, which
  // requires a re-entrant lock.
  TRZDatabaseData& database = Database();
  Guard guard(database.DatabaseLock());
  CloseTable();
  // An existing table of this name is dropped with its records, not reported as an error.
  if (database.TableExists(TableName())) DeleteTable();
  TRZTableData& table = database.GetTableData(*this);
  try {
    table.CreateTable(*this, fields, indexes, constraints);
  } catch (...) {
    // A half-made table object would stand in the way of the next create.
    if (IsInProcessDatabaseName(database.DatabaseName())) database.FreeTableData(table);
    throw;
  }
}

// Closes this cursor and returns the table object for an operation on the whole table. The caller
// must hold the database lock for as long as it uses the reference. missing_code is raised when
// the database does not know the name, null_code when it does but no table object can be had for
// it.
TRZTableData& TRZLocalCursor::ClosedTableFrame(int32_t missing_code, int32_t null_code) {
  TRZDatabaseData& database = Database();
  CloseTable();
  if (!database.TableExists(TableName())) {
    throw ERZException::CreateFmt(missing_code, "Table '%s' not found", TableName());
  }
  TRZTableData* table = FindOrMakeTableData(database);
  if (table == nullptr) {
    throw ERZException::CreateFmt(null_code, "Table not found, table name = %s", TableName());
  }
  return *table;
}

// Returns null only for an in-process database that has no object for the table. For other
// databases an object is made on demand, so callers see no null there and a missing table has to
// be found by other means, as ClosedTableFrame does with TableExists.
TRZTableData* TRZLocalCursor::FindOrMakeTableData(TRZDatabaseData& database) {
  TRZTableData* table = database.FindTableData(*this);
  if (table == nullptr && !IsInProcessDatabaseName(database.DatabaseName())) {
    table = &database.GetTableData(*this);
  }
  return table;
}

void TRZLocalCursor::DeleteTable() {
  Guard guard(Database().DatabaseLock());
  ClosedTableFrame(20132, 10027).DeleteTable(this, false);
}

bool TRZLocalCursor::HandOverTableName(const std::string& successor, int32_t changes) {
  Guard guard(Database().DatabaseLock());
  return ClosedTableFrame(20132, 10027).HandOverName(successor, changes, *this);
}

void TRZLocalCursor::EmptyTable() {
  Guard guard(Database().DatabaseLock());
  ClosedTableFrame(20133, 10073).EmptyTable(this);
}

void TRZLocalCursor::RenameTable(const std::string& new_name) {
  TRZDatabaseData& database = Database();
  Guard guard(database.DatabaseLock());
  // The cursor is closed before the name checks, so it stays closed even when the rename is
  // refused.
  TRZTableData& table = ClosedTableFrame(20134, 10151);
  // Names are compared without regard to case, so changing only the case, as from Orders to
  // ORDERS, is refused as well.
  if (plat::UpperCase(new_name) == plat::UpperCase(TableName())) {
    throw ERZException::CreateFmt(30452, "Cannot rename table '%s' into itself", TableName());
  }
  if (database.TableExists(new_name)) {
    throw ERZException::CreateFmt(30451, "Table %s already exists", new_name);
  }
  table.RenameTable(new_name, *this);
  // Set only after the table has been renamed; if that throws, the cursor still carries the old
  // name.
  SetTableName(new_name);
}

void TRZLocalCursor::AllocateBuffers() {
  // assign may move a vector's storage, so the base class pointers have to be set again after it.
  // Pointers to the record buffers taken before an open must not be used afterwards.
  own_record_.assign(record_buffer_size_, 0);
  own_old_record_.assign(record_buffer_size_, 0);
  own_key_.assign(record_buffer_size_, 0);
  SetRecordBuffer(own_record_.data());
  SetOldRecordBuffer(own_old_record_.data());
  SetKeyBuffer(own_key_.data());
}

void TRZLocalCursor::InitFieldDefs() {
  table_fields_.Assign(table_->FieldManager().FieldDefs());
  table_fields_.CalcOffsets();
  // A table field's number is its position, which is also the index of its null bit in the record.
  for (int32_t i = 0; i < table_fields_.GetCount(); ++i) table_fields_.GetFieldDef(i).SetFieldNo(i);
  const int32_t count = table_fields_.GetCount();
  // A table without fields gets size and offset 0, since there is no field 0 to ask.
  const int32_t data_size = count == 0 ? 0 : table_fields_.GetMemoryRecordSize();
  const int32_t first_offset = count == 0 ? 0 : table_fields_.GetFieldDef(0).MemoryOffset();
  SetRecordLayout(first_offset, data_size);
  // The 7 extra bytes hold the bookmark Post writes behind the record data: 4 for the page number,
  // 2 for the slot and 1 for the flag. Data of 100 bytes gives a buffer of 107, with the bookmark
  // in bytes 100 to 106.
  record_buffer_size_ = data_size + 7;
  // A projection set earlier survives a reopen. Without one the visible fields mirror the table's,
  // and visible number i stands for table field i.
  if (!projection_set_) visible_fields_.AssignDistinct(table_fields_);
  for (int32_t i = 0; !projection_set_ && i < count; ++i) {
    visible_fields_.GetFieldDef(i).SetFieldNo(i);
  }
  constraint_defs_.Assign(table_->ConstraintManager().ConstraintDefs());
  AllocateBuffers();
}

void TRZLocalCursor::OpenOn(TRZTableData& table) {
  // Comes before table_ is set, so if registration throws, table_ is left as it was. The later
  // steps need table_, as InitFieldDefs reads the definitions through it.
  table.AddCursor(*this);
  table_ = &table;
  SetBofEof(true, false);
  index_defs_.Assign(table.IndexManager().IndexDefs());
  bitmap_ = std::make_unique<TRZRecordBitmap>(&table);
  // The base class only borrows the bitmap; bitmap_ owns it until CloseTable.
  SetBitmap(bitmap_.get());
  InitFieldDefs();
}

void TRZLocalCursor::OpenTable(const TRZFieldDefs& fields, const TRZIndexDefs& indexes,
                               const TRZConstraintDefs& constraints) {
  // Opening an open cursor does nothing, and the definitions passed in are ignored. They are used
  // only when the table object is missing and the cursor is in design state, where the table is
  // created from them.
  if (IsOpen()) return;
  TRZDatabaseData& database = Database();
  Guard guard(database.DatabaseLock());
  TRZTableData* table = FindOrMakeTableData(database);
  if (table == nullptr) {
    if (!DesignState()) {
      throw ERZException::CreateFmt(10028, "Table not found, table name = %s", TableName());
    }
    CreateTable(fields, indexes, constraints);
    // CreateTable returns nothing, so the object it made is looked up by name.
    table = database.FindTableData(*this);
  }
  OpenOn(*table);
}

// Opens on a table object the caller already has, with no lookup by name and no check whether the
// cursor is open already.
void TRZLocalCursor::OpenOnTableData(TRZTableData& table) {
  Guard guard(table.Database().DatabaseLock());
  OpenOn(table);
}

void TRZLocalCursor::CloseTable() {
  if (!IsOpen()) return;
  // The reference is kept because table_ is cleared below while the table is still needed for the
  // cursor count and the possible delete.
  TRZTableData& table = *table_;
  Guard guard(table.Database().DatabaseLock());
  table.RemoveCursor(*this);
  table_ = nullptr;
  // The base class lets go of the bitmap, and below of the filter, before the object is freed, so
  // it is not left with a dangling pointer.
  SetBitmap(nullptr);
  bitmap_.reset();
  SetFilterExpression(nullptr);
  filter_.reset();
  saved_positions_.clear();
  // Streams still open are dropped without being written back, unlike in FreeBlobs. Blob pointers
  // handed out by OpenBlob end here.
  blobs_.clear();
  // In design state a memory or temporary table lasts only as long as its cursors, so the last one
  // to close deletes it. This cursor has already been removed from the count.
  if (DesignState() && (MemoryOnly() || TemporaryTable()) && table.CursorCount() == 0) {
    table.DeleteTable(this, true);
  }
}

void TRZLocalCursor::LockTableData() {
  if (!IsOpen()) throw ERZException(10260, "Nil pointer occured");
  table_->Lock();
}

void TRZLocalCursor::UnlockTableData() {
  if (!IsOpen()) throw ERZException(10261, "Nil pointer occured");
  table_->Unlock();
}

bool TRZLocalCursor::LockTable(int32_t lock_type, int32_t tries, int32_t delay_ms) {
  if (!IsOpen()) throw ERZException(20221, "Pointer is nil");
  return table_->LockTable(SessionId(), lock_type, tries, delay_ms);
}

bool TRZLocalCursor::UnlockTable(int32_t lock_type, bool /*flag*/) {
  if (!IsOpen()) throw ERZException(20222, "Pointer is nil");
  return table_->UnlockTable(SessionId(), lock_type);
}

void TRZLocalCursor::RenameField(const std::string& old_name, const std::string& new_name) {
  table_->RenameField(old_name, new_name);
  RefreshDefinitions();
}

// The cursor searches its own copies of the index and constraint definitions. They must be copied
// again after a change to the table, or AddIndex and DeleteIndex would decide by an outdated list.
void TRZLocalCursor::RefreshDefinitions() {
  index_defs_.Assign(table_->IndexManager().IndexDefs());
  constraint_defs_.Assign(table_->ConstraintManager().ConstraintDefs());
}

const TRZIndexDefs& TRZLocalCursor::GetIndexDefs() {
  // Indexes can also be added through other cursors, so an open cursor copies the list afresh. A
  // closed one returns its last copy.
  if (IsOpen()) index_defs_.Assign(table_->IndexManager().IndexDefs());
  return index_defs_;
}

void TRZLocalCursor::AddIndex(const TRZIndexDef& def) {
  if (index_defs_.FindIndexDef(def.Name()) != nullptr) {
    throw ERZException::CreateFmt(20022, "Cannot create index '%s'. Index already exists",
                                  def.Name());
  }
  table_->AddIndex(def, *this);
  RefreshDefinitions();
}

void TRZLocalCursor::DeleteIndex(const std::string& name) {
  const TRZIndexDef* def = index_defs_.FindIndexDef(name);
  if (def == nullptr) {
    throw ERZException::CreateFmt(20021, "Cannot delete index '%s'. Index not found", name);
  }
  // The id is taken out first because def points into index_defs_, which RefreshDefinitions
  // overwrites.
  const int32_t index_id = def->ObjectId();
  // An active index is given up before it is dropped, so the cursor does not go on using the id of
  // an index that is gone.
  if (ActiveIndexId() == index_id) SetActiveIndexId(-1);
  table_->DropIndex(index_id, this);
  RefreshDefinitions();
}

void TRZLocalCursor::DeleteAllIndexes() {
  SetActiveIndexId(-1);
  table_->DropAllIndexes(this);
  RefreshDefinitions();
}

std::string TRZLocalCursor::FindOrCreateIndexByFields(TRZIndexColumnLists columns) {
  // Names the table does not have are tried as projection names and replaced by the table's own.
  // With field Amount shown as Total, Total becomes Amount. A table name wins over an equal alias,
  // and a name found in neither list is passed on unchanged. The lists are a by-value copy, so the
  // caller's names stay as they were.
  for (std::string& name : columns.field_names) {
    if (table_fields_.FindFieldDef(name) != nullptr) continue;
    if (const TRZFieldDef* visible = visible_fields_.FindFieldDef(name)) {
      name = table_fields_.GetFieldDef(visible->FieldNo()).Name();
    }
  }
  std::string index_name = table_->FindOrCreateIndexByFields(*this, columns);
  index_defs_.Assign(table_->IndexManager().IndexDefs());
  return index_name;
}

void TRZLocalCursor::SetIndexName(const std::string& name) {
  // An empty or unknown name raises no error; both select -1, meaning no index. The record bitmap
  // is invalidated in either case.
  const TRZIndexDef* def = name.empty() ? nullptr : index_defs_.FindIndexDef(name);
  SetActiveIndexId(def != nullptr ? def->ObjectId() : -1);
  InvalidateBitmap();
}

// ---------------------------------------------------------------------------
// Records

void TRZLocalCursor::InitRecordBuffer(uint8_t* buffer, bool apply_defaults) {
  std::memset(buffer, 0, static_cast<size_t>(MemoryRecordSize()));
  // Fields start out null, so zeroed bytes are not taken for values. Defaults are applied after
  // this, on top of the nulls.
  for (int32_t i = 0; i < table_fields_.GetCount(); ++i) SetBufferBit(true, i, buffer);
  if (apply_defaults && !TemporaryTable()) {
    table_->FieldManager().ApplyDefaultValues(session_, buffer);
  }
}

int64_t TRZLocalCursor::GetRecordCount() { return table_->GetRecordCount(*this); }

bool TRZLocalCursor::VisitMatches(const TRZMatchVisit& visit) {
  return table_->VisitMatches(*this, visit);
}

uint8_t TRZLocalCursor::GetRecord(uint8_t mode) {
  Guard guard(table_->Database().DatabaseLock());
  return table_->GetRecord(*this, mode);
}

void TRZLocalCursor::SetRecNo(int64_t rec_no) { table_->SetRecNo(*this, rec_no); }

int64_t TRZLocalCursor::GetRecNo() { return table_->GetRecNo(*this); }

bool TRZLocalCursor::MultiUser() const {
  return session_.MultiUser() && table_->Database().MultiUser();
}

// Within a transaction one lock type replaces the requested one. The type is worked out again when
// locks are released, so it matches only if the session has not entered or left a transaction in
// between.
int32_t TRZLocalCursor::LockTypeFor(int32_t outside_transaction) const {
  return session_.InTransaction() ? kTableLockTransaction : outside_transaction;
}

// Takes the table lock first and then the record lock, returning 0 on success or the result code
// of the lock that failed. Without multi-user access it takes nothing and also returns 0.
int32_t TRZLocalCursor::LockForChange(int32_t table_lock, int32_t tries, int32_t delay) {
  if (!MultiUser()) return 0;
  if (!table_->LockTable(SessionId(), table_lock, tries, delay)) return kResultTableLocked;
  if (!table_->LockRecord(SessionId(), CurrentAddress(), retries_.record_tries,
                          retries_.record_delay)) {
    // The table lock just taken is given back, so a refused change leaves no lock from this call.
    table_->UnlockTable(SessionId(), table_lock);
    return kResultRecordLocked;
  }
  return 0;
}

void TRZLocalCursor::ReleaseChangeLocks(int32_t table_lock) {
  // The flag makes a second call harmless and keeps Post and Cancel from releasing locks that Edit
  // did not take. In a transaction only the record lock goes here; the table lock stays.
  if (!holds_edit_locks_) return;
  holds_edit_locks_ = false;
  table_->UnlockRecord(SessionId(), CurrentAddress());
  if (!session_.InTransaction()) table_->UnlockTable(SessionId(), table_lock);
}

// Compares by meaning, not by raw bytes. Two nulls are equal whatever bytes lie beneath them, and
// text counts only up to its terminator, so "ab" followed by different leftovers still matches.
// Other types must match over their full memory size.
bool TRZLocalCursor::SameRecordImages(const uint8_t* a, const uint8_t* b) const {
  const int32_t count = table_fields_.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const bool a_null = TestBufferBit(i, a);
    if (a_null != TestBufferBit(i, b)) return false;
    if (a_null) continue;
    const TRZFieldDef& field = table_fields_.GetFieldDef(i);
    const uint8_t* fa = a + field.MemoryOffset();
    const uint8_t* fb = b + field.MemoryOffset();
    int32_t size = field.MemorySize();
    if (IsTextType(field.BaseType())) {
      const bool wide = IsWideText(field.BaseType());
      size = TextBytes(fa, size, wide);
      if (size != TextBytes(fb, field.MemorySize(), wide)) return false;
    }
    if (std::memcmp(fa, fb, static_cast<size_t>(size)) != 0) return false;
  }
  return true;
}

// Reads the stored record at the current address into a scratch buffer, leaving the record buffer
// alone. A missing record sets gone and returns false, so callers must test gone as well; false
// alone does not mean unchanged.
bool TRZLocalCursor::RereadDiffers(const uint8_t* expected, bool* gone) {
  std::vector<uint8_t> stored(own_record_.size(), 0);
  RecordRequest request{kRequestCurrent, -1, CurrentAddress(), stored.data()};
  table_->RecordManager()->GetRecord(SessionId(), request);
  *gone = request.result != kRecordDelivered;
  return !*gone && !SameRecordImages(stored.data(), expected);
}

void TRZLocalCursor::Edit() {
  Guard guard(table_->Database().DatabaseLock());
  result_code_ = 0;
  if (IsTemporaryTable()) {
    result_code_ = kResultTemporaryEdit;
    return;
  }
  const int32_t lock = LockTypeFor(kTableLockEdit);
  result_code_ = LockForChange(lock, retries_.edit_tries, retries_.edit_delay);
  if (result_code_ != 0) return;
  holds_edit_locks_ = MultiUser();
  // The record may have changed between the read that filled the buffer and the lock. It is read
  // again under the lock, and the edit is refused if the user would start from old values.
  if (MultiUser()) {
    bool gone = false;
    if (RereadDiffers(RecordBuffer(), &gone)) result_code_ = kResultChangedByOther;
    if (gone) result_code_ = kResultRecordGone;
    if (result_code_ != 0) ReleaseChangeLocks(lock);
  }
  // This snapshot is what Post compares with the stored record and what Cancel uses to find blobs
  // written during the edit. Both vectors have the same size, so the copy does not move the
  // storage OldRecordBuffer points to.
  if (result_code_ == 0) own_old_record_ = own_record_;
}

void TRZLocalCursor::Cancel(bool was_insert) {
  Guard guard(table_->Database().DatabaseLock());
  // Writable streams are closed first, which puts their values into the record buffer, where the
  // code below finds and frees them.
  FreeBlobs(true);
  // An insert holds no edit locks and has no earlier blob values to keep, so the cached blobs of
  // the whole buffer can go.
  if (was_insert) {
    table_->FreeCachedBlobs(RecordBuffer());
    return;
  }
  // Values written during the edit belong to no record.
  for (int32_t i = 0; i < table_fields_.GetCount(); ++i) {
    const TRZFieldDef& field = table_fields_.GetFieldDef(i);
    if (!IsBlobBaseType(field.BaseType()) || TestBufferBit(i, RecordBuffer())) continue;
    const uint8_t* value = RecordBuffer() + field.MemoryOffset();
    // A blob counts as new if the field was null before the edit or its bytes differ from the
    // snapshot. Equal bytes mean the stored record still uses the value, so it must not be freed.
    if (TestBufferBit(i, OldRecordBuffer()) ||
        std::memcmp(value, OldRecordBuffer() + field.MemoryOffset(), field.MemorySize()) != 0) {
      table_->FreeCachedBlob(RecordBuffer(), i);
    }
  }
  ReleaseChangeLocks(LockTypeFor(kTableLockEdit));
}

// Runs a write and, if it throws outside a transaction, rolls the session's changes on this table
// back before passing the exception on. Within a transaction they are left for the transaction to
// settle. A write that only sets result_code_ returns normally and causes no rollback here.
void TRZLocalCursor::ApplyWrite(int32_t session_id, const std::function<void()>& write) {
  try {
    write();
  } catch (...) {
    // The statement's own pages go; nothing half done waits for a later
    // commit.
    if (!session_.InTransaction()) {
      try {
        table_->RollbackSession(session_id, false);
      } catch (...) {
        // The first failure is the one to report.
      }
    }
    throw;
  }
}

// Returns true also when no lock is needed. On false the result code is already set and nothing
// has been locked.
bool TRZLocalCursor::LockForWrite(int32_t write_lock) {
  if (!MultiUser() ||
      table_->LockTable(SessionId(), write_lock, retries_.post_tries, retries_.post_delay)) {
    return true;
  }
  result_code_ = kResultTableLocked;
  return false;
}

// Stores the record buffer as a new record or over the current one. The order is write lock,
// automatic values, constraint checks, blobs, then the record itself. Conflicts and failed checks
// come back in result_code_ without an exception.
void TRZLocalCursor::Post(bool is_insert) {
  Guard guard(table_->Database().DatabaseLock());
  result_code_ = 0;
  const int32_t session_id = SessionId();
  const int32_t write_lock = LockTypeFor(kTableLockWrite);
  if (!LockForWrite(write_lock)) return;
  // keep_edit_locks is true only after a failed check: the edit goes on, so the values can be
  // corrected and posted again under the same locks. On the other paths the edit is over and its
  // locks go too.
  auto release = [&](bool keep_edit_locks) {
    if (!MultiUser()) return;
    if (!is_insert && !keep_edit_locks) ReleaseChangeLocks(LockTypeFor(kTableLockEdit));
    if (!session_.InTransaction()) table_->UnlockTable(session_id, write_lock);
  };
  try {
    // Filled in before the checks, so that constraints see the values the record will be stored
    // with.
    if (is_insert) table_->FieldManager().ApplyAutoincValues(session_, RecordBuffer());
    if (!IsTemporaryTable()) {
      table_->ConstraintManager().CheckConstraints(session_id, RecordBuffer(), true, is_insert,
                                                   OldRecordBuffer());
    }
  } catch (const ERZException& e) {
    result_code_ = kResultCheckFailed;
    constraint_message_ = e.what();
    release(true);
    return;
  }
  // Closing the writable streams writes their content into the record buffer. It has to happen
  // before the record is stored, or the record would miss the new blob values.
  FreeBlobs(true);
  try {
    ApplyWrite(session_id, [&] {
      if (is_insert) {
        if (!table_->InsertRecord(*this)) {
          result_code_ = kResultInsertFailed;
          return;
        }
        // Read only after the insert, when the new record has its address. The bookmark goes right
        // behind the record data: page number at 0 to 3, slot at 4 and 5, flag at 6.
        const TRZRecordAddress address = CurrentAddress();
        uint8_t* bookmark = RecordBuffer() + MemoryRecordSize();
        std::memcpy(bookmark, &address.page_no, 4);
        std::memcpy(bookmark + 4, &address.slot, 2);
        bookmark[6] = kBookmarkFlagInserted;
        return;
      }
      bool gone = false;
      // Compared with the snapshot from Edit, not with the record buffer, which holds the user's
      // changes. This also runs without multi-user access, where no locks were taken and another
      // cursor may have changed the record.
      const bool changed = RereadDiffers(OldRecordBuffer(), &gone);
      if (gone) {
        result_code_ = kResultRecordGone;
      } else if (changed) {
        result_code_ = kResultChangedByOther;
      } else if (!table_->UpdateRecord(*this)) {
        result_code_ = kResultUpdateFailed;
      }
    });
  } catch (...) {
    release(false);
    throw;
  }
  release(false);
}

void TRZLocalCursor::Delete() {
  Guard guard(table_->Database().DatabaseLock());
  result_code_ = 0;
  if (IsTemporaryTable()) {
    result_code_ = kResultTemporaryDelete;
    return;
  }
  const int32_t lock = LockTypeFor(kTableLockWrite);
  result_code_ = LockForChange(lock, retries_.delete_tries, retries_.delete_delay);
  if (result_code_ != 0) return;
  // Kept because the delete may move the cursor; the unlock must name the record that was locked.
  const TRZRecordAddress address = CurrentAddress();
  auto release = [&] {
    if (!MultiUser()) return;
    table_->UnlockRecord(SessionId(), address);
    if (!session_.InTransaction()) table_->UnlockTable(SessionId(), lock);
  };
  try {
    ApplyWrite(SessionId(), [&] {
      bool gone = false;
      // No edit came before, so the record buffer itself is the image the caller last saw. A
      // record changed since then is not deleted.
      const bool changed = RereadDiffers(RecordBuffer(), &gone);
      if (gone) {
        result_code_ = kResultDeleteRecordGone;
      } else if (changed) {
        result_code_ = kResultDeleteChangedByOther;
      } else if (!table_->DeleteRecord(*this)) {
        result_code_ = kResultDeleteFailed;
      }
    });
  } catch (...) {
    release();
    throw;
  }
  release();
}

bool TRZLocalCursor::CheckConstraints(bool is_insert) {
  return table_->ConstraintManager().CheckConstraints(SessionId(), RecordBuffer(), false, is_insert,
                                                      OldRecordBuffer());
}

int64_t TRZLocalCursor::GetLastAutoincValue(int32_t field_no) {
  if (IsTemporaryTable()) return 0;
  return table_->FieldManager().GetLastAutoincValue(session_, field_no);
}

// Takes a table field number, not a visible one, as the counters are indexed by it directly.
// Numbers outside the list raise 30403.
int64_t TRZLocalCursor::AutoincCounter(int32_t field_no) const {
  Guard guard(table_->Database().DatabaseLock());
  const std::vector<int64_t>& counters = table_->FieldManager().AutoincCounters();
  if (field_no < 0 || field_no >= static_cast<int32_t>(counters.size())) {
    throw ERZException::CreateFmt(30403, "Field #%d not found", field_no);
  }
  return counters[static_cast<size_t>(field_no)];
}

void TRZLocalCursor::RaiseAutoincCounter(int32_t field_no, int64_t value) {
  Guard guard(table_->Database().DatabaseLock());
  result_code_ = 0;
  const int32_t session_id = SessionId();
  const int32_t write_lock = LockTypeFor(kTableLockWrite);
  // The lock reads the counters other processes committed, so the raise
  // starts from them.
  if (!LockForWrite(write_lock)) return;
  auto release = [&] {
    if (MultiUser() && !session_.InTransaction()) table_->UnlockTable(session_id, write_lock);
  };
  try {
    ApplyWrite(session_id, [&] { table_->RaiseAutoincCounter(*this, field_no, value); });
  } catch (...) {
    release();
    throw;
  }
  release();
}

// Marks a group of changes to be committed or rolled back together. Within a transaction the mark
// is not set and the two calls below do nothing, since the transaction decides.
void TRZLocalCursor::BeginStatement() {
  if (!session_.InTransaction()) in_statement_ = true;
}

void TRZLocalCursor::CommitStatement() {
  if (session_.InTransaction() || !in_statement_) return;
  table_->CommitSession(SessionId(), false);
  // Cleared only after the commit has succeeded. If it throws, the statement is still open and
  // RollbackStatement can undo it.
  in_statement_ = false;
}

void TRZLocalCursor::RollbackStatement() {
  if (session_.InTransaction() || !in_statement_) return;
  table_->RollbackSession(SessionId(), false);
  in_statement_ = false;
}

// ---------------------------------------------------------------------------
// Views

void TRZLocalCursor::SwitchToIndexByFields(TRZIndexColumnLists columns) {
  Guard guard(table_->Database().DatabaseLock());
  // Counted before the lists are moved away in the next statement.
  const int32_t count = static_cast<int32_t>(columns.field_names.size());
  SetIndexName(FindOrCreateIndexByFields(std::move(columns)));
  SetDistinctKeyFieldCount(count);
  // SetIndexName invalidated the bitmap before the distinct key count was set, so it is done again
  // once both are in place.
  InvalidateBitmap();
}

void TRZLocalCursor::SetFilter(std::string_view text, bool case_insensitive, bool partial_compare) {
  // The text is parsed into a new object first. If parsing throws, the filter in force stays as it
  // was.
  auto filter = std::make_unique<TRZExpression>();
  filter->ParseFilter(this, text, case_insensitive, partial_compare);
  filter_ = std::move(filter);
  SetFilterExpression(filter_.get());
  InvalidateBitmap();
}

void TRZLocalCursor::CancelFilter() {
  // Detached from the base class before the object is freed.
  SetFilterExpression(nullptr);
  filter_.reset();
  InvalidateBitmap();
}

// The condition stays the caller's: the cursor keeps only the pointer, so it must outlive its use
// here. Null removes the condition.
void TRZLocalCursor::SetQueryCondition(TRZExpression* condition) {
  SetQueryConditionExpression(condition);
  if (condition != nullptr) condition->BindToCursor(this, nullptr, nullptr);
  InvalidateBitmap();
}

bool TRZLocalCursor::Locate(std::string_view field_names, std::span<const TRZVariant> values,
                            bool case_insensitive, bool partial_compare) {
  // The condition lives only for this search and leaves the cursor's filter and query condition as
  // they are.
  TRZExpression condition;
  condition.BuildKeyValuesCondition(this, field_names, values, case_insensitive, partial_compare);
  return table_->Locate(*this, &condition);
}

bool TRZLocalCursor::FindKey(TRZScanConditionCode code) { return table_->FindKey(*this, code); }

bool TRZLocalCursor::LocateByFieldValue(std::string_view field_name, ExprOperator op,
                                        const TRZVariant& value) {
  TRZExpression condition;
  condition.BuildFieldComparison(this, field_name, op, value);
  return table_->Locate(*this, &condition);
}

// ---------------------------------------------------------------------------
// Fields

const TRZFieldDef& TRZLocalCursor::TableFieldOf(int32_t field_no, bool table_fields,
                                                int32_t table_code, int32_t visible_code) const {
  const TRZFieldDefs& defs = table_fields ? table_fields_ : visible_fields_;
  if (field_no < 0 || field_no >= defs.GetCount()) {
    throw ERZException::CreateFmt(table_fields ? table_code : visible_code,
                                  "Invalid field number - FieldNo = %d, FieldCount = %d", field_no,
                                  defs.GetCount());
  }
  return table_fields_.GetFieldDef(defs.GetFieldDef(field_no).FieldNo());
}

bool TRZLocalCursor::GetFieldData(int32_t field_no, void* value, const uint8_t* record) const {
  const TRZFieldDef& field = TableFieldOf(field_no, false, 10005, 10005);
  return GetFieldDataFromRecord(field.FieldNo(), table_fields_, value, record);
}

void TRZLocalCursor::SetFieldData(int32_t field_no, const void* value, uint8_t* record) {
  const TRZFieldDef& field = TableFieldOf(field_no, false, 10006, 10006);
  SetFieldDataInRecord(field.FieldNo(), table_fields_, value, record);
}

void TRZLocalCursor::GetFieldValue(TRZVariant& value, int32_t field_no, bool table_fields) const {
  const TRZFieldDef& field = TableFieldOf(field_no, table_fields, 20191, 10317);
  const uint8_t* record = RecordBuffer();
  // The type is passed before the null test, so the value is prepared with the field's type on the
  // null path too.
  value.Clear(field.BaseType());
  if (TestBufferBit(field.FieldNo(), record)) {
    value.SetNull();
    return;
  }
  value.SetValue(record + field.MemoryOffset(), field.BaseType(), field.MemorySize());
}

void TRZLocalCursor::SetFieldValue(const TRZVariant& value, int32_t field_no, uint8_t* record,
                                   bool table_fields) {
  const TRZFieldDef& field = TableFieldOf(field_no, table_fields, 20192, 20193);
  // Without a record the cursor's own record buffer is written.
  SetFieldValue(record != nullptr ? record : RecordBuffer(), field.FieldNo(), value);
}

// Takes a table field number and does no range check of its own; the overload above gets there
// through TableFieldOf.
void TRZLocalCursor::SetFieldValue(uint8_t* record, int32_t field_no,
                                   const TRZVariant& value) const {
  const TRZFieldDef& field = table_fields_.GetFieldDef(field_no);
  if (value.IsNull()) {
    // Only the null bit is set and the old bytes stay. Readers must test the bit first, as
    // GetFieldValue and SameRecordImages do.
    SetBufferBit(true, field_no, record);
    return;
  }
  // A value of the field's own type is written from its own bytes.
  TRZVariant converted;
  const TRZVariant* written = &value;
  // Conversion comes before the record is touched, so a value that cannot be converted and throws
  // leaves the field as it was.
  if (value.DataType() != field.BaseType()) {
    converted.Assign(value, true);
    converted.ConvertTo(field.BaseType());
    written = &converted;
  }
  uint8_t* target = record + field.MemoryOffset();
  // The whole field is written, so no bytes of an older value remain.
  std::memset(target, 0, static_cast<size_t>(field.MemorySize()));
  // A value that is not null but has no data leaves the field zeroed and not null.
  if (written->Data() != nullptr) {
    // Text is cut to leave room for a terminator, which the zeroing above provides: 12 single-byte
    // characters for a 10-byte field keep 9. Other types are copied up to the smaller of the two
    // sizes, so the next field is not overwritten.
    const int32_t size =
        IsTextType(field.BaseType())
            ? FittingTextBytes(*written, field.MemorySize(), IsWideText(field.BaseType()))
            : std::min(written->Size(), field.MemorySize());
    if (size > 0) std::memcpy(target, written->Data(), size);
  }
  SetBufferBit(false, field_no, record);
}

// Chooses the visible fields, their order and their names. Sources are looked up in table_fields_,
// which opening the table fills. Both list checks come before the old projection is cleared, so a
// call they refuse changes nothing.
void TRZLocalCursor::SetProjection(const std::vector<std::string>& field_names,
                                   const std::vector<std::string>& alias_names) {
  if (field_names.size() != alias_names.size()) {
    throw ERZException::CreateFmt(10321, "Error - different lists length. L1 = %d, L2 = %d",
                                  static_cast<int32_t>(field_names.size()),
                                  static_cast<int32_t>(alias_names.size()));
  }
  if (field_names.empty()) {
    throw ERZException(10322, "No fields were specified while setting projection");
  }
  visible_fields_.Clear();
  projection_set_ = true;
  const auto n = static_cast<int32_t>(field_names.size());
  for (int32_t i = 0; i < n; ++i) {
    const TRZFieldDef* source = table_fields_.FindFieldDef(field_names[i]);
    if (source == nullptr) {
      throw ERZException::CreateFmt(10323, "Cannot find field %s", field_names[i]);
    }
    const int32_t table_no = source->FieldNo();
    TRZFieldDef& visible = visible_fields_.AddFieldDef();
    visible.Assign(*source);
    // The visible field's place in the list is its visible number, while its FieldNo holds the
    // table field it stands for. TableFieldOf relies on this.
    visible.SetFieldNo(table_no);
    // An empty alias keeps the name copied from the source field.
    if (alias_names[i].empty()) continue;
    // The field itself does not take the name it is given.
    auto taken = [&](const std::string& candidate) {
      const TRZFieldDef* holder = visible_fields_.FindFieldDef(candidate);
      return holder != nullptr && holder != &visible;
    };
    std::string name = alias_names[i];
    // A taken alias gets a numbered ending: X, X, X become X, X_1, X_2. At most n - 1 other fields
    // can hold names, so trying up to n endings is enough to find a free one.
    for (int32_t k = 1; k <= n && taken(name); ++k) {
      name = alias_names[i] + "_" + std::to_string(k);
    }
    visible.SetName(name);
  }
}

// Table names are searched before projection names, so an alias equal to another table field's
// name finds the table field. In both lists FieldNo is the table's number.
const TRZFieldDef* TRZLocalCursor::FindFieldDef(std::string_view name) const {
  if (const TRZFieldDef* field = table_fields_.FindFieldDef(name)) return field;
  return visible_fields_.FindFieldDef(name);
}

// Reads a whole blob as a string from the record passed in, which need not be the current one.
// field_no is a table field number here. The stream is private to the call and does not join
// blobs_.
void TRZLocalCursor::ReadMemo(const uint8_t* record, int32_t field_no, TRZVariant& value) const {
  if (TestBufferBit(field_no, record)) {
    value.SetNull();
    return;
  }
  std::unique_ptr<TRZLocalBLOBStream> stream =
      table_->OpenBlobStream(SessionId(), record, false, kBlobRead, field_no);
  std::string text(static_cast<size_t>(stream->GetSize()), '\0');
  ReadStreamChecked(text.data(), static_cast<int32_t>(text.size()), *stream, 10117);
  value.SetAsString(text);
}

// ---------------------------------------------------------------------------
// BLOBs

TRZLocalBLOBStream* TRZLocalCursor::OpenBlob(bool is_insert, bool is_edit, uint8_t mode,
                                             int32_t field_no) {
  Guard guard(table_->Database().DatabaseLock());
  const bool locked = MultiUser();
  if (locked &&
      !table_->LockTable(SessionId(), kTableLockBlob, retries_.blob_tries, retries_.blob_delay)) {
    return nullptr;
  }
  // Releases the blob lock on the early return and on exceptions as well as at the normal end.
  struct Unlock {
    TRZLocalCursor& cursor;
    bool locked;
    ~Unlock() {
      if (locked) cursor.table_->UnlockTable(cursor.SessionId(), kTableLockBlob);
    }
  } unlock{*this, locked};
  // With no insert or edit under way the record is not held by this cursor, so another user may
  // have deleted it. Its blob is opened only if the record can still be read.
  if (locked && !is_insert && !is_edit) {
    std::vector<uint8_t> stored(own_record_.size());
    RecordRequest request{kRequestCurrent, -1, CurrentAddress(), stored.data()};
    table_->RecordManager()->GetRecord(SessionId(), request);
    if (request.result != kRecordDelivered) return nullptr;
  }
  const TRZFieldDef& field = TableFieldOf(field_no, false, 10110, 10110);
  const int32_t table_no = field.FieldNo();
  // Each writable stream is written back to its field on closing, so two on one field would
  // overwrite each other. Read streams are not limited.
  if (mode != kBlobRead) {
    for (const auto& open : blobs_) {
      if (open->FieldNo() == table_no && open->Writable()) {
        throw ERZException::CreateFmt(10115,
                                      "BLOB field already opened. FieldNo = %d, FieldName = %s",
                                      field_no, field.Name());
      }
    }
  }
  blobs_.push_back(table_->OpenBlobStream(SessionId(), RecordBuffer(), is_insert, mode, table_no));
  return blobs_.back().get();
}

void TRZLocalCursor::CloseBlobStream(size_t index) {
  // The stream leaves the list before it is written, so a failing WriteBlob does not leave an
  // empty entry behind. The index must be within the list.
  std::unique_ptr<TRZLocalBLOBStream> stream = std::move(blobs_[index]);
  blobs_.erase(blobs_.begin() + static_cast<std::ptrdiff_t>(index));
  if (stream->Writable()) table_->WriteBlob(RecordBuffer(), stream->FieldNo(), *stream);
}

void TRZLocalCursor::CloseBlob(int32_t field_no) {
  Guard guard(table_->Database().DatabaseLock());
  const int32_t table_no = TableFieldOf(field_no, false, 10118, 10118).FieldNo();
  // Walks backwards because closing erases the entry, which shifts only those behind it. Readers
  // and writers of the field are both closed.
  for (size_t i = blobs_.size(); i-- > 0;) {
    if (blobs_[i]->FieldNo() == table_no) CloseBlobStream(i);
  }
}

// With only_writable set, read streams stay open and the pointers to them remain valid.
void TRZLocalCursor::FreeBlobs(bool only_writable) {
  for (size_t i = blobs_.size(); i-- > 0;) {
    if (!only_writable || blobs_[i]->Writable()) CloseBlobStream(i);
  }
}

// ---------------------------------------------------------------------------
// Positions and index building

void TRZLocalCursor::SavePosition() {
  // Positions form a stack, so nested save and restore pairs work as long as they are balanced.
  saved_positions_.push_back({Bof(), Eof(), CurrentAddress()});
}

void TRZLocalCursor::RestorePosition() {
  // With nothing saved the call does nothing. Otherwise the flags and the address come back, but
  // the record buffer is not read again and may still show another record.
  if (saved_positions_.empty()) return;
  const SavedPosition saved = saved_positions_.back();
  saved_positions_.pop_back();
  SetBofEof(saved.bof, saved.eof);
  SetCurrentAddress(saved.address);
}

void TRZLocalCursor::ForEachTableRecord(TRZTableData& table,
                                        const std::function<void(TRZCursor& reader)>& visit) {
  // A second cursor does the walk, so this one keeps its position, buffers and filter. It is
  // closed by its destructor, also when visit throws. The walk ends at the first result other than
  // a delivered record.
  TRZLocalCursor reader(session_);
  reader.SetTableName(table.TableName());
  reader.SetTemporaryTable(TemporaryTable());
  reader.OpenOnTableData(table);
  while (reader.GetRecord(kRequestNext) == kRecordDelivered) visit(reader);
}

}  // namespace rz
