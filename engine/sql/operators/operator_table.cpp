#include "engine/sql/operators/operator_table.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/components/engine_error.h"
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
  const auto count = static_cast<int64_t>(ordered_rows_->Count());
  if (ordered_at_ < 0 || ordered_at_ >= count) {
    cursor.SetBofEof(ordered_at_ < 0, ordered_at_ >= count);
    return;
  }
  cursor.SetCurrentAddress(ordered_rows_->Address(static_cast<size_t>(ordered_at_)));
  cursor.SetBofEof(false, false);
  record_read_ = false;
  at_kept_row_ = !kept_values_.empty();
  if (!at_kept_row_) ReadOrderedRecord();
}

void TRZOperatorTable::ReadOrderedRecord() {
  if (record_read_) return;
  record_read_ = true;
  RowCursor().GetRecord(kRequestCurrent);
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
  if (ordered_) return ordered_at_ >= static_cast<int64_t>(ordered_rows_->Count());
  return RowCursor().Eof();
}

void TRZOperatorTable::RowLast() {
  if (ordered_) {
    ordered_at_ = static_cast<int64_t>(ordered_rows_->Count()) - 1;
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
  return ordered_ ? static_cast<int64_t>(ordered_rows_->Count()) : RowCursor().GetRecordCount();
}

void TRZOperatorTable::ReadValue(TRZVariant& value, int32_t field_no, bool table_fields) {
  if (!HasRow()) {
    value.Clear();
    value.SetNull();
    return;
  }
  if (ordered_) {
    const size_t field = static_cast<size_t>(field_no);
    if (at_kept_row_ && table_fields && field < kept_values_.size() && kept_values_[field] >= 0) {
      ordered_rows_->ReadValue(static_cast<size_t>(ordered_at_),
                               static_cast<size_t>(kept_values_[field]), value);
      return;
    }
    ReadOrderedRecord();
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
    const int64_t position = OrderedPosition(bookmark);
    if (position >= 0) {
      ordered_at_ = position;
      VisitOrderedRow();
      return;
    }
  }
  at_kept_row_ = false;
  record_read_ = true;
  TRZLocalCursor& cursor = RowCursor();
  cursor.SetCurrentAddress(bookmark);
  cursor.SetBofEof(false, false);
  cursor.GetRecord(kRequestCurrent);
}

int64_t TRZOperatorTable::OrderedPosition(const TRZRecordAddress& bookmark) {
  // A reader mostly goes back to the row it just left.
  const auto count = static_cast<int64_t>(ordered_rows_->Count());
  for (int64_t near = ordered_at_ - 1; near <= ordered_at_ + 1; ++near) {
    if (near >= 0 && near < count && ordered_rows_->Address(static_cast<size_t>(near)) == bookmark) {
      return near;
    }
  }
  if (ordered_positions_.empty()) {
    ordered_positions_.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
      ordered_positions_.emplace(AddressKey(ordered_rows_->Address(static_cast<size_t>(i))), i);
    }
  }
  const auto found = ordered_positions_.find(AddressKey(bookmark));
  return found == ordered_positions_.end() ? -1 : found->second;
}

bool TRZOperatorTable::CanSeek() { return !ordered_ && RowCursor().HasIndex(); }

bool TRZOperatorTable::RowSeek(int32_t field_no, const TRZVariant& value) {
  TRZLocalCursor& cursor = RowCursor();
  const std::string& name = cursor.TableFieldDefs().GetFieldDef(field_no).Name();
  if (cursor.LocateByFieldValue(name, ExprOperator::kGreaterOrEqual, value)) return true;
  cursor.SetBofEof(false, true);
  return false;
}

