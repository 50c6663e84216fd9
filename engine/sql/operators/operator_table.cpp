#include "engine/sql/operators/operator_table.h"

#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/components/engine_error.h"
#include "engine/sql/operators/kept_row_order.h"
#include "engine/storage/local_blob_stream.h"
#include "engine/storage/record_manager.h"
#include "engine/values/data_types.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

// The visible number of a BLOB field, or -1 for any other field (and for a
// BLOB field that no visible field shows). The type is tested first: reads
// of the other fields are the operators' hot path.
int32_t VisibleBlobField(const TRZLocalCursor& cursor, int32_t field_no, bool table_fields) {
  const TRZFieldDefs& defs = table_fields ? cursor.TableFieldDefs() : cursor.VisibleFieldDefs();
  if (field_no < 0 || field_no >= defs.GetCount() ||
      !IsBlobBaseType(defs.GetItem(field_no).BaseType())) {
    return -1;
  }
  if (!table_fields) return field_no;
  const TRZFieldDefs& visible = cursor.VisibleFieldDefs();
  for (int32_t i = 0; i < visible.GetCount(); ++i) {
    if (visible.GetItem(i).FieldNo() == field_no) return i;
  }
  return -1;
}

// Runs use on the field's open stream and closes it in every case (a
// written stream is stored into the record buffer as it closes).
template <typename Use>
void UseBlob(TRZLocalCursor& cursor, int32_t visible_no, Use use) {
  try {
    use();
  } catch (...) {
    cursor.CloseBlob(visible_no);
    throw;
  }
  cursor.CloseBlob(visible_no);
}

// A BLOB field holds a reference into its own table's BLOB storage, so its
// value is read whole through the cursor's stream; empty reads as NULL.
uint64_t AddressKey(const TRZRecordAddress& address) {
  return uint64_t{static_cast<uint32_t>(address.page_no)} << 16 | address.slot;
}

void ReadBlobValue(TRZLocalCursor& cursor, int32_t visible_no, TRZVariant& value) {
  value.Clear(cursor.VisibleFieldDefs().GetItem(visible_no).BaseType());
  TRZLocalBLOBStream* stream = cursor.OpenBlob(false, false, kBlobRead, visible_no);
  if (stream == nullptr) throw ERZException(20162, "Cannot read BLOB field value");
  UseBlob(cursor, visible_no, [&] {
    const int64_t size = stream->GetSize();
    if (size == 0) {
      value.SetNull();
      return;
    }
    std::vector<uint8_t> content(static_cast<size_t>(size));
    ReadStreamChecked(content.data(), static_cast<int32_t>(size), *stream, 20162);
    value.SetDataBuffer(content.data(), static_cast<int32_t>(size), true, value.DataType());
  });
}

// The value's bytes become a new entry of the destination table's own BLOB
// storage, referenced from the record buffer.
void WriteBlobValue(TRZLocalCursor& cursor, int32_t visible_no, const TRZVariant& value) {
  TRZLocalBLOBStream* stream = cursor.OpenBlob(true, false, kBlobWrite, visible_no);
  // On an insert only the BLOB table lock can refuse the stream.
  if (stream == nullptr) RaiseEngineError(-13, "");
  UseBlob(cursor, visible_no, [&] {
    if (value.Size() > 0) WriteStreamChecked(value.Data(), value.Size(), *stream, 10149);
  });
}

}  // namespace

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

void TRZOperatorTable::Step(TRZLocalCursor& cursor, bool forward) {
  // A record that a filter or condition refuses is stepped over; the table
  // layer does not always mark the end itself, so no delivered record
  // means the end.
  const uint8_t mode = forward ? kRequestNext : kRequestPrior;
  uint8_t result = cursor.GetRecord(mode);
  for (int64_t skipped = 0; result == kNoSuchRecord && skipped <= cursor.GetRecordCount();
       ++skipped) {
    result = cursor.GetRecord(mode);
  }
  if (result != kRecordDelivered) cursor.SetBofEof(!forward, forward);
}

void TRZOperatorTable::VisitOrderedRow() {
  TRZLocalCursor& cursor = RowCursor();
  const auto count = static_cast<int64_t>(ordered_rows_.size());
  if (ordered_at_ < 0 || ordered_at_ >= count) {
    cursor.SetBofEof(ordered_at_ < 0, ordered_at_ >= count);
    return;
  }
  cursor.SetCurrentAddress(ordered_rows_[static_cast<size_t>(ordered_at_)]);
  cursor.SetBofEof(false, false);
  cursor.GetRecord(kRequestCurrent);
}

void TRZOperatorTable::RowFirst() {
  if (ordered_) {
    ordered_at_ = 0;
    VisitOrderedRow();
    return;
  }
  TRZLocalCursor& cursor = RowCursor();
  cursor.First();
  Step(cursor, true);
}

void TRZOperatorTable::RowNext() {
  if (ordered_) {
    if (!RowEof()) ++ordered_at_;
    VisitOrderedRow();
    return;
  }
  TRZLocalCursor& cursor = RowCursor();
  if (!cursor.Eof()) Step(cursor, true);
}

bool TRZOperatorTable::RowEof() {
  if (ordered_) return ordered_at_ >= static_cast<int64_t>(ordered_rows_.size());
  return RowCursor().Eof();
}

void TRZOperatorTable::RowLast() {
  if (ordered_) {
    ordered_at_ = static_cast<int64_t>(ordered_rows_.size()) - 1;
    VisitOrderedRow();
    return;
  }
  TRZLocalCursor& cursor = RowCursor();
  cursor.Last();
  Step(cursor, false);
}

