#include "engine/components/rz_dataset.h"

#include <cstring>

#include "engine/base/rz_exception.h"
#include "engine/components/application_exceptions.h"
#include "engine/components/engine_error.h"
#include "engine/components/field_def_converters.h"
#include "engine/components/session.h"
#include "engine/components/session_list.h"
#include "engine/storage/table_data.h"
#include "engine/values/date_encoding.h"
#include "engine/values/rz_variant.h"
#include "platform/data/database_error.h"
#include "platform/data/date_time_fields.h"
#include "platform/text/collation.h"

namespace rz {

using plat::TDataSetState;

namespace {

// A bookmark is the 6-byte record address; the framework's bookmarks are
// 7 bytes, the last one unused.
constexpr int32_t kBookmarkBytes = 6;
constexpr int32_t kBookmarkSize = 7;

[[noreturn]] void NilPointer(int32_t code) { throw ERZException(code, "Nil pointer occured"); }

bool IsDateTimeStamp(plat::TFieldType type) {
  return type == plat::TFieldType::ftDateTime || type == plat::TFieldType::ftTimeStamp;
}

}  // namespace

TRZDataSet::TRZDataSet(plat::TComponent* owner) : plat::TDataSet(owner) {
  if (owner != nullptr && owner->IsDesigning()) SetDesignStateFlag();
}

TRZDataSet::~TRZDataSet() {
  edit_copy_.clear();
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing; the cursor and database are released
    // by CloseCursor's own cleanup as far as it got.
  }
}

// ---------------------------------------------------------------------------
// Properties

void TRZDataSet::SetDatabaseName(const std::string& name) {
  if (IsLoading()) {
    database_name_ = name;
    in_memory_ = plat::UpperCase(name) == "MEMORY";
    return;
  }
  if (name == database_name_) return;
  CheckInactive();
  if (database_ != nullptr)
    plat::DatabaseError("Cannot perform this operation on an open database");
  database_name_ = name;
  in_memory_ = plat::UpperCase(name) == "MEMORY";
  DataEvent(plat::TDataEvent::dePropertyChange, 0);
}

void TRZDataSet::SetSessionName(const std::string& name) {
  CheckInactive();
  session_name_ = name;
  DataEvent(plat::TDataEvent::dePropertyChange, 0);
}

void TRZDataSet::SetInMemory(bool value) {
  CheckInactive();
  in_memory_ = value;
  if (value) database_name_ = "MEMORY";
}

// ---------------------------------------------------------------------------
// Attachment

TRZDatabase& TRZDataSet::GetDatabase() {
  return SessionList().GetSession(session_name_).OpenDatabase(database_name_, Owner());
}

void TRZDataSet::ReleaseDatabase(TRZDatabase& database) {
  TRZSession* session = database.Session();
  if (session != nullptr) session->CloseDatabase(database);
}

void TRZDataSet::CheckSessionBeforeAttach() {
  if (session_name_.empty() || database_name_.empty()) return;
  TRZSession* named = SessionList().FindSession(session_name_);
  if (named == nullptr || named->FindDatabase(database_name_, Owner()) != nullptr) return;
  TRZDatabase* in_default = GetDefaultSession().FindDatabase(database_name_, Owner());
  if (in_default != nullptr && in_default->SessionName() != "") {
    in_default->SetSessionName(in_default->SessionName());
  }
}

void TRZDataSet::SetDBFlag(int32_t flag, bool value) {
  const uint16_t bit = static_cast<uint16_t>(1u << flag);
  if (value == DBFlag(flag)) return;
  if (value) {
    if (db_flags_ == 0) {
      CheckSessionBeforeAttach();
      database_ = &GetDatabase();
      database_->AttachDataSet(*this);
    }
    db_flags_ |= bit;
    return;
  }
  db_flags_ &= static_cast<uint16_t>(~bit);
  if (db_flags_ != 0 || database_ == nullptr) return;
  TRZDatabase* database = database_;
  database->DetachDataSet(*this);
  database_ = nullptr;
  ReleaseDatabase(*database);
}

