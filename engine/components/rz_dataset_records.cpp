/*
 * Moves field values and record writes between the framework's buffers and the cursor. Each field
 * access first asks StateBuffer which buffer the dataset state works on; data fields then go
 * through the cursor, other kinds straight to the bytes behind the cursor's record. InternalEdit
 * copies the active buffer into edit_copy_, and InternalPost or InternalCancel hands that copy to
 * the cursor as the old record. Edits and deletes place the cursor by the address in a buffer's
 * bookmark, since the cursor may by then stand on another record.
 */
#include <cstring>

#include "engine/base/rz_exception.h"
#include "engine/components/engine_error.h"
#include "engine/components/rz_dataset.h"
#include "engine/values/date_encoding.h"
#include "platform/data/date_time_fields.h"

namespace rz {

using plat::TDataSetState;

namespace {

// The framework keeps a date-time as one number; the engine as a day
// number and milliseconds.
bool IsDateTimeStamp(plat::TFieldType type) {
  // Other types, ftDate and ftTime among them, pass to and from the cursor without conversion.
  return type == plat::TFieldType::ftDateTime || type == plat::TFieldType::ftTimeStamp;
}

}  // namespace

// ---------------------------------------------------------------------------
// Field access

uint8_t* TRZDataSet::StateBuffer() {
  switch (State()) {
    case TDataSetState::dsBrowse:
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
      // An empty dataset has no record to read while browsing, but an edit or insert on it works
      // on the active buffer, so only dsBrowse gives null here.
      return IsEmpty() && State() == TDataSetState::dsBrowse ? nullptr : ActiveBuffer();
    case TDataSetState::dsSetKey:
      return current_key_buffer_;
    case TDataSetState::dsCalcFields:
      return CalcBuffer();
    case TDataSetState::dsFilter:
      // FilterCallback and LocateInTempBuffer set filter_buffer_ for the time of their test or
      // search; outside of those the framework's own filter buffer serves.
      return filter_buffer_ != nullptr ? filter_buffer_ : FilterBuffer();
    default:
      return nullptr;
  }
}

// Returns false for NULL and also when the state has no record. A null buffer asks only whether
// there is a value.
bool TRZDataSet::GetFieldData(plat::TField* field, void* buffer) {
  uint8_t* record = StateBuffer();
  if (record == nullptr || cursor_ == nullptr) return false;
  if (field->FieldKind() != plat::TFieldKind::fkData) {
    // A field that is not fkData has one flag byte (0 is NULL) and then its value. With a
    // RecordBufferSize of 107 and an Offset of 9, the flag is byte 116 and the value starts at
    // byte 117.
    const uint8_t* at = record + cursor_->RecordBufferSize() + field->Offset();
    if (at[0] != 0 && buffer != nullptr) std::memcpy(buffer, at + 1, field->DataSize());
    return at[0] != 0;
  }
  if (!IsDateTimeStamp(field->DataType())) {
    // FieldNo counts from 1, the cursor's fields from 0.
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
  // A key takes only data fields, and with an active index only its columns. An empty column list
  // lets each data field through, because GetIsIndexField would answer false for it.
  if (state == TDataSetState::dsSetKey &&
      (field->FieldKind() != plat::TFieldKind::fkData ||
       (!key_field_numbers_.empty() && !GetIsIndexField(field)))) {
    throw ERZException::CreateFmt(20019, "Field %s is not in the current index",
                                  field->DisplayName());
  }
  uint8_t* record = StateBuffer();
  if (record == nullptr || cursor_ == nullptr) RaiseNilPointer(10050);
  if (field->FieldKind() != plat::TFieldKind::fkData) {
    uint8_t* at = record + cursor_->RecordBufferSize() + field->Offset();
    // A null buffer clears the flag alone; the old value bytes stay behind it and are not read
    // while the flag is 0.
    at[0] = buffer != nullptr ? 1 : 0;
    if (buffer != nullptr) std::memcpy(at + 1, buffer, field->DataSize());
  } else {
    // Validation comes before the write, so a value it refuses by raising leaves the record as it
    // was.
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
  if (cursor_ == nullptr) RaiseNilPointer(code);
}

void TRZDataSet::InternalEdit() {
  RequireCursor(10066);
  if (read_only_) return;
  uint8_t* active = ActiveBuffer();
  if (active == nullptr) RaiseNilPointer(10067);
  // The copy takes in the bookmark and the calculated fields as well. InternalPost reads the
  // record address from it.
  edit_copy_.assign(active, active + cursor_->RecordBufferSize() + CalcFieldsSize());
  cursor_->SetRecordBuffer(active);
  cursor_->SetCurrentAddress(BookmarkAddress(active));
  cursor_->Edit();
  if (cursor_->ResultCode() != 0) {
    // A refused edit must leave no copy behind, as a filled edit_copy_ stands for a running edit.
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
    if (edit_copy_.empty()) RaiseNilPointer(10064);
    cursor_->SetOldRecordBuffer(edit_copy_.data());
    // The address comes from the copy made when the edit began, not from the active buffer that
    // was edited since.
    cursor_->SetCurrentAddress(BookmarkAddress(edit_copy_.data()));
  }
  cursor_->Post(is_insert);
  // After a failed post the copy stays, because the next Post or Cancel of the same edit needs the
  // old record. It is dropped before the result is raised, since raising leaves the method.
  if (cursor_->ResultCode() == 0 && !is_insert) edit_copy_.clear();
  RaiseEngineResult(cursor_->ResultCode(), cursor_->ConstraintMessage());
}

void TRZDataSet::InternalCancel() {
  RequireCursor(10065);
  const bool was_insert = State() == TDataSetState::dsInsert;
  if (ActiveBuffer() != nullptr) cursor_->SetRecordBuffer(ActiveBuffer());
  // An insert makes no copy, so the cursor then gets no old record and learns from was_insert what
  // it is abandoning.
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
  if (active == nullptr) RaiseNilPointer(10071);
  cursor_->SetRecordBuffer(active);
  cursor_->SetCurrentAddress(BookmarkAddress(active));
  cursor_->Delete();
  RaiseEngineResult(cursor_->ResultCode(), cursor_->ConstraintMessage());
}

// The record comes in the framework's buffer, not the active one. The append flag has no effect:
// the cursor is told only that this is an insert.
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
  if (!Active()) return;
  // A move along an index starts from the record the cursor stands on: one
  // deleted since (through another statement or by another process) has no
  // place in the index left to move from, so the rows are read again from
  // the first rather than not at all.
  if (cursor_ != nullptr && cursor_->HasIndex() && !BookmarkValid(GetBookmark())) {
    cursor_->First();
  }
  DataEvent(plat::TDataEvent::deDataSetChange, 0);
}

}  // namespace rz
