/*
 * Opens one table as a dataset and manages its definition, its indexes, key searches and a
 * master/detail link. CreateHandle opens a cursor and reads the index definitions before it
 * resolves the wanted index; AfterOpenHook then applies the master's range. Operations on a closed
 * table run on a cursor made for the call, under a DB flag that keeps the database attached while
 * that cursor lives. Keys are edited like a record in state dsSetKey: Post or Cancel ends the
 * edit, and ApplyRange or GotoKey gives the key buffers to the cursor.
 */
#include "engine/components/rz_table.h"

#include <cstring>

#include "engine/base/rz_exception.h"
#include "engine/components/field_def_converters.h"
#include "engine/components/index_def_converters.h"
#include "engine/components/session_list.h"
#include "engine/storage/cursor/local_session.h"
#include "platform/data/database_error.h"
#include "platform/text/collation.h"

namespace rz {

using plat::TDataSetState;

namespace {

// An index is made or dropped under the table's exclusive lock, asked for
// as often as an exclusive open asks.
constexpr int32_t kExclusiveTableLock = 6;
constexpr int32_t kIndexLockTries = 50;
constexpr int32_t kIndexLockDelay = 100;

// Runs change with the table to the cursor's session alone. Another user
// who has the table open reads and writes along the index list it read at
// its open: an index made or dropped under it would be missed by its
// inserts, or read by it after its pages went to other uses.
void WithTableToItself(TRZLocalCursor& cursor, const std::string& table_name,
                       const std::function<void()>& change) {
  // Without the lock the change is not started at all. Once it is held, both ways out release it.
  if (!cursor.LockTable(kExclusiveTableLock, kIndexLockTries, kIndexLockDelay)) {
    throw ERZException::CreateFmt(20228,
                                  "Cannot access table '%s' in exclusive mode. Probably the "
                                  "table is open by another user",
                                  table_name);
  }
  try {
    change();
  } catch (...) {
    cursor.UnlockTable(kExclusiveTableLock, false);
    throw;
  }
  cursor.UnlockTable(kExclusiveTableLock, false);
}

std::string Trimmed(const std::string& text) {
  // Strips spaces and tabs at the ends only: for " a b\t" the first kept place is 1 and the last
  // is 3, which gives the three characters "a b". Blank text gives an empty string.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool NeedsDeclaredSize(AdvancedFieldType type) {
  return IsStringOrGuidAdvancedType(type) || type == AdvancedFieldType::kBytes ||
         type == AdvancedFieldType::kVarBytes;
}

}  // namespace

TRZTable::TRZTable(plat::TComponent* owner) : TRZDataSet(owner), master_link_(this) {
  master_link_.OnMasterChange = [this] { MasterChanged(); };
  master_link_.OnMasterDisable = [this] { MasterDisabled(); };
}

TRZTable::~TRZTable() {
  // The closing has to happen here, while the table's own members and overrides still exist. It
  // also comes before the link is cut, so that a MasterDisabled called by the cut finds the table
  // inactive and does nothing.
  CloseForGood();
  master_link_.SetDataSource(nullptr);
}

// ---------------------------------------------------------------------------
// Properties

void TRZTable::SetTableName(const std::string& name) {
  // While the component is loading, the name is only stored, without the inactive check and
  // without an event.
  if (IsLoading()) {
    table_name_ = name;
    return;
  }
  if (name == table_name_) return;
  CheckInactive();
  table_name_ = name;
  DataEvent(plat::TDataEvent::dePropertyChange, 0);
}

void TRZTable::SetTemporary(bool value) {
  CheckInactive();
  temporary_ = value;
  // Switching temporary off again does not bring back the earlier database name.
  if (value) SetDatabaseName("TEMP");
}

void TRZTable::SetMasterSource(plat::TDataSource* source) {
  if (source != nullptr && IsLinkedTo(source)) {
    plat::DatabaseError("Circular datalinks are not allowed", this);
  }
  master_link_.SetDataSource(source);
}

void TRZTable::DataEvent(plat::TDataEvent event, intptr_t info) {
  // The index definitions may belong to the table named before, so they are marked to be read
  // again.
  if (event == plat::TDataEvent::dePropertyChange) index_defs_.SetUpdated(false);
  TRZDataSet::DataEvent(event, info);
}

// Attaches to the database for the question only if the table is not attached already, and then
// gives back just the flag it set itself. Failures on the way become false, so false can also mean
// that the database could not be reached.
bool TRZTable::Exists() {
  if (DatabaseName().empty()) return false;
  try {
    bool exists = false;
    const bool attached = Database() != nullptr;
    if (!attached) SetDBFlag(kDBFlagTableManagement, true);
    try {
      exists = Database()->TableExists(table_name_);
    } catch (...) {
      if (!attached) SetDBFlag(kDBFlagTableManagement, false);
      throw;
    }
    if (!attached) SetDBFlag(kDBFlagTableManagement, false);
    return exists;
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// Cursors

void TRZTable::RequireTableName() const {
  if (Trimmed(table_name_).empty()) plat::DatabaseError("Missing TableName property", this);
}

std::unique_ptr<TRZLocalCursor> TRZTable::NewTableCursor() {
  // The caller must have set a DB flag before, because Database() is null while none is set.
  TRZLocalSession* session = Database() != nullptr ? Database()->SessionObject() : nullptr;
  if (session == nullptr) throw ERZException(10286, "Nil pointer occured");
  auto cursor = std::make_unique<TRZLocalCursor>(*session);
  cursor->SetTableName(table_name_);
  cursor->SetTemporaryTable(temporary_);
  // A database that may not use temporary files keeps the table in memory, as an in-memory dataset
  // does.
  cursor->SetMemoryOnly(InMemory() || Database()->DisableTempFiles());
  cursor->SetDesignState(DesignStateFlag());
  cursor->SetExclusive(exclusive_);
  return cursor;
}

std::unique_ptr<TRZLocalCursor> TRZTable::OpenTableCursor() {
  AddMissingFieldDefs();
  std::unique_ptr<TRZLocalCursor> cursor = NewTableCursor();
  if (temporary_ || InMemory()) {
    // The dataset's own definitions are converted only for temporary and in-memory tables.
    // Framework field definitions win when there are any; otherwise they are filled from the
    // advanced ones. Fields come before indexes because the index conversion looks at FieldDefs.
    if (FieldDefs().Count() == 0) {
      AdvFieldDefsToFieldDefs(AdvFieldDefs(), FieldDefs());
    } else {
      FieldDefsToEngineFieldDefs(FieldDefs(), EngineFieldDefs());
    }
    if (index_defs_.Count() > 0) {
      IndexDefsToAdvIndexDefs(index_defs_, AdvIndexDefs());
      AdvIndexDefsToEngineIndexDefs(AdvIndexDefs(), EngineIndexDefs(), FieldDefs());
    }
  }
  cursor->OpenTable(EngineFieldDefs(), EngineIndexDefs(), ConstraintDefs());
  // This only switches read-only on. A table once opened on a read-only database stays read-only
  // until ReadOnly is set back.
  if (Database()->ReadOnly()) SetReadOnly(true);
  return cursor;
}

void TRZTable::WithTableCursor(int32_t flag, const std::function<void(TRZLocalCursor&)>& action) {
  // An open dataset lends its own cursor and its attachment, so no flag is touched.
  if (Cursor() != nullptr) {
    action(*Cursor());
    return;
  }
  SetDBFlag(flag, true);
  try {
    // The cursor is local to the try block, so it is destroyed before the flag is cleared on both
    // ways out. Clearing the last flag releases the database whose session the cursor works on.
    std::unique_ptr<TRZLocalCursor> cursor = OpenTableCursor();
    action(*cursor);
  } catch (...) {
    SetDBFlag(flag, false);
    throw;
  }
  SetDBFlag(flag, false);
}

void TRZTable::WithManagementCursor(const std::function<void(TRZLocalCursor&)>& action) {
  SetDBFlag(kDBFlagTableManagement, true);
  try {
    // This cursor is not opened: it knows the table by name only, which lets it create a table
    // that does not exist yet. The flag outlives it as in WithTableCursor.
    std::unique_ptr<TRZLocalCursor> cursor = NewTableCursor();
    action(*cursor);
  } catch (...) {
    SetDBFlag(kDBFlagTableManagement, false);
    throw;
  }
  SetDBFlag(kDBFlagTableManagement, false);
}

void TRZTable::CheckNotInTransaction(int32_t code, const char* operation) {
  if (Database() != nullptr && Database()->InTransaction()) {
    throw ERZException::CreateFmt(
        code, "Cannot perform '%s' operation on a database in transaction", operation);
  }
}

std::unique_ptr<TRZLocalCursor> TRZTable::CreateHandle() {
  RequireTableName();
  index_defs_.SetUpdated(false);
  std::unique_ptr<TRZLocalCursor> cursor = OpenTableCursor();
  // An index given by its fields is looked up in index_defs_, so these must be read before
  // ResolvedIndexName is asked.
  ReadIndexDefs(*cursor);
  const std::string index_name = ResolvedIndexName();
  if (!index_name.empty()) cursor->SetIndexName(index_name);
  return cursor;
}

// The range needs the open cursor and the key fields of its index, neither of which is in place
// during CreateHandle.
void TRZTable::AfterOpenHook() { SetMasterRange(); }

void TRZTable::InternalInitFieldDefs() {
  if (Cursor() != nullptr) {
    TRZDataSet::InternalInitFieldDefs();
    return;
  }
  RequireTableName();
  WithTableCursor(kDBFlagFieldDefs, [this](TRZLocalCursor& cursor) { ReadFieldDefsFrom(cursor); });
}

// ---------------------------------------------------------------------------
// Indexes

void TRZTable::ReadIndexDefs(TRZLocalCursor& cursor) {
  EngineIndexDefsToAdvIndexDefs(cursor.GetIndexDefs(), AdvIndexDefs());
  AdvIndexDefsToIndexDefs(AdvIndexDefs(), index_defs_);
  RestructureIndexDefs().Assign(AdvIndexDefs(), false);
  // Set last, so that a failure in a conversion above leaves the definitions marked as unread.
  index_defs_.SetUpdated(true);
}

void TRZTable::UpdateIndexDefs() {
  if (index_defs_.Updated()) return;
  // The flag is one bit, not a count. On a closed table WithTableCursor sets it again and clears
  // it at its end, so code after that call cannot rely on the attachment.
  SetDBFlag(kDBFlagIndexDefs, true);
  try {
    InitFieldDefs();
    WithTableCursor(kDBFlagIndexDefs, [this](TRZLocalCursor& cursor) { ReadIndexDefs(cursor); });
  } catch (...) {
    SetDBFlag(kDBFlagIndexDefs, false);
    throw;
  }
  SetDBFlag(kDBFlagIndexDefs, false);
}

std::string TRZTable::ResolvedIndexName() {
  if (index_text_.empty()) return std::string();
  if (!index_by_fields_) return index_text_;
  return index_defs_.FindIndexForFields(index_text_).Name;
}

void TRZTable::ChangeIndex(const std::string& text, bool by_fields) {
  // A closed table only remembers the choice; CreateHandle resolves it at the next open.
  if (!Active()) {
    index_text_ = text;
    index_by_fields_ = by_fields;
    return;
  }
  CheckBrowseMode();
  const std::string old_text = index_text_;
  const bool old_by_fields = index_by_fields_;
  index_text_ = text;
  index_by_fields_ = by_fields;
  try {
    UpdateIndexDefs();
    SwitchToIndex(ResolvedIndexName());
  } catch (...) {
    // After a failed switch the properties again name the index chosen before.
    index_text_ = old_text;
    index_by_fields_ = old_by_fields;
    throw;
  }
  // SwitchToIndex drops the cursor range, so the master's range is built anew on the columns of
  // the new index before the records are read again.
  SetMasterRange();
  Resync(0);
}

void TRZTable::SetIndexName(const std::string& name) { ChangeIndex(name, false); }

// An empty field list means no index, so it is stored as an empty name and not looked up by
// fields.
void TRZTable::SetIndexFieldNames(const std::string& names) { ChangeIndex(names, !names.empty()); }

std::string TRZTable::FindOrCreateIndexByFields(const TRZIndexColumnLists& columns) {
  if (Cursor() == nullptr) throw ERZException(10311, "Nil pointer occured");
  return Cursor()->FindOrCreateIndexByFields(columns);
}

void TRZTable::SwitchToIndexByFields(const TRZIndexColumnLists& columns) {
  if (Cursor() == nullptr) throw ERZException(10319, "Nil pointer occured");
  Cursor()->SwitchToIndexByFields(columns);
  // The switch may have brought in an index these definitions do not have. The active one is then
  // stored by name, so that a reopen chooses the same index.
  index_defs_.SetUpdated(false);
  const TRZIndexDef* active = Cursor()->GetIndexDefs().FindByObjectId(Cursor()->ActiveIndexId());
  index_text_ = active != nullptr ? active->Name() : std::string();
  index_by_fields_ = false;
}

int64_t TRZTable::LastAutoincValue(const std::string& field_name) {
  if (Cursor() == nullptr) throw ERZException(10299, "Nil pointer occured");
  return Cursor()->GetLastAutoincValue(Fields().IndexOf(FieldByName(field_name)));
}

// ---------------------------------------------------------------------------
// Table management

void TRZTable::AddMissingFieldDefs() {
  for (int32_t i = 0; i < Fields().Count(); ++i) {
    plat::TField* field = Fields()[i];
    // Calculated and lookup fields have no column in the table, and a definition already present
    // wins over the field object of the same name.
    if (field->FieldKind() != plat::TFieldKind::fkData ||
        FieldDefsContain(FieldDefs(), field->FieldName())) {
      continue;
    }
    FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
  }
}

void TRZTable::PrepareAdvFieldDef(TRZAdvFieldDef& def) {
  const BaseFieldType base = AdvancedToBaseFieldType(def.data_type);
  for (TRZVariant* value : {&def.default_value, &def.min_value, &def.max_value}) {
    if (value->IsNull()) continue;
    // An empty text stands for no value and becomes NULL for each field type, text fields
    // included. Other values are converted to the column's type, so a default of "5" on an integer
    // column is stored as a number.
    if (IsStringBaseType(value->DataType()) && value->GetAsString().empty()) {
      value->SetNull();
    } else {
      value->ConvertTo(base);
    }
  }
  const bool sized =
      IsStringBaseType(base) || base == BaseFieldType::kBytes || base == BaseFieldType::kVarBytes;
  if (!sized) def.size = 0;
  // A GUID is kept as text in braces: 32 digits, 4 hyphens and 2 braces make 38 characters. This
  // follows the reset above, so the size holds whatever the base type is.
  if (def.data_type == AdvancedFieldType::kGuid) def.size = 38;
}

void TRZTable::PrepareCreateDefs() {
  AddMissingFieldDefs();
  // The advanced definitions lead when there are any, and the framework's are made from them; only
  // an empty advanced list is filled the other way round. The index definitions below follow the
  // same rule.
  if (AdvFieldDefs().GetCount() == 0) {
    for (int32_t i = 0; i < FieldDefs().Count(); ++i) {
      if (FieldDefs()[i].DataType == plat::TFieldType::ftGuid) FieldDefs()[i].Size = 38;
    }
    FieldDefsToAdvFieldDefs(FieldDefs(), AdvFieldDefs());
  } else {
    for (int32_t i = 0; i < AdvFieldDefs().GetCount(); ++i) {
      PrepareAdvFieldDef(AdvFieldDefs().GetItem(i));
    }
    AdvFieldDefsToFieldDefs(AdvFieldDefs(), FieldDefs());
  }
  ValidateAdvFieldDefs();
  if (AdvIndexDefs().GetCount() == 0) {
    IndexDefsToAdvIndexDefs(index_defs_, AdvIndexDefs());
  } else {
    AdvIndexDefsToIndexDefs(AdvIndexDefs(), index_defs_);
  }
  // The engine's index definitions come first because the field conversion below takes them as an
  // argument, together with the constraint list.
  AdvIndexDefsToEngineIndexDefs(AdvIndexDefs(), EngineIndexDefs(), FieldDefs());
  AdvFieldDefsToEngineDefs(AdvFieldDefs(), EngineFieldDefs(), EngineIndexDefs(), temporary_,
                           ConstraintDefs());
}

void TRZTable::ValidateAdvFieldDefs() const {
  TRZAdvFieldDefs& defs = const_cast<TRZTable*>(this)->AdvFieldDefs();
  for (int32_t i = 0; i < defs.GetCount(); ++i) {
    const TRZAdvFieldDef& def = defs.GetItem(i);
    if (def.size == 0 && NeedsDeclaredSize(def.data_type)) {
      throw ERZException::CreateFmt(
          30453, "Cannot create table '%s' with field: %s %s(%d)", table_name_, def.name,
          BaseFieldTypeName(AdvancedToBaseFieldType(def.data_type)), def.size);
    }
    // The mode counts only when an algorithm is set: modes 1 and 9 pass, 0 and 10 are refused, and
    // with algorithm 0 the mode is not looked at.
    if (IsBlobAdvancedType(def.data_type) && def.blob.compression_algorithm != 0 &&
        (def.blob.compression_mode == 0 || def.blob.compression_mode > 9)) {
      throw ERZException::CreateFmt(20257,
                                    "Invalid BlobCompressionMode (must be in 1..9 range) for blob "
                                    "field '%s'. Cannot create table '%s'",
                                    def.name, table_name_);
    }
  }
}

void TRZTable::CreateTable() { CreateTableFor(table_name_); }

void TRZTable::CreateTableFor(const std::string& owner) {
  CheckInactive();
  RequireTableName();
  WithManagementCursor([&](TRZLocalCursor& cursor) {
    PrepareCreateDefs();
    // When the table is created for another owner, unnamed constraints are named after that owner
    // here, before the cursor sees them, and not after the table being created.
    if (owner != table_name_) {
      for (int32_t i = 0; i < ConstraintDefs().GetCount(); ++i) {
        TRZConstraintDef& constraint = ConstraintDefs().GetConstraintDef(i);
        if (constraint.Name().empty()) constraint.SetName(ColumnConstraintName(constraint, owner));
      }
    }
    // The check belongs inside the action: on a closed table Database() may be null before the
    // management flag is set, and the check would then pass without testing.
    CheckNotInTransaction(20182, "CreateTable");
    // A mistaken create must not wipe the table that has the name.
    if (Database()->SessionObject()->TableExists(table_name_)) {
      throw ERZException::CreateFmt(30247, "Cannot create table. Table '%s' already exists",
                                    table_name_);
    }
    cursor.CreateTable(EngineFieldDefs(), EngineIndexDefs(), ConstraintDefs());
  });
}

void TRZTable::DeleteTable() {
  // Unlike the other management calls, this one closes an open table itself instead of refusing
  // it.
  if (Active()) Close();
  RequireTableName();
  WithManagementCursor([this](TRZLocalCursor& cursor) {
    CheckNotInTransaction(20183, "DeleteTable");
    cursor.DeleteTable();
  });
}

void TRZTable::EmptyTable() {
  CheckInactive();
  WithManagementCursor([](TRZLocalCursor& cursor) { cursor.EmptyTable(); });
}

void TRZTable::RenameTable(const std::string& new_name) {
  CheckInactive();
  RequireTableName();
  WithManagementCursor([&](TRZLocalCursor& cursor) {
    CheckNotInTransaction(20181, "RenameTable");
    cursor.RenameTable(new_name);
  });
  // Reached only after the rename succeeded; a failure leaves the table under its old name.
  table_name_ = new_name;
}

void TRZTable::RenameField(const std::string& old_name, const std::string& new_name) {
  CheckInactive();
  const bool exclusive = exclusive_;
  // NewTableCursor reads exclusive_ while opening, so the setting is borrowed for this one open.
  // It is put back before Close, so that it is restored even if closing raises.
  exclusive_ = true;
  try {
    Open();
    CheckNotInTransaction(20179, "RenameField");
    Cursor()->RenameField(old_name, new_name);
  } catch (...) {
    exclusive_ = exclusive;
    Close();
    throw;
  }
  exclusive_ = exclusive;
  Close();
}

void TRZTable::AddIndex(const std::string& name, const std::string& fields,
                        const std::string& case_ins_fields, const std::string& desc_fields,
                        plat::TIndexOptions options) {
  // FillIndexDef looks the columns up in FieldDefs, so these have to be read before the index is
  // described.
  InitFieldDefs();
  SetDBFlag(kDBFlagIndexDefs, true);
  try {
    if (Active()) CheckBrowseMode();
    WithTableCursor(kDBFlagIndexDefs, [&](TRZLocalCursor& cursor) {
      if (name.empty()) throw ERZException::CreateFmt(20046, "Invalid index name '%s'", name);
      if (fields.empty()) {
        throw ERZException::CreateFmt(20047, "Cannot find index field '%s'", fields);
      }
      CheckNotInTransaction(20175, "AddIndex");
      TRZIndexDef def;
      FillIndexDef(def, name, fields, FieldDefs(), "", case_ins_fields, desc_fields, temporary_,
                   options);
      cursor.InitFieldDefs();
      WithTableToItself(cursor, table_name_, [&] { cursor.AddIndex(def); });
    });
  } catch (...) {
    SetDBFlag(kDBFlagIndexDefs, false);
    throw;
  }
  // Marked only after the index exists; the next UpdateIndexDefs then reads the list with the new
  // index in it.
  index_defs_.SetUpdated(false);
  SetDBFlag(kDBFlagIndexDefs, false);
}

void TRZTable::DeleteIndex(const std::string& name) {
  SetDBFlag(kDBFlagIndexDefs, true);
  try {
    WithTableCursor(kDBFlagIndexDefs, [&](TRZLocalCursor& cursor) {
      CheckNotInTransaction(20177, "DeleteIndex");
      cursor.InitFieldDefs();
      WithTableToItself(cursor, table_name_, [&] { cursor.DeleteIndex(name); });
    });
  } catch (...) {
    SetDBFlag(kDBFlagIndexDefs, false);
    throw;
  }
  index_defs_.SetUpdated(false);
  SetDBFlag(kDBFlagIndexDefs, false);
}

// ---------------------------------------------------------------------------
// Key buffers, ranges and key searches

void TRZTable::EditKeyBuffer(int32_t index, bool clear, int32_t nil_code) {
  if (Cursor() == nullptr) throw ERZException(nil_code, "Nil pointer occured");
  CheckBrowseMode();
  ClearKeyBuffer(index, clear);
  SetState(TDataSetState::dsSetKey);
  // The key's stored modified flag is carried into the dataset, so ending an edit without any
  // change writes the same flag back.
  SetModified(KeyInfo(CurrentKeyBuffer())[kKeyModified] != 0);
  TRZDataSet::DataEvent(plat::TDataEvent::deDataSetChange, 0);
}

void TRZTable::ClearKeyBuffer(int32_t index, bool clear) {
  uint8_t* key = KeyBuffer(index);
  SetCurrentKeyBuffer(key);
  // The copy is taken before the clearing, so Cancel brings back the earlier key even after SetKey
  // or SetRangeStart emptied it.
  std::memcpy(KeyBuffer(kKeySaved), key, KeyBufferSize());
  if (clear) {
    Cursor()->InitRecordBuffer(key, false);
    // The six bytes are the whole key information block: one for modified, one for exclusive and
    // four for the field count.
    std::memset(KeyInfo(key), 0, 6);
  }
}

void TRZTable::EndKeyEdit(bool commit) {
  TRZDataSet::DataEvent(plat::TDataEvent::deCheckBrowseMode, 0);
  uint8_t* key = CurrentKeyBuffer();
  if (commit) {
    KeyInfo(key)[kKeyModified] = Modified() ? 1 : 0;
  } else {
    // Restores the values and the information block together, because both lie in the key buffer.
    std::memcpy(key, KeyBuffer(kKeySaved), KeyBufferSize());
  }
  SetState(TDataSetState::dsBrowse);
  TRZDataSet::DataEvent(plat::TDataEvent::deDataSetChange, 0);
}

void TRZTable::SetRangeStart() { EditKeyBuffer(kKeyRangeStart, true, 10288); }

void TRZTable::SetRangeEnd() { EditKeyBuffer(kKeyRangeEnd, true, 10288); }

// The Edit calls start from the values already in the buffer, the Set calls from an empty key.
void TRZTable::EditRangeStart() { EditKeyBuffer(kKeyRangeStart, false, 10288); }

void TRZTable::EditRangeEnd() { EditKeyBuffer(kKeyRangeEnd, false, 10288); }

void TRZTable::SetKey() { EditKeyBuffer(kKeyLookup, true, 10296); }

void TRZTable::EditKey() { EditKeyBuffer(kKeyLookup, false, 10296); }

void TRZTable::Post() {
  // In a key edit, Post and Cancel only settle the key buffer; no record is written and the
  // cursor's Post is not called.
  if (State() == TDataSetState::dsSetKey) {
    EndKeyEdit(true);
    return;
  }
  TRZDataSet::Post();
}

void TRZTable::Cancel() {
  if (State() == TDataSetState::dsSetKey) {
    EndKeyEdit(false);
    return;
  }
  TRZDataSet::Cancel();
}

bool TRZTable::SetCursorRange() {
  const int32_t size = KeyBufferSize();
  uint8_t* start = KeyBuffer(kKeyRangeStart);
  uint8_t* end = KeyBuffer(kKeyRangeEnd);
  uint8_t* current_start = KeyBuffer(kKeyCurrentRangeStart);
  uint8_t* current_end = KeyBuffer(kKeyCurrentRangeEnd);
  // The comparison covers the information blocks too, so a change of the exclusive flag or the
  // field count alone also counts as a new range. HasRange is asked as well, since equal buffers
  // say nothing once the range was cancelled. False tells the caller that nothing needs reading
  // again.
  if (Cursor()->HasRange() && std::memcmp(start, current_start, size) == 0 &&
      std::memcmp(end, current_end, size) == 0) {
    return false;
  }
  std::memcpy(current_start, start, size);
  std::memcpy(current_end, end, size);
  // A stored count of 0 means all columns: on an index of three columns, 0 gives 3 and 2 stays 2.
  auto field_count = [this](uint8_t* key) {
    int32_t count = 0;
    std::memcpy(&count, KeyInfo(key) + kKeyFieldCountAt, 4);
    return count == 0 ? KeyFieldCount() : count;
  };
  Cursor()->SetRange(current_start, current_end, KeyInfo(current_start)[kKeyExclusive] != 0,
                     KeyInfo(current_end)[kKeyExclusive] != 0, field_count(current_start),
                     field_count(current_end));
  return true;
}

void TRZTable::ResetCursorRange() {
  Cursor()->CancelRange();
  std::memset(KeyBuffer(kKeyCurrentRangeStart), 0, KeyBufferSize());
  std::memset(KeyBuffer(kKeyCurrentRangeEnd), 0, KeyBufferSize());
}

void TRZTable::ApplyRange() {
  if (Cursor() == nullptr) throw ERZException(10286, "Nil pointer occured");
  // A key edit still open is kept here, while CancelRange throws it away.
  if (State() == TDataSetState::dsSetKey) EndKeyEdit(true);
  CheckBrowseMode();
  if (SetCursorRange()) First();
}

void TRZTable::CancelRange() {
  if (Cursor() == nullptr) throw ERZException(10286, "Nil pointer occured");
  if (State() == TDataSetState::dsSetKey) EndKeyEdit(false);
  CheckBrowseMode();
  // The cursor is brought to the active record while the range still stands, so that the Resync
  // below reads around that record instead of jumping to the first as ApplyRange does.
  SyncCursorToActiveRecord();
  if (!Cursor()->HasRange()) return;
  ResetCursorRange();
  Resync(0);
}

void TRZTable::SetKeyFields(int32_t index, const std::vector<plat::Variant>& values) {
  if (values.size() > KeyFieldNumbers().size())
    plat::DatabaseError("Field index out of range", this);
  ClearKeyBuffer(index, true);
  // In this state StateBuffer returns the current key buffer, so assigning to a field writes the
  // key and leaves the record alone.
  const TDataSetState old = SetTempState(TDataSetState::dsSetKey);
  try {
    for (size_t i = 0; i < values.size(); ++i) {
      // Column numbers count from 1, the field list from 0.
      Fields()[KeyFieldNumbers()[i] - 1]->SetAsVariant(values[i]);
    }
  } catch (...) {
    RestoreState(old);
    throw;
  }
  RestoreState(old);
  uint8_t* info = KeyInfo(CurrentKeyBuffer());
  info[kKeyModified] = 1;
  const int32_t count = static_cast<int32_t>(values.size());
  // Fewer values than columns make a partial key: one value on an index of two columns stores 1,
  // and only the first column goes into the search. An empty list stores 0, which is read as all
  // columns.
  std::memcpy(info + kKeyFieldCountAt, &count, 4);
}

void TRZTable::SetRange(const std::vector<plat::Variant>& start_values,
                        const std::vector<plat::Variant>& end_values) {
  CheckBrowseMode();
  SetKeyFields(kKeyRangeStart, start_values);
  SetKeyFields(kKeyRangeEnd, end_values);
  ApplyRange();
}

bool TRZTable::GotoKey() {
  if (Cursor() == nullptr) throw ERZException(10287, "Nil pointer occured");
  if (State() == TDataSetState::dsSetKey) EndKeyEdit(true);
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(this);
  uint8_t* key = KeyBuffer(kKeyLookup);
  int32_t count = 0;
  std::memcpy(&count, KeyInfo(key) + kKeyFieldCountAt, 4);
  CursorPosChanged();
  Cursor()->SetKeySearch(key, count == 0 ? KeyFieldCount() : count);
  const bool found = Cursor()->FindKey(TRZScanConditionCode::kEqual);
  // The key is taken off the cursor before the result is looked at, so that it does not stay set
  // after a failed search either.
  Cursor()->SetKeySearch(nullptr, 0);
  // On a miss the dataset is not read again and AfterScroll is not called, though BeforeScroll
  // already was.
  if (!found) return false;
  Resync(plat::rmExact | plat::rmCenter);
  if (AfterScroll) AfterScroll(this);
  return true;
}

bool TRZTable::FindKey(const std::vector<plat::Variant>& key_values) {
  CheckBrowseMode();
  SetKeyFields(kKeyLookup, key_values);
  return GotoKey();
}

// ---------------------------------------------------------------------------
// Master/detail

bool TRZTable::SetMasterRange() {
  if (!master_link_.Active() || master_link_.Fields().empty() || Cursor() == nullptr) {
    return false;
  }
  const std::vector<plat::TField*>& master_fields = master_link_.Fields();
  std::vector<plat::Variant> values;
  for (plat::TField* field : master_fields) values.push_back(field->AsVariant());
  // All columns are checked before a key buffer is written, so a link with too many fields raises
  // with the old range still in place.
  for (size_t i = 0; i < master_fields.size(); ++i) {
    if (i >= KeyFieldNumbers().size()) plat::DatabaseError("Field index out of range", this);
    if (KeyFieldNumbers()[i] == 0) {
      plat::DatabaseErrorFmt("Cannot access index field '%s'", {master_fields[i]->FieldName()},
                             this);
    }
  }
  // Start and end get the same values, which leaves the detail records equal to the master in the
  // leading index columns. A master value of 12 gives a range from 12 to 12.
  SetKeyFields(kKeyRangeStart, values);
  SetKeyFields(kKeyRangeEnd, values);
  return SetCursorRange();
}

void TRZTable::MasterChanged() {
  if (!Active()) return;
  CheckBrowseMode();
  // When the master moves to a record with the same key values, the range is unchanged and the
  // detail keeps its place.
  if (SetMasterRange()) First();
}

void TRZTable::MasterDisabled() {
  if (Active()) CancelRange();
}

void TRZTable::DoOnNewRecord() {
  if (master_link_.Active() && !master_link_.Fields().empty()) {
    const std::vector<plat::TField*>& master_fields = master_link_.Fields();
    // A new detail record takes the master's values so that it falls into the current range. This
    // happens before the base method, so an OnNewRecord handler finds them set and can still
    // change them.
    for (size_t i = 0; i < master_fields.size() && i < KeyFieldNumbers().size(); ++i) {
      Fields()[KeyFieldNumbers()[i] - 1]->SetAsVariant(master_fields[i]->AsVariant());
    }
  }
  TRZDataSet::DoOnNewRecord();
}

}  // namespace rz