// ---------------------------------------------------------------------------
// Opening and closing

void TRZDataSet::OpenCursor() {
  if (database_name_.empty()) plat::DatabaseError("DatabaseName property is blank");
  SetDBFlag(kDBFlagCursorOpen, true);
  try {
    if (cursor_ == nullptr) {
      if (handed_in_cursor_ != nullptr) {
        cursor_ = handed_in_cursor_;
      } else {
        own_cursor_ = CreateHandle();
        cursor_ = own_cursor_.get();
      }
    }
    if (cursor_ == nullptr) throw ERZException(20001, "Error creating table handle");
    plat::TDataSet::OpenCursor();
  } catch (...) {
    if (cursor_ != nullptr) DestroyHandle();
    SetDBFlag(kDBFlagCursorOpen, false);
    throw;
  }
}

void TRZDataSet::CloseCursor() {
  plat::TDataSet::CloseCursor();
  if (cursor_ != nullptr) DestroyHandle();
  SetDBFlag(kDBFlagCursorOpen, false);
}

void TRZDataSet::DestroyHandle() {
  if (own_cursor_ != nullptr) own_cursor_->SetRecordBuffer(nullptr);
  own_cursor_.reset();
  cursor_ = nullptr;
  handed_in_cursor_ = nullptr;
}

void TRZDataSet::ReadFieldDefsFrom(TRZLocalCursor& cursor) {
  FieldDefs().Clear();
  cursor.SetDesignState(DesignStateFlag());
  engine_field_defs_.Assign(cursor.VisibleFieldDefs());
  const TRZConstraintDefs& constraints = cursor.TableData()->ConstraintManager().ConstraintDefs();
  EngineDefsToFieldDefs(cursor.VisibleFieldDefs(), constraints, FieldDefs());
  EngineDefsToAdvFieldDefs(cursor.VisibleFieldDefs(), cursor.TableFieldDefs(), constraints,
                           adv_field_defs_);
  restructure_field_defs_.Assign(adv_field_defs_);
}

void TRZDataSet::InternalInitFieldDefs() {
  if (cursor_ == nullptr) return;
  ReadFieldDefsFrom(*cursor_);
}

void TRZDataSet::ComputeKeyFields() {
  key_field_numbers_.clear();
  key_size_ = 0;
  if (!cursor_->HasIndex()) return;
  const TRZIndexDef* index = cursor_->GetIndexDefs().FindByObjectId(cursor_->ActiveIndexId());
  if (index == nullptr) {
    throw ERZException::CreateFmt(10325, "Cannot find index %s",
                                  {std::to_string(cursor_->ActiveIndexId())});
  }
  const TRZFieldDefs& fields = cursor_->VisibleFieldDefs();
  for (int32_t i = 0; i < index->GetColumnCount(); ++i) {
    const int32_t position = fields.IndexOfName(index->GetColumn(i).field_name);
    key_field_numbers_.push_back(static_cast<uint16_t>(position + 1));
    if (position >= 0) key_size_ += fields.GetItem(position).MemorySize();
  }
}

int32_t TRZDataSet::KeyBufferSize() const { return cursor_->RecordBufferSize(); }

uint8_t* TRZDataSet::KeyInfo(uint8_t* key_buffer) const {
  return key_buffer + cursor_->MemoryRecordSize();
}

void TRZDataSet::AllocateKeyBuffers() {
  key_buffers_.assign(kKeyBufferCount, std::vector<uint8_t>(KeyBufferSize(), 0));
  for (std::vector<uint8_t>& key : key_buffers_) cursor_->InitRecordBuffer(key.data(), false);
  current_key_buffer_ = nullptr;
  cursor_->CancelRange();
}

