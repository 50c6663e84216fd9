/*
 * Builds a record in the engine's own field layout and serves it to expressions through the
 * ExprCursor interface. The setters write into that one buffer, so a bound expression sees the new
 * values at its next evaluation. Filter joins the two by parsing a text against the cursor and
 * returning its truth.
 */
#pragma once

// A cursor for tests over one record buffer of a table whose fields are
// given by name, type and size; MEMO texts come from a map.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/expressions/expr_bindings.h"
#include "engine/expressions/expression.h"
#include "engine/schema/record_layout.h"

namespace rz {

class RecordCursor : public ExprCursor {
 public:
  struct Field {
    const char* name;
    AdvancedFieldType type;
    int32_t size = 0;
  };

  // QTY INTEGER, NAME CHAR(10), PRICE FLOAT, NOTE MEMO.
  RecordCursor()
      : RecordCursor({{"QTY", AdvancedFieldType::kInteger},
                      {"NAME", AdvancedFieldType::kChar, 10},
                      {"PRICE", AdvancedFieldType::kFloat},
                      {"NOTE", AdvancedFieldType::kMemo}}) {}
  // Field numbers follow the order of the list, from 0. Offsets must be calculated after the last
  // field is added and before the record size is asked for.
  explicit RecordCursor(const std::vector<Field>& fields) {
    int32_t number = 0;
    for (const Field& field : fields) {
      TRZFieldDef& def = defs_.AddFieldDef();
      def.SetName(field.name);
      def.SetDataType(field.type, field.size);
      def.SetFieldNo(number++);
    }
    defs_.CalcOffsets();
    record_.assign(defs_.GetMemoryRecordSize(), 0);
    // The NULL bitmap lies at the start of the record and a set bit means NULL, so every field
    // starts out NULL.
    std::memset(record_.data(), 0xFF, NullBitmapSize(defs_.GetCount()));
  }

  const TRZFieldDef* FindFieldDef(std::string_view name) const override {
    return defs_.FindFieldDef(name);
  }
  // The setters write in place and do not resize the buffer, so this pointer stays valid between
  // them.
  const uint8_t* CurrentRecordBuffer() const override { return record_.data(); }
  // The record is ignored, as texts are found by field number; a field without a stored text makes
  // at() throw std::out_of_range.
  void ReadMemo(const uint8_t*, int32_t field_no, TRZVariant& value) const override {
    value.SetAsString(memos_.at(field_no));
  }
  int32_t RecordBufferSize() const override { return defs_.GetMemoryRecordSize(); }
  // Integer, float and text fields.
  void SetFieldValue(uint8_t* record, int32_t field_no, const TRZVariant& value) const override {
    const TRZFieldDef& def = defs_.GetFieldDef(field_no);
    if (value.IsNull()) {
      // A null data pointer marks the field as NULL.
      SetFieldDataInRecord(field_no, defs_, nullptr, record);
      return;
    }
    TRZVariant converted;
    converted.Assign(value, true);
    converted.ConvertTo(def.BaseType());
    // Kept in a local so that the pointer from c_str() is still valid when the field is written
    // below.
    const std::string text = converted.IsString() ? converted.GetAsString() : "";
    const void* data = converted.IsString() ? static_cast<const void*>(text.c_str())
                                            : static_cast<const void*>(converted.Data());
    SetFieldDataInRecord(field_no, defs_, data, record);
  }

  void Set(int32_t field_no, const TRZVariant& value) {
    SetFieldValue(record_.data(), field_no, value);
  }
  // Fields 0, 1 and 3, used by this and the next setters, are QTY, NAME and NOTE in the default
  // layout only.
  void SetQty(int32_t qty) {
    TRZVariant value;
    value.SetAsInteger(qty);
    Set(0, value);
  }
  void SetName(const char* name) {
    TRZVariant value;
    value.SetAsString(name);
    Set(1, value);
  }
  void SetMemo(const std::string& text) {
    memos_[3] = text;
    // Clears bit 3, the NULL bit of field 3: 0xFF becomes 0xF7 and the other fields stay as they
    // were.
    record_[0] &= static_cast<uint8_t>(~(1 << 3));
  }

 private:
  TRZFieldDefs defs_;
  std::vector<uint8_t> record_;
  std::map<int32_t, std::string> memos_;
};

// The truth of a case-sensitive filter over the cursor's record.
inline bool Filter(RecordCursor& cursor, std::string_view text) {
  // A condition that comes out NULL is returned as false, just like one that fails.
  TRZExpression expression;
  expression.ParseFilter(&cursor, text, false, false);
  return expression.GetBooleanValue();
}

}  // namespace rz