void TRZOperatorTable::RowPrior() {
  if (ordered_) {
    if (!RowBof()) --ordered_at_;
    VisitOrderedRow();
    return;
  }
  TRZLocalCursor& cursor = RowCursor();
  if (!cursor.Bof()) Step(cursor, false);
}

bool TRZOperatorTable::RowBof() { return ordered_ ? ordered_at_ < 0 : RowCursor().Bof(); }

bool TRZOperatorTable::HasRow() {
  if (ordered_) return !RowBof() && !RowEof();
  TRZLocalCursor& cursor = RowCursor();
  return !cursor.Bof() && !cursor.Eof();
}

int64_t TRZOperatorTable::RowCount() {
  return ordered_ ? static_cast<int64_t>(ordered_rows_.size()) : RowCursor().GetRecordCount();
}

void TRZOperatorTable::ReadValue(TRZVariant& value, int32_t field_no, bool table_fields) {
  if (!HasRow()) {
    value.Clear();
    value.SetNull();
    return;
  }
  TRZLocalCursor& cursor = RowCursor();
  const int32_t blob = VisibleBlobField(cursor, field_no, table_fields);
  if (blob >= 0) {
    ReadBlobValue(cursor, blob, value);
  } else {
    cursor.GetFieldValue(value, field_no, table_fields);
  }
}

TRZRecordAddress TRZOperatorTable::RowBookmark() { return RowCursor().CurrentAddress(); }

void TRZOperatorTable::RowGoto(const TRZRecordAddress& bookmark) {
  if (ordered_) {
    const auto found = ordered_positions_.find(AddressKey(bookmark));
    if (found != ordered_positions_.end()) {
      ordered_at_ = found->second;
      VisitOrderedRow();
      return;
    }
  }
  TRZLocalCursor& cursor = RowCursor();
  cursor.SetCurrentAddress(bookmark);
  cursor.SetBofEof(false, false);
  cursor.GetRecord(kRequestCurrent);
}

bool TRZOperatorTable::CanSeek() { return !ordered_ && RowCursor().HasIndex(); }

bool TRZOperatorTable::RowSeek(int32_t field_no, const TRZVariant& value) {
  TRZLocalCursor& cursor = RowCursor();
  const std::string& name = cursor.TableFieldDefs().GetFieldDef(field_no).Name();
  if (cursor.LocateByFieldValue(name, ExprOperator::kGreaterOrEqual, value)) return true;
  cursor.SetBofEof(false, true);
  return false;
}

bool TRZOperatorTable::OrderRows(const TRZIndexColumnLists& lists) {
  // Names resolve as for an index over them: a table field, else a field
  // the cursor shows under that name.
  const TRZLocalCursor& cursor = RowCursor();
  std::vector<int32_t> fields;
  for (const std::string& name : lists.field_names) {
    const TRZFieldDef* field = cursor.TableFieldDefs().FindFieldDef(name);
    if (field == nullptr) field = cursor.VisibleFieldDefs().FindFieldDef(name);
    if (field == nullptr) return false;
    fields.push_back(field->FieldNo());
  }
  TRZKeptRowOrder order(lists);
  for (RowFirst(); !RowEof(); RowNext()) {
    std::vector<TRZVariant> keys(fields.size());
    for (size_t k = 0; k < fields.size(); ++k) ReadValue(keys[k], fields[k], true);
    order.Add(RowBookmark(), std::move(keys));
  }
  ordered_rows_ = order.Sorted();
  ordered_positions_.clear();
  ordered_positions_.reserve(ordered_rows_.size());
  for (size_t i = 0; i < ordered_rows_.size(); ++i) {
    ordered_positions_.emplace(AddressKey(ordered_rows_[i]), static_cast<int64_t>(i));
  }
  ordered_ = true;
  ordered_at_ = -1;
  VisitOrderedRow();
  return true;
}

void TRZOperatorTable::ShowColumns(const std::vector<std::string>& names,
                                   const std::vector<std::string>& displays) {
  // The cursor would count the field itself as taking its own name.
  std::vector<std::string> aliases;
  for (size_t i = 0; i < names.size(); ++i) {
    aliases.push_back(plat::SameUpperCase(names[i], displays[i]) ? std::string() : displays[i]);
  }
  RowCursor().SetProjection(names, aliases);
  // The open dataset's fields were made from the fields shown before.
  ReopenFields();
}

void TRZOperatorTable::OpenWithoutFields() {
  fields_left_out_ = true;
  try {
    Open();
  } catch (...) {
    fields_left_out_ = false;
    throw;
  }
}

void TRZOperatorTable::MakeFields() {
  if (fields_left_out_) ReopenFields();
}

void TRZOperatorTable::ReopenFields() {
  fields_left_out_ = false;
  if (!Active()) return;
  InternalClose();
  InternalOpen();
}

void TRZOperatorTable::InternalOpen() {
  if (!fields_left_out_) TRZTable::InternalOpen();
}

bool TRZOperatorTable::InsertValues(const std::vector<TRZVariant>& values, bool check_unique) {
  TRZLocalCursor& cursor = RowCursor();
  cursor.InitRecordBuffer(cursor.RecordBuffer(), false);
  for (size_t i = 0; i < values.size(); ++i) {
    const auto field_no = static_cast<int32_t>(i);
    const int32_t blob = VisibleBlobField(cursor, field_no, true);
    if (blob >= 0 && !values[i].IsNull()) {
      WriteBlobValue(cursor, blob, values[i]);
    } else {
      cursor.SetFieldValue(values[i], field_no, nullptr, true);
    }
  }
  if (check_unique && !cursor.CheckConstraints(true)) return false;
  cursor.Post(true);
  RaiseEngineResult(cursor.ResultCode(), cursor.ConstraintMessage());
  return true;
}

}  // namespace rz