void TRZDataSet::InternalOpen() {
  if (cursor_ == nullptr) return;
  FieldDefs().SetUpdated(false);
  FieldDefs().Update();
  ComputeKeyFields();
  edit_copy_.clear();
  for (int32_t i = 0; i < FieldDefs().Count(); ++i) {
    if (FieldDefs()[i].DataType == plat::TFieldType::ftGuid) FieldDefs()[i].Size = 38;
  }
  if (DefaultFields()) CreateFields();
  BindFields(true);
  if (Filtered()) {
    ActivateFilter();
  } else {
    DeactivateFilter();
  }
  AllocateKeyBuffers();
  AfterOpenHook();
}

void TRZDataSet::InternalClose() {
  if (cursor_ != nullptr) {
    edit_copy_.clear();
    key_buffers_.clear();
    current_key_buffer_ = nullptr;
    cursor_->CancelRange();
    cursor_->SetRecordBuffer(nullptr);
  }
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  adv_field_defs_.Clear();
  engine_field_defs_.Clear();
  adv_index_defs_.Clear();
  engine_index_defs_.Clear();
  key_field_numbers_.clear();
  key_size_ = 0;
}

// ---------------------------------------------------------------------------
// Record buffers and bookmarks

int32_t TRZDataSet::BookmarkOffset() const { return cursor_->MemoryRecordSize(); }

plat::TRecordBuffer TRZDataSet::AllocRecordBuffer() {
  if (cursor_ == nullptr) NilPointer(10034);
  return new uint8_t[cursor_->RecordBufferSize() + CalcFieldsSize()]();
}