bool TRZOperatorTable::OrderRows(const TRZIndexColumnLists& lists,
                                 const std::vector<int32_t>* carried) {
  // Names resolve as for an index over them: a table field, else a field
  // the cursor shows under that name.
  TRZLocalCursor& cursor = RowCursor();
  std::vector<int32_t> fields;
  for (const std::string& name : lists.field_names) {
    const TRZFieldDef* field = cursor.TableFieldDefs().FindFieldDef(name);
    if (field == nullptr) field = cursor.VisibleFieldDefs().FindFieldDef(name);
    if (field == nullptr) return false;
    fields.push_back(field->FieldNo());
  }
  // The rows' values: the keys, then the carried fields that are no key.
  std::vector<int32_t> kept;
  if (carried != nullptr) {
    kept.assign(static_cast<size_t>(cursor.TableFieldDefs().GetCount()), -1);
    for (size_t k = 0; k < fields.size(); ++k) {
      if (kept[static_cast<size_t>(fields[k])] < 0) {
        kept[static_cast<size_t>(fields[k])] = static_cast<int32_t>(k);
      }
    }
    for (int32_t field : *carried) {
      if (field < 0 || field >= static_cast<int32_t>(kept.size())) continue;
      if (kept[static_cast<size_t>(field)] >= 0) continue;
      kept[static_cast<size_t>(field)] = static_cast<int32_t>(fields.size());
      fields.push_back(field);
    }
  }
  ordered_ = false;
  kept_values_.clear();
  auto order = std::make_unique<TRZKeptRowOrder>(lists, fields.size());
  std::vector<TRZVariant> values(fields.size());
  const auto add_row = [&] {
    for (size_t k = 0; k < fields.size(); ++k) ReadValue(values[k], fields[k], true);
    order->Add(RowBookmark(), values);
  };
  // A restricted walk plans a scan at every step: the rows it keeps are
  // gathered by one scan instead. A BLOB is read through the table, which
  // the scan holds.
  const bool blob_kept = std::any_of(fields.begin(), fields.end(), [&](int32_t field) {
    return IsBlobBaseType(cursor.TableFieldDefs().GetItem(field).BaseType());
  });
  const bool visited =
      cursor.IsRestricted() && !blob_kept &&
      cursor.VisitMatches([&](const TRZRecordAddress& address, const uint8_t* record) {
        std::memcpy(RowCursor().RecordBuffer(), record,
                    static_cast<size_t>(cursor.MemoryRecordSize()));
        cursor.SetCurrentAddress(address);
        cursor.SetBofEof(false, false);
        add_row();
      });
  if (!visited) {
    for (RowFirst(); !RowEof(); RowNext()) add_row();
  }
  order->Sort();
  ordered_rows_ = std::move(order);
  ordered_positions_.clear();
  kept_values_ = std::move(kept);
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

bool TRZOperatorTable::SameRecordLayout(TRZOperatorTable& other) {
  const TRZLocalCursor& mine = RowCursor();
  const TRZLocalCursor& theirs = other.RowCursor();
  const TRZFieldDefs& a = mine.TableFieldDefs();
  const TRZFieldDefs& b = theirs.TableFieldDefs();
  if (a.GetCount() != b.GetCount() || mine.MemoryRecordSize() != theirs.MemoryRecordSize()) {
    return false;
  }
  for (int32_t i = 0; i < a.GetCount(); ++i) {
    const TRZFieldDef& x = a.GetFieldDef(i);
    const TRZFieldDef& y = b.GetFieldDef(i);
    if (x.BaseType() != y.BaseType() || x.MemorySize() != y.MemorySize() ||
        x.MemoryOffset() != y.MemoryOffset() || IsBlobBaseType(x.BaseType())) {
      return false;
    }
  }
  return true;
}

const uint8_t* TRZOperatorTable::RowRecord() {
  if (ordered_) ReadOrderedRecord();
  return RowCursor().RecordBuffer();
}

void TRZOperatorTable::InsertRecord(const uint8_t* record) {
  TRZLocalCursor& cursor = RowCursor();
  std::memcpy(cursor.RecordBuffer(), record, static_cast<size_t>(cursor.MemoryRecordSize()));
  cursor.Post(true);
  RaiseEngineResult(cursor.ResultCode(), cursor.ConstraintMessage());
}

}  // namespace rz
