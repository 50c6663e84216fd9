/*
 * Passes whole field values, BLOB contents included, between the SQL engine and the record of the
 * current state. BlobFieldOf chooses the path: a field it finds goes through a BLOB stream, other
 * fields go to the cursor with the buffer from StateBuffer.
 */
#include <algorithm>
#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/components/rz_blob_stream.h"
#include "engine/components/rz_dataset.h"
#include "engine/values/data_types.h"
#include "engine/values/rz_variant.h"

namespace rz {

plat::TField* TRZDataSet::BlobFieldOf(int32_t field_no, bool table_fields) const {
  const TRZFieldDefs& visible = cursor_->VisibleFieldDefs();
  int32_t visible_no = field_no;
  if (table_fields) {
    visible_no = -1;
    // Turns a table field number into its place among the visible fields. If table field 5 is the
    // second visible one, visible_no is 1 and the dataset field with FieldNo 2 is returned. A BLOB
    // that is not visible gives null.
    for (int32_t i = 0; i < visible.GetCount(); ++i) {
      if (visible.GetItem(i).FieldNo() == field_no) visible_no = i;
    }
  }
  if (visible_no < 0 || visible_no >= visible.GetCount() ||
      !IsBlobBaseType(visible.GetItem(visible_no).BaseType())) {
    return nullptr;
  }
  for (int32_t i = 0; i < const_cast<TRZDataSet*>(this)->Fields().Count(); ++i) {
    plat::TField* field = const_cast<TRZDataSet*>(this)->Fields()[i];
    if (field->FieldNo() == visible_no + 1) return field;
  }
  return nullptr;
}

void TRZDataSet::GetFieldValue(TRZVariant& value, int32_t field_no, bool table_fields) {
  RequireCursor(10300);
  plat::TField* blob = BlobFieldOf(field_no, table_fields);
  if (blob == nullptr) {
    uint8_t* record = cursor_->RecordBuffer();
    // The cursor reads from its current record buffer, so that is exchanged for the call and put
    // back even when the read raises.
    cursor_->SetRecordBuffer(StateBuffer());
    try {
      cursor_->GetFieldValue(value, field_no, table_fields);
    } catch (...) {
      cursor_->SetRecordBuffer(record);
      throw;
    }
    cursor_->SetRecordBuffer(record);
    return;
  }
  const BaseFieldType type = cursor_->VisibleFieldDefs().GetItem(blob->FieldNo() - 1).BaseType();
  TRZBLOBStream stream(*blob, plat::TBlobStreamMode::bmRead);
  const int64_t size = stream.GetSize();
  value.Clear(type);
  if (size == 0) {
    value.SetNull();
    return;
  }
  std::vector<uint8_t> content(static_cast<size_t>(size));
  stream.Read(content.data(), static_cast<int32_t>(size));
  value.SetDataBuffer(content.data(), static_cast<int32_t>(size), true, type);
}

void TRZDataSet::SetFieldValue(const TRZVariant& value, int32_t field_no, bool table_fields) {
  RequireCursor(10315);
  plat::TField* blob = BlobFieldOf(field_no, table_fields);
  if (blob == nullptr || value.IsNull()) {
    cursor_->SetFieldValue(value, field_no, StateBuffer(), table_fields);
    return;
  }
  // A text value carries its terminator; the BLOB holds the characters only,
  // so 'abc' written into a MEMO reads back as three bytes.
  const int32_t terminator = !value.IsString() ? 0 : value.IsWideString() ? 2 : 1;
  TRZBLOBStream stream(*blob, plat::TBlobStreamMode::bmWrite);
  // The max keeps a text value of size 0 from giving a negative length.
  stream.Write(value.Data(), std::max(0, value.Size() - terminator));
}

void TRZDataSet::SetQueryCondition(TRZExpression* condition) {
  RequireCursor(10316);
  cursor_->SetQueryCondition(condition);
}

}  // namespace rz