void TRZDataSet::FreeRecordBuffer(plat::TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

void TRZDataSet::SetBookmarkAddress(uint8_t* buffer, const TRZRecordAddress& address) const {
  std::memcpy(buffer + BookmarkOffset(), &address.page_no, 4);
  std::memcpy(buffer + BookmarkOffset() + 4, &address.slot, 2);
}

TRZRecordAddress TRZDataSet::BookmarkAddress(const uint8_t* buffer) const {
  TRZRecordAddress address;
  std::memcpy(&address.page_no, buffer + BookmarkOffset(), 4);
  std::memcpy(&address.slot, buffer + BookmarkOffset() + 4, 2);
  return address;
}

plat::TBookmark TRZDataSet::GetBookmarkData(plat::TRecordBuffer buffer) {
  const uint8_t* at = buffer + BookmarkOffset();
  plat::TBookmark bookmark(kBookmarkSize, 0);
  std::memcpy(bookmark.data(), at, kBookmarkBytes);
  return bookmark;
}

void TRZDataSet::SetBookmarkData(plat::TRecordBuffer buffer, const plat::TBookmark& bookmark) {
  if (bookmark.size() >= kBookmarkBytes) {
    std::memcpy(buffer + BookmarkOffset(), bookmark.data(), kBookmarkBytes);
  }
}

plat::TBookmarkFlag TRZDataSet::GetBookmarkFlag(plat::TRecordBuffer buffer) {
  return static_cast<plat::TBookmarkFlag>(buffer[BookmarkOffset() + kBookmarkBytes]);
}

void TRZDataSet::SetBookmarkFlag(plat::TRecordBuffer buffer, plat::TBookmarkFlag flag) {
  if (static_cast<uint8_t>(flag) > static_cast<uint8_t>(plat::TBookmarkFlag::bfInserted)) return;
  buffer[BookmarkOffset() + kBookmarkBytes] = static_cast<uint8_t>(flag);
}

void TRZDataSet::ClearCalcFields(plat::TRecordBuffer buffer) {
  std::memset(buffer + cursor_->RecordBufferSize(), 0, CalcFieldsSize());
}

void TRZDataSet::InternalInitRecord(plat::TRecordBuffer buffer) {
  if (cursor_ == nullptr) NilPointer(10039);
  cursor_->InitRecordBuffer(buffer, true);
}

void TRZDataSet::InitRecord(plat::TRecordBuffer buffer) {
  plat::TDataSet::InitRecord(buffer);
  SetBookmarkFlag(buffer, plat::TBookmarkFlag::bfInserted);
  SetBookmarkAddress(buffer, TRZRecordAddress{-1, 0xFFFF});
}

plat::TGetResult TRZDataSet::GetRecord(plat::TRecordBuffer buffer, plat::TGetMode mode,
                                       bool do_check) {
  if (cursor_ == nullptr) NilPointer(10041);
  cursor_->SetRecordBuffer(buffer);
  switch (cursor_->GetRecord(static_cast<uint8_t>(mode))) {
    case 0:
      GetCalcFields(buffer);
      SetBookmarkAddress(buffer, cursor_->CurrentAddress());
      SetBookmarkFlag(buffer, plat::TBookmarkFlag::bfCurrent);
      return plat::TGetResult::grOK;
    case 1:
      return plat::TGetResult::grBOF;
    case 2:
      return plat::TGetResult::grEOF;
    default:
      if (do_check) throw ERZException(10026, "Cannot retreive record");
      return plat::TGetResult::grError;
  }
}

void TRZDataSet::InternalFirst() {
  if (cursor_ == nullptr) NilPointer(10042);
  cursor_->First();
}

void TRZDataSet::InternalLast() {
  if (cursor_ == nullptr) NilPointer(10043);
  cursor_->Last();
}

void TRZDataSet::InternalGotoBookmark(const plat::TBookmark& bookmark) {
  if (cursor_ == nullptr) NilPointer(10044);
  TRZRecordAddress address;
  std::memcpy(&address.page_no, bookmark.data(), 4);
  std::memcpy(&address.slot, bookmark.data() + 4, 2);
  cursor_->SetCurrentAddress(address);
  cursor_->SetBofEof(false, false);
}

void TRZDataSet::InternalSetToRecord(plat::TRecordBuffer buffer) {
  InternalGotoBookmark(GetBookmarkData(buffer));
}

void TRZDataSet::WithCursorKept(const std::function<void()>& action) {
  uint8_t* record = cursor_->RecordBuffer();
  cursor_->SavePosition();
  try {
    action();
  } catch (...) {
    cursor_->RestorePosition();
    cursor_->SetRecordBuffer(record);
    throw;
  }
  cursor_->RestorePosition();
  cursor_->SetRecordBuffer(record);
}

int32_t TRZDataSet::CompareBookmarks(const plat::TBookmark& a, const plat::TBookmark& b) {
  if (a.empty() || b.empty()) {
    if (a.empty() && b.empty()) return 0;
    return a.empty() ? 1 : -1;
  }
  if (cursor_ == nullptr) NilPointer(10045);
  int64_t numbers[2] = {-1, -1};
  std::vector<uint8_t> scratch(cursor_->RecordBufferSize(), 0);
  WithCursorKept([&] {
    cursor_->SetRecordBuffer(scratch.data());
    const plat::TBookmark* marks[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
      InternalGotoBookmark(*marks[i]);
      if (cursor_->GetRecord(0) == 0) numbers[i] = cursor_->GetRecNo();
    }
  });
  return numbers[0] > numbers[1] ? 1 : (numbers[0] < numbers[1] ? -1 : 0);
}

bool TRZDataSet::BookmarkValid(const plat::TBookmark& bookmark) {
  if (bookmark.size() < kBookmarkBytes || cursor_ == nullptr) return false;
  bool valid = false;
  std::vector<uint8_t> scratch(cursor_->RecordBufferSize(), 0);
  WithCursorKept([&] {
    cursor_->SetRecordBuffer(scratch.data());
    InternalGotoBookmark(bookmark);
    valid = cursor_->GetRecord(0) == 0;
  });
  return valid;
}

int32_t TRZDataSet::GetRecordCount() {
  if (cursor_ == nullptr) return 0;
  return static_cast<int32_t>(cursor_->GetRecordCount());
}

int32_t TRZDataSet::GetRecNo() {
  if (cursor_ == nullptr) NilPointer(10046);
  if (State() == TDataSetState::dsInsert || ActiveBuffer() == nullptr) return -1;
  int64_t number = -1;
  const plat::TBookmark bookmark = GetBookmarkData(ActiveBuffer());
  WithCursorKept([&] {
    InternalGotoBookmark(bookmark);
    number = cursor_->GetRecNo();
  });
  return static_cast<int32_t>(number);
}

void TRZDataSet::SetRecNo(int32_t value) {
  if (cursor_ == nullptr) NilPointer(10047);
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(this);
  cursor_->SetRecNo(value);
  Resync(plat::rmCenter);
  if (AfterScroll) AfterScroll(this);
}

void TRZDataSet::SyncCursorToActiveRecord() {
  UpdateCursorPos();
  if (ActiveBuffer() != nullptr &&
      GetBookmarkFlag(ActiveBuffer()) == plat::TBookmarkFlag::bfCurrent) {
    InternalSetToRecord(ActiveBuffer());
  }
}

void TRZDataSet::SwitchToIndex(const std::string& index_name) {
  if (cursor_ == nullptr) NilPointer(10048);
  cursor_->CancelRange();
  SyncCursorToActiveRecord();
  cursor_->SetIndexName(index_name);
  ComputeKeyFields();
}

// ---------------------------------------------------------------------------
// Field access

uint8_t* TRZDataSet::StateBuffer() {
  switch (State()) {
    case TDataSetState::dsBrowse:
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
      return IsEmpty() && State() == TDataSetState::dsBrowse ? nullptr : ActiveBuffer();
    case TDataSetState::dsSetKey:
      return current_key_buffer_;
    case TDataSetState::dsCalcFields:
      return CalcBuffer();
    case TDataSetState::dsFilter:
      return filter_buffer_ != nullptr ? filter_buffer_ : FilterBuffer();
    default:
      return nullptr;
  }
}

bool TRZDataSet::GetFieldData(plat::TField* field, void* buffer) {
  uint8_t* record = StateBuffer();
  if (record == nullptr || cursor_ == nullptr) return false;
  if (field->FieldKind() != plat::TFieldKind::fkData) {
    const uint8_t* at = record + cursor_->RecordBufferSize() + field->Offset();
    if (at[0] != 0 && buffer != nullptr) std::memcpy(buffer, at + 1, field->DataSize());
    return at[0] != 0;
  }
  if (!IsDateTimeStamp(field->DataType())) {
    return cursor_->GetFieldData(field->FieldNo() - 1, buffer, record);
  }
  TRZTimeStamp stamp{};
  if (!cursor_->GetFieldData(field->FieldNo() - 1, &stamp, record)) return false;
  if (buffer != nullptr) {
    plat::DateTimeToNative(field->DataType(), RZTimeStampToDateTime(stamp), buffer);
  }
  return true;
}

void TRZDataSet::SetFieldData(plat::TField* field, const void* buffer) {
  const TDataSetState state = State();
  switch (state) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
    case TDataSetState::dsSetKey:
    case TDataSetState::dsCalcFields:
    case TDataSetState::dsFilter:
    case TDataSetState::dsNewValue:
    case TDataSetState::dsInternalCalc:
      break;
    default:
      throw ERZException(10007, "Dataset not in edit or insert mode");
  }
  if (state == TDataSetState::dsSetKey &&
      (field->FieldKind() != plat::TFieldKind::fkData ||
       (!key_field_numbers_.empty() && !GetIsIndexField(field)))) {
    throw ERZException::CreateFmt(20019, "Field %s is not in the current index",
                                  {field->DisplayName()});
  }
  uint8_t* record = StateBuffer();
  if (record == nullptr || cursor_ == nullptr) NilPointer(10050);
  if (field->FieldKind() != plat::TFieldKind::fkData) {
    uint8_t* at = record + cursor_->RecordBufferSize() + field->Offset();
    at[0] = buffer != nullptr ? 1 : 0;
    if (buffer != nullptr) std::memcpy(at + 1, buffer, field->DataSize());
  } else {
    field->Validate(buffer);
    if (buffer != nullptr && IsDateTimeStamp(field->DataType())) {
      const TRZTimeStamp stamp =
          DateTimeToRZTimeStamp(plat::NativeToDateTime(field->DataType(), buffer));
      cursor_->SetFieldData(field->FieldNo() - 1, &stamp, record);
    } else {
      cursor_->SetFieldData(field->FieldNo() - 1, buffer, record);
    }
  }
  if (state != TDataSetState::dsCalcFields && state != TDataSetState::dsFilter &&
      state != TDataSetState::dsNewValue) {
    DataEvent(plat::TDataEvent::deFieldChange, reinterpret_cast<intptr_t>(field));
  }
}

