#include "engine/sql/operator_table.h"

#include "engine/base/rz_exception.h"
#include "engine/components/engine_error.h"
#include "engine/storage/record_manager.h"
#include "platform/text/collation.h"

namespace rz {

TRZLocalCursor& TRZOperatorTable::RowCursor() {
  TRZLocalCursor* cursor = Cursor();
  if (cursor == nullptr) throw ERZException(10308, "Nil pointer occured");
  // Room for the bookmark and its flag after the record, as the dataset's
  // buffers have.
  const size_t size = static_cast<size_t>(cursor->RecordBufferSize()) + 16;
  if (row_buffer_.size() < size) row_buffer_.assign(size, 0);
  cursor->SetRecordBuffer(row_buffer_.data());
  return *cursor;
}

void TRZOperatorTable::StepForward(TRZLocalCursor& cursor) {
  // A record that a filter or condition refuses is stepped over; the table
  // layer does not always mark the end itself, so no delivered record
  // means the end.
  uint8_t result = cursor.GetRecord(kRequestNext);
  for (int64_t skipped = 0; result == kNoSuchRecord && skipped <= cursor.GetRecordCount();
       ++skipped) {
    result = cursor.GetRecord(kRequestNext);
  }
  if (result != kRecordDelivered) cursor.SetBofEof(false, true);
}

void TRZOperatorTable::RowFirst() {
  TRZLocalCursor& cursor = RowCursor();
  cursor.First();
  StepForward(cursor);
}

void TRZOperatorTable::RowNext() {
  TRZLocalCursor& cursor = RowCursor();
  if (!cursor.Eof()) StepForward(cursor);
}

bool TRZOperatorTable::RowEof() { return RowCursor().Eof(); }

bool TRZOperatorTable::HasRow() {
  TRZLocalCursor& cursor = RowCursor();
  return !cursor.Bof() && !cursor.Eof();
}

int64_t TRZOperatorTable::RowCount() { return RowCursor().GetRecordCount(); }

void TRZOperatorTable::ReadValue(TRZVariant& value, int32_t field_no, bool table_fields) {
  if (!HasRow()) {
    value.Clear();
    value.SetNull();
    return;
  }
  RowCursor().GetFieldValue(value, field_no, table_fields);
}

TRZRecordAddress TRZOperatorTable::RowBookmark() { return RowCursor().CurrentAddress(); }

void TRZOperatorTable::RowGoto(const TRZRecordAddress& bookmark) {
  TRZLocalCursor& cursor = RowCursor();
  cursor.SetCurrentAddress(bookmark);
  cursor.SetBofEof(false, false);
  cursor.GetRecord(kRequestCurrent);
}

void TRZOperatorTable::ShowColumns(const std::vector<std::string>& names,
                                   const std::vector<std::string>& displays) {
  // The cursor would count the field itself as taking its own name.
  std::vector<std::string> aliases;
  for (size_t i = 0; i < names.size(); ++i) {
    aliases.push_back(plat::UpperCase(names[i]) == plat::UpperCase(displays[i]) ? std::string()
                                                                                : displays[i]);
  }
  RowCursor().SetProjection(names, aliases);
  // The open dataset's fields were made from the fields shown before.
  if (Active()) {
    InternalClose();
    InternalOpen();
  }
}

bool TRZOperatorTable::InsertValues(const std::vector<TRZVariant>& values, bool check_unique) {
  TRZLocalCursor& cursor = RowCursor();
  cursor.InitRecordBuffer(cursor.RecordBuffer(), false);
  for (size_t i = 0; i < values.size(); ++i) {
    cursor.SetFieldValue(values[i], static_cast<int32_t>(i), nullptr, true);
  }
  if (check_unique && !cursor.CheckConstraints(true)) return false;
  cursor.Post(true);
  RaiseEngineResult(cursor.ResultCode(), cursor.ConstraintMessage());
  return true;
}

}  // namespace rz
