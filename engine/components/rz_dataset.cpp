/*
 * Connects the framework's dataset operations to a storage cursor that reads, positions and counts
 * records. Opening attaches the dataset to its database, obtains a cursor, then builds field
 * definitions, fields and key information from it; closing undoes this and releases the attachment
 * last. Record buffers carry the record's address behind its data, so the dataset can put the
 * cursor back on a record it shows. Since one cursor serves all of this, side trips such as
 * comparing bookmarks run inside WithCursorKept, which restores its position and buffer.
 */
#include "engine/components/rz_dataset.h"

#include <cstring>

#include "engine/base/rz_exception.h"
#include "engine/components/field_def_converters.h"
#include "engine/components/session.h"
#include "engine/components/session_list.h"
#include "engine/storage/cursor/local_session.h"
#include "engine/storage/database_data.h"
#include "engine/storage/table_data.h"
#include "platform/data/database_error.h"
#include "platform/text/collation.h"

namespace rz {

using plat::TDataSetState;

namespace {

// A bookmark is the 6-byte record address; the framework's bookmarks are
// 7 bytes, the last one unused.
constexpr int32_t kBookmarkBytes = 6;
constexpr int32_t kBookmarkSize = 7;

}  // namespace

void RaiseNilPointer(int32_t code) { throw ERZException(code, "Nil pointer occured"); }

TRZDataSet::TRZDataSet(plat::TComponent* owner) : plat::TDataSet(owner) {
  if (owner != nullptr && owner->IsDesigning()) SetDesignStateFlag();
}

// Virtual calls made from here reach this class's versions, since any derived part is already
// destroyed. CloseForGood swallows failures, so none escapes the destructor.
TRZDataSet::~TRZDataSet() {
  edit_copy_.clear();
  CloseForGood();
}

// ---------------------------------------------------------------------------
// Properties

void TRZDataSet::SetDatabaseName(const std::string& name) {
  // While loading, the name is stored without the inactive check and without a change event.
  if (IsLoading()) {
    database_name_ = name;
    in_memory_ = plat::UpperCase(name) == "MEMORY";
    return;
  }
  if (name == database_name_) return;
  CheckInactive();
  // An inactive dataset can still be attached through another flag, so being closed is not enough
  // to change the name.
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

// The flags count reasons to stay attached: the first one set attaches the database and the last
// one cleared releases it. Setting flag 0 takes db_flags_ from 0 to 1 and attaches; setting flag 1
// gives 3; clearing flag 0 leaves 2, still attached; clearing flag 1 gives 0 and detaches. Setting
// a flag to the value it has does nothing.
void TRZDataSet::SetDBFlag(int32_t flag, bool value) {
  const uint16_t bit = static_cast<uint16_t>(1u << flag);
  if (value == DBFlag(flag)) return;
  if (value) {
    if (db_flags_ == 0) {
      CheckSessionBeforeAttach();
      database_ = &GetDatabase();
      database_->AttachDataSet(*this);
    }
    // Set only after attaching, so a database that fails to open leaves the flag clear.
    db_flags_ |= bit;
    return;
  }
  db_flags_ &= static_cast<uint16_t>(~bit);
  if (db_flags_ != 0 || database_ == nullptr) return;
  // The member is cleared before the release, which may close the database, so the dataset no
  // longer refers to it by then.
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
    // A cursor is already present when SwitchToProjection reopens the dataset, and it is then used
    // as it is. A handed-in cursor is borrowed; one from CreateHandle is owned by own_cursor_.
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
  // The dataset is inactive by now: a cursor and an attachment kept after a
  // failure could never be closed again, and its database would go on
  // listing it.
  try {
    plat::TDataSet::CloseCursor();
  } catch (...) {
    try {
      ReleaseCursor();
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
  ReleaseCursor();
}

void TRZDataSet::ReleaseCursor() {
  // During SwitchToProjection both cursor and attachment must survive the Close, or the projection
  // just set would be lost.
  if (reopening_on_cursor_) return;
  if (cursor_ != nullptr) DestroyHandle();
  SetDBFlag(kDBFlagCursorOpen, false);
}

// Each step assumes the one before may have failed. Close is the normal way; then the reopening
// flag is dropped so ReleaseCursor really releases, the state is forced to inactive, and the
// cursor is closed again. Clearing every flag at the end ends the attachment whatever was holding
// it.
void TRZDataSet::CloseForGood() noexcept {
  const auto quietly = [](const std::function<void()>& step) {
    try {
      step();
    } catch (...) {
      // Whatever fails, the steps after it still run.
    }
  };
  quietly([this] { Close(); });
  reopening_on_cursor_ = false;
  quietly([this] { SetState(TDataSetState::dsInactive); });
  quietly([this] { CloseCursor(); });
  for (int32_t flag = 0; flag < kDBFlagCount; ++flag) {
    quietly([this, flag] { SetDBFlag(flag, false); });
  }
}

void TRZDataSet::DatabaseGone() {
  // The database is being freed and clears its own list: releasing through
  // it would reach a component half gone.
  database_ = nullptr;
  // With database_ null, clearing the flags only clears bits and never calls into the database.
  CloseForGood();
}

// Changes the visible columns by closing and reopening on the same cursor, so definitions, fields
// and key information are rebuilt from the projection.
void TRZDataSet::SwitchToProjection(const std::vector<std::string>& field_names,
                                    const std::vector<std::string>& alias_names) {
  if (cursor_ == nullptr) RaiseNilPointer(10320);
  cursor_->SetProjection(field_names, alias_names);
  cursor_->SetBofEof(true, false);
  reopening_on_cursor_ = true;
  try {
    Close();
    Open();
  } catch (...) {
    try {
      // A second try, still on the kept cursor, so that a failure doesn't needlessly leave the
      // dataset closed.
      Close();
      Open();
    } catch (...) {
      // The first failure is the one to report.
    }
    reopening_on_cursor_ = false;
    throw;
  }
  reopening_on_cursor_ = false;
}

void TRZDataSet::DestroyHandle() {
  // The cursor must not keep pointing at a buffer the dataset owns. A handed-in cursor is only
  // forgotten here, not freed, and the next open makes its own through CreateHandle.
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
  // Starts as a copy of the advanced definitions, but InternalClose clears those and leaves this
  // one filled.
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
                                  std::to_string(cursor_->ActiveIndexId()));
  }
  const TRZFieldDefs& fields = cursor_->VisibleFieldDefs();
  for (int32_t i = 0; i < index->GetColumnCount(); ++i) {
    const int32_t position = fields.IndexOfName(index->GetColumn(i).field_name);
    // Key field numbers start at 1. An index on the first visible field stores 0 + 1 = 1; an index
    // column the projection hides has position -1, stores 0 and adds nothing to key_size_.
    key_field_numbers_.push_back(static_cast<uint16_t>(position + 1));
    if (position >= 0) key_size_ += fields.GetItem(position).MemorySize();
  }
}

int32_t TRZDataSet::KeyBufferSize() const { return cursor_->RecordBufferSize(); }

// The key information sits directly behind the record data, the same offset at which record
// buffers hold their bookmark.
uint8_t* TRZDataSet::KeyInfo(uint8_t* key_buffer) const {
  return key_buffer + cursor_->MemoryRecordSize();
}

// The pointer stays valid until ResetKeyBuffers or InternalClose clears the buffers. The index is
// not checked and must be below kKeyBufferCount.
uint8_t* TRZDataSet::KeyBuffer(int32_t index) {
  // Made at the first use: most datasets never set a key or a range, and
  // every query's result is opened.
  if (key_buffers_.empty()) {
    key_buffers_.assign(kKeyBufferCount, std::vector<uint8_t>(KeyBufferSize(), 0));
    for (std::vector<uint8_t>& key : key_buffers_) cursor_->InitRecordBuffer(key.data(), false);
  }
  return key_buffers_[index].data();
}

void TRZDataSet::ResetKeyBuffers() {
  key_buffers_.clear();
  // This points into key_buffers_, so the two are reset together.
  current_key_buffer_ = nullptr;
  cursor_->CancelRange();
}

void TRZDataSet::InternalOpen() {
  if (cursor_ == nullptr) return;
  // Marked stale so that Update reads the definitions again from the current cursor, which may
  // have a new projection.
  FieldDefs().SetUpdated(false);
  FieldDefs().Update();
  ComputeKeyFields();
  edit_copy_.clear();
  for (int32_t i = 0; i < FieldDefs().Count(); ++i) {
    // Must come before CreateFields, which builds the default fields from these definitions.
    if (FieldDefs()[i].DataType == plat::TFieldType::ftGuid) FieldDefs()[i].Size = 38;
  }
  if (DefaultFields()) CreateFields();
  BindFields(true);
  if (Filtered()) {
    ActivateFilter();
  } else {
    DeactivateFilter();
  }
  ResetKeyBuffers();
  AfterOpenHook();
}

void TRZDataSet::InternalClose() {
  if (cursor_ != nullptr) {
    edit_copy_.clear();
    key_buffers_.clear();
    current_key_buffer_ = nullptr;
    cursor_->CancelRange();
    // The cursor can outlive this close during a projection switch, so it must let go of the
    // dataset's buffer.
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
  if (cursor_ == nullptr) RaiseNilPointer(10034);
  // Calculated fields follow the cursor's part of the buffer. With a MemoryRecordSize of 100, the
  // page number is at 100 to 103, the slot at 104 and 105, and the bookmark flag at 106. The
  // trailing parentheses zero the whole buffer.
  return new uint8_t[cursor_->RecordBufferSize() + CalcFieldsSize()]();
}

void TRZDataSet::FreeRecordBuffer(plat::TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

void TRZDataSet::SetBookmarkAddress(uint8_t* buffer, const TRZRecordAddress& address) const {
  // Copied bytewise because the offset after the record data need not be aligned for these types.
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
  // A shorter bookmark is ignored and the buffer keeps its address.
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
  if (cursor_ == nullptr) RaiseNilPointer(10039);
  cursor_->InitRecordBuffer(buffer, true);
}

void TRZDataSet::InitRecord(plat::TRecordBuffer buffer) {
  plat::TDataSet::InitRecord(buffer);
  SetBookmarkFlag(buffer, plat::TBookmarkFlag::bfInserted);
  // A new record has no stored address yet, so the buffer gets these values instead of whatever it
  // held before.
  SetBookmarkAddress(buffer, TRZRecordAddress{-1, 0xFFFF});
}

plat::TGetResult TRZDataSet::GetRecord(plat::TRecordBuffer buffer, plat::TGetMode mode,
                                       bool do_check) {
  if (cursor_ == nullptr) RaiseNilPointer(10041);
  // The cursor reads straight into the caller's buffer and stays pointed at it afterwards.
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
      // Any other result raises only if the caller asked for checking; otherwise it is returned as
      // grError.
      if (do_check) throw ERZException(10026, "Cannot retreive record");
      return plat::TGetResult::grError;
  }
}

void TRZDataSet::InternalFirst() {
  if (cursor_ == nullptr) RaiseNilPointer(10042);
  cursor_->First();
}

void TRZDataSet::InternalLast() {
  if (cursor_ == nullptr) RaiseNilPointer(10043);
  cursor_->Last();
}

// Only positions the cursor; whether a record is still there shows at the next GetRecord. The
// bookmark must hold at least 6 bytes, which BookmarkValid checks before calling.
void TRZDataSet::InternalGotoBookmark(const plat::TBookmark& bookmark) {
  if (cursor_ == nullptr) RaiseNilPointer(10044);
  TRZRecordAddress address;
  std::memcpy(&address.page_no, bookmark.data(), 4);
  std::memcpy(&address.slot, bookmark.data() + 4, 2);
  cursor_->SetCurrentAddress(address);
  cursor_->SetBofEof(false, false);
}

void TRZDataSet::InternalSetToRecord(plat::TRecordBuffer buffer) {
  InternalGotoBookmark(GetBookmarkData(buffer));
}

// Runs the action and then restores the cursor's position and record buffer, also when the action
// throws. The cursor must exist, so callers test it first.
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

// Compares record numbers rather than addresses, since addresses needn't follow the cursor's
// order. Records numbered 3 and 5 give -1. A bookmark whose record can't be read keeps -1 and
// sorts before readable ones, two such compare equal, and an empty bookmark sorts last.
int32_t TRZDataSet::CompareBookmarks(const plat::TBookmark& a, const plat::TBookmark& b) {
  if (a.empty() || b.empty()) {
    if (a.empty() && b.empty()) return 0;
    return a.empty() ? 1 : -1;
  }
  if (cursor_ == nullptr) RaiseNilPointer(10045);
  int64_t numbers[2] = {-1, -1};
  std::vector<uint8_t> scratch(cursor_->RecordBufferSize(), 0);
  WithCursorKept([&] {
    // Reading into a scratch buffer keeps the active record's buffer from being overwritten.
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

bool TRZDataSet::IsSequenced() { return cursor_ == nullptr || !cursor_->IsRestricted(); }

void TRZDataSet::BeginReadSpan() {
  // The span is the connection's: a query's copied result is read from
  // memory, but what its rows' calculated fields read goes through the
  // connection to the file.
  TRZLocalSession* session = database_ != nullptr ? database_->SessionObject() : nullptr;
  if (session == nullptr || session->DatabaseData() == nullptr) {
    session = cursor_ != nullptr ? &cursor_->Session() : nullptr;
  }
  TRZDatabaseData* database = session != nullptr ? session->DatabaseData() : nullptr;
  if (database == nullptr) return;
  database->BeginWalkReads(session->SessionId());
  // Remembered so that EndReadSpan ends the span on the same database and session, even if the
  // dataset's own have changed by then.
  span_database_ = database;
  span_session_ = session->SessionId();
}

void TRZDataSet::EndReadSpan() noexcept {
  if (span_database_ != nullptr) span_database_->EndWalkReads(span_session_);
  // Cleared so that a second call, or one with no span begun, does nothing.
  span_database_ = nullptr;
}

int32_t TRZDataSet::ReadSpanLetGo() {
  return span_database_ != nullptr ? span_database_->ReadsLetGo(span_session_) : 0;
}

int32_t TRZDataSet::GetRecNo() {
  if (cursor_ == nullptr) RaiseNilPointer(10046);
  if (State() == TDataSetState::dsInsert || ActiveBuffer() == nullptr) return -1;
  int64_t number = -1;
  // The cursor may stand on another record than the active one, so the number is taken at the
  // active buffer's bookmark.
  const plat::TBookmark bookmark = GetBookmarkData(ActiveBuffer());
  WithCursorKept([&] {
    InternalGotoBookmark(bookmark);
    number = cursor_->GetRecNo();
  });
  return static_cast<int32_t>(number);
}

void TRZDataSet::SetRecNo(int32_t value) {
  if (cursor_ == nullptr) RaiseNilPointer(10047);
  CheckBrowseMode();
  // The cursor is moved directly here, so the scroll events are raised by hand around the move and
  // the Resync that reloads the buffers.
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
  if (cursor_ == nullptr) RaiseNilPointer(10048);
  // A range belongs to the index it was set on, so it goes first. The cursor is then put on the
  // active record before the index changes, and the key fields are recomputed because they depend
  // on the active index.
  cursor_->CancelRange();
  SyncCursorToActiveRecord();
  cursor_->SetIndexName(index_name);
  ComputeKeyFields();
}

}  // namespace rz