bool TRZDataSet::GetIsIndexField(plat::TField* field) const {
  for (uint16_t number : key_field_numbers_) {
    if (number == field->FieldNo()) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Editing

void TRZDataSet::RequireCursor(int32_t code) const {
  if (cursor_ == nullptr) NilPointer(code);
}

void TRZDataSet::InternalEdit() {
  RequireCursor(10066);
  if (read_only_) return;
  uint8_t* active = ActiveBuffer();
  if (active == nullptr) NilPointer(10067);
  edit_copy_.assign(active, active + cursor_->RecordBufferSize() + CalcFieldsSize());
  cursor_->SetRecordBuffer(active);
  cursor_->SetCurrentAddress(BookmarkAddress(active));
  cursor_->Edit();
  if (cursor_->ResultCode() != 0) {
    edit_copy_.clear();
    RaiseEngineResult(cursor_->ResultCode(), cursor_->ConstraintMessage());
  }
}

void TRZDataSet::InternalPost() {
  RequireCursor(10063);
  if (!Active()) throw ERZException(10029, "Dataset is not opened");
  const bool is_insert = State() == TDataSetState::dsInsert;
  if (!is_insert && State() != TDataSetState::dsEdit) {
    throw ERZException(10030, "Dataset is not in insert or edit mode");
  }
  if (read_only_) throw ERZException(10032, "Dataset is in read only mode");
  cursor_->SetRecordBuffer(ActiveBuffer());
  if (!is_insert) {
    if (edit_copy_.empty()) NilPointer(10064);
    cursor_->SetOldRecordBuffer(edit_copy_.data());
    cursor_->SetCurrentAddress(BookmarkAddress(edit_copy_.data()));
  }
  cursor_->Post(is_insert);
  if (cursor_->ResultCode() == 0 && !is_insert) edit_copy_.clear();
  RaiseEngineResult(cursor_->ResultCode(), cursor_->ConstraintMessage());
}

void TRZDataSet::InternalCancel() {
  RequireCursor(10065);
  const bool was_insert = State() == TDataSetState::dsInsert;
  if (ActiveBuffer() != nullptr) cursor_->SetRecordBuffer(ActiveBuffer());
  if (!edit_copy_.empty()) cursor_->SetOldRecordBuffer(edit_copy_.data());
  cursor_->Cancel(was_insert);
  // The cursor's cancel has no result of its own: its result code is still
  // that of the write being abandoned.
  edit_copy_.clear();
}

void TRZDataSet::InternalDelete() {
  RequireCursor(10070);
  if (!Active()) throw ERZException(10068, "Dataset is not opened");
  if (read_only_) throw ERZException(10069, "Dataset is in read only mode");
  uint8_t* active = ActiveBuffer();
  if (active == nullptr) NilPointer(10071);
  cursor_->SetRecordBuffer(active);
  cursor_->SetCurrentAddress(BookmarkAddress(active));
  cursor_->Delete();
  RaiseEngineResult(cursor_->ResultCode(), cursor_->ConstraintMessage());
}

void TRZDataSet::InternalAddRecord(plat::TRecordBuffer buffer, bool /*append*/) {
  RequireCursor(10078);
  if (!Active()) throw ERZException(10075, "Dataset is not opened");
  if (State() != TDataSetState::dsInsert) {
    throw ERZException(10076, "Dataset is not in insert or edit mode");
  }
  if (read_only_) throw ERZException(10077, "Dataset is in read only mode");
  cursor_->SetRecordBuffer(buffer);
  cursor_->Post(true);
  // Every refused insert is reported, not only a failed add: the record
  // was not written whatever the reason.
  RaiseEngineResult(cursor_->ResultCode(), cursor_->ConstraintMessage());
}

void TRZDataSet::InternalRefresh() {
  if (Active()) DataEvent(plat::TDataEvent::deDataSetChange, 0);
}

// ---------------------------------------------------------------------------
// Filters

void TRZDataSet::ActivateFilter() {
  if (Filter().empty()) {
    cursor_->CancelFilter();
  } else {
    cursor_->SetFilter(Filter(), (FilterOptions() & plat::foCaseInsensitive) != 0,
                       (FilterOptions() & plat::foNoPartialCompare) == 0);
  }
  if (OnFilterRecord()) {
    cursor_->SetRecordTest([this] { return FilterCallback(); });
  } else {
    cursor_->SetRecordTest(nullptr);
  }
}

void TRZDataSet::DeactivateFilter() {
  cursor_->CancelFilter();
  cursor_->SetRecordTest(nullptr);
}

bool TRZDataSet::FilterCallback() {
  if (!Filtered() || !OnFilterRecord()) return true;
  filter_buffer_ = cursor_->RecordBuffer();
  const TDataSetState old = SetTempState(TDataSetState::dsFilter, filter_buffer_);
  bool accept = true;
  try {
    OnFilterRecord()(this, accept);
  } catch (const std::exception& e) {
    // The scan goes on; the handler's failure is the application's to see.
    HandleApplicationException(e);
  }
  RestoreState(old);
  filter_buffer_ = nullptr;
  return accept;
}

void TRZDataSet::SetFiltered(bool value) {
  if (!Active()) {
    plat::TDataSet::SetFiltered(value);
    return;
  }
  CheckBrowseMode();
  if (value != Filtered()) {
    plat::TDataSet::SetFiltered(value);
    if (value) {
      ActivateFilter();
    } else {
      DeactivateFilter();
    }
  }
  First();
}

void TRZDataSet::SetFilterText(const std::string& text) {
  plat::TDataSet::SetFilterText(text);
  if (Active() && Filtered()) {
    ActivateFilter();
    First();
  }
}

void TRZDataSet::SetFilterOptions(plat::TFilterOptions options) {
  plat::TDataSet::SetFilterOptions(options);
  if (Active() && Filtered()) {
    ActivateFilter();
    First();
  }
}

void TRZDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
  const bool was_assigned = static_cast<bool>(OnFilterRecord());
  const bool assigned = static_cast<bool>(handler);
  plat::TDataSet::SetOnFilterRecord(std::move(handler));
  if (!Active()) return;
  if (was_assigned != assigned) {
    if (Filtered()) {
      ActivateFilter();
    } else {
      DeactivateFilter();
    }
  }
  if (Filtered()) First();
}

// ---------------------------------------------------------------------------
// Locate and Lookup

bool TRZDataSet::LocateInTempBuffer(const std::string& key_fields,
                                    const std::vector<plat::Variant>& key_values,
                                    plat::TLocateOptions options) {
  if (cursor_ == nullptr) NilPointer(10052);
  CheckBrowseMode();
  CursorPosChanged();
  std::vector<TRZVariant> values(key_values.size());
  for (size_t i = 0; i < key_values.size(); ++i) values[i].SetAsVariant(key_values[i]);
  const TDataSetState old = SetTempState(TDataSetState::dsFilter, TempBuffer());
  filter_buffer_ = TempBuffer();
  bool found = false;
  try {
    cursor_->SetRecordBuffer(TempBuffer());
    found = cursor_->Locate(key_fields, values, (options & plat::loCaseInsensitive) != 0,
                            (options & plat::loPartialKey) != 0);
  } catch (...) {
    filter_buffer_ = nullptr;
    RestoreState(old);
    throw;
  }
  filter_buffer_ = nullptr;
  RestoreState(old);
  return found;
}

bool TRZDataSet::Locate(const std::string& key_fields, const std::vector<plat::Variant>& key_values,
                        plat::TLocateOptions options) {
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(this);
  const bool found = LocateInTempBuffer(key_fields, key_values, options);
  if (found) {
    Resync(plat::rmExact | plat::rmCenter);
    if (AfterScroll) AfterScroll(this);
  }
  return found;
}

std::vector<plat::Variant> TRZDataSet::Lookup(const std::string& key_fields,
                                              const std::vector<plat::Variant>& key_values,
                                              const std::string& result_fields) {
  std::vector<plat::TField*> fields = GetFieldList(result_fields);
  std::vector<plat::Variant> result(fields.size(), plat::Variant());
  bool found = false;
  // The dataset's own record stays where it is.
  WithCursorKept([&] { found = LocateInTempBuffer(key_fields, key_values, 0); });
  CursorPosChanged();
  if (!found) return result;
  const TDataSetState old = SetTempState(TDataSetState::dsCalcFields, TempBuffer());
  try {
    GetCalcFields(TempBuffer());
    for (size_t i = 0; i < fields.size(); ++i) result[i] = fields[i]->AsVariant();
  } catch (...) {
    RestoreState(old);
    throw;
  }
  RestoreState(old);
  return result;
}

// ---------------------------------------------------------------------------
// BLOBs

TRZLocalBLOBStream* TRZDataSet::OpenBlob(plat::TField* field, plat::TBlobStreamMode mode) {
  if (cursor_ == nullptr) NilPointer(10108);
  const bool editing = State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert;
  if (mode != plat::TBlobStreamMode::bmRead && !editing) {
    throw ERZException(10111, "Dataset not in edit or insert mode");
  }
  const uint8_t cursor_mode = mode == plat::TBlobStreamMode::bmRead    ? kBlobRead
                              : mode == plat::TBlobStreamMode::bmWrite ? kBlobWrite
                                                                       : kBlobReadWrite;
  uint8_t* active = ActiveBuffer();
  if (active == nullptr) {
    return cursor_->OpenBlob(true, false, cursor_mode, field->FieldNo() - 1);
  }
  TRZLocalBLOBStream* stream = nullptr;
  WithCursorKept([&] {
    cursor_->SetCurrentAddress(BookmarkAddress(active));
    cursor_->SetBofEof(false, false);
    if (editing) {
      cursor_->SetRecordBuffer(active);
    } else {
      // A browsed buffer may be older than the stored record: another
      // dataset may have changed or deleted it and freed the BLOB values
      // the buffer still names. The value comes from the stored record.
      blob_record_.assign(cursor_->RecordBufferSize(), 0);
      cursor_->SetRecordBuffer(blob_record_.data());
      if (cursor_->GetRecord(0) != 0) return;
    }
    stream = cursor_->OpenBlob(State() == TDataSetState::dsInsert, State() == TDataSetState::dsEdit,
                               cursor_mode, field->FieldNo() - 1);
  });
  return stream;
}

void TRZDataSet::CloseBlob(plat::TField* field) {
  if (cursor_ == nullptr) NilPointer(10109);
  const bool editing_record =
      State() == TDataSetState::dsInsert || State() == TDataSetState::dsEdit;
  uint8_t* active = editing_record ? ActiveBuffer() : blob_record_.data();
  uint8_t* record = cursor_->RecordBuffer();
  if (active != nullptr) cursor_->SetRecordBuffer(active);
  cursor_->CloseBlob(field->FieldNo() - 1);
  cursor_->SetRecordBuffer(record);
}

void TRZDataSet::RefreshForMissingBlob() {
  if (refreshing_) return;
  refreshing_ = true;
  try {
    Refresh();
  } catch (...) {
    refreshing_ = false;
    throw;
  }
  refreshing_ = false;
}

}  // namespace rz
