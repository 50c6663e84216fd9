/*
 * Moves single field values between a packed memory record and the representation the dataset
 * framework uses. Both directions look up the field definition, deal with the null bitmap first,
 * and then convert by field type, so the two switches must stay mirror images. SameBuffers
 * compares raw bytes and knows nothing of fields or NULLs.
 */
#include "engine/schema/record_layout.h"

#include <cstring>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/values/extended_float.h"
#include "engine/values/value_buffer.h"
#include "engine/values/value_bytes.h"

namespace rz {
namespace {

using A = AdvancedFieldType;

// The caller passes its own error code, so the number tells a failed read (10000) from a failed
// write (10004).
const TRZFieldDef& FieldAt(int32_t field_no, const TRZFieldDefs& field_defs, int32_t code) {
  if (field_no < 0 || field_no >= field_defs.GetCount()) {
    throw ERZException::CreateFmt(code, "Invalid field number - FieldNo = %d, FieldCount = %d",
                                  field_no, field_defs.GetCount());
  }
  return field_defs.GetFieldDef(field_no);
}

// Copies zero-terminated text between two places of slot_size bytes (a
// field's memory size): never more than the characters the slot holds,
// always terminated, the rest zero-filled.
void CopyText(const void* source, void* destination, bool wide, int32_t slot_size) {
  const int32_t width = wide ? 2 : 1;
  // One character's width is held back for the terminator: a 31-byte slot of narrow text takes at
  // most 30 bytes, and the memset below always has something to clear.
  const int32_t bytes = TextLength(source, wide, slot_size - width) * width;
  std::memcpy(destination, source, bytes);
  std::memset(static_cast<uint8_t*>(destination) + bytes, 0, slot_size - bytes);
}

bool IsEmptyText(const void* value, bool wide) {
  // The limit is one character, so nothing beyond the first is examined.
  return TextLength(value, wide, wide ? 2 : 1) == 0;
}

}  // namespace

// Rounds up to whole bytes: 8 fields need 1 byte, 9 need 2.
int32_t NullBitmapSize(int32_t field_count) { return (field_count + 7) / 8; }

bool GetFieldDataFromRecord(int32_t field_no, const TRZFieldDefs& field_defs, void* value,
                            const uint8_t* record) {
  const TRZFieldDef& field = FieldAt(field_no, field_defs, 10000);
  if (record == nullptr) throw ERZException(10003, "Nil pointer occured");
  if (TestBufferBit(field_no, record)) return false;
  // With no value buffer the call is a plain NULL test, and true means the field is not NULL.
  if (value == nullptr || IsBlobAdvancedType(field.AdvancedType())) return true;
  const int32_t offset = field.MemoryOffset();
  const int32_t size = field.MemorySize();
  // A list whose offsets were never calculated would read the null bitmap.
  if (offset < NullBitmapSize(field_defs.GetCount()) || size < 0) {
    throw ERZException::CreateFmt(
        10002, "Error getting field data - FieldNo = %d, MemoryOffset = %d, MemoryDataSize = %d",
        field_no, offset, size);
  }
  // Fields are packed without padding, so the slot may not be aligned for its type and must not be
  // read through a typed pointer.
  const uint8_t* slot = record + offset;
  switch (field.AdvancedType()) {
    case A::kShortint:
      // The value buffer must fit the widened type, not the slot: 2 bytes here, and 8 for a 4-byte
      // CARDINAL or SINGLE.
      StoreValue<int16_t>(LoadValue<int8_t>(slot), value);
      break;
    case A::kCardinal:
      StoreValue<int64_t>(LoadValue<uint32_t>(slot), value);
      break;
    case A::kSingle:
      StoreValue<double>(LoadValue<float>(slot), value);
      break;
    case A::kExtended:
      StoreValue(ExtendedToDouble(slot), value);
      break;
    default:
      if (IsStringBaseType(field.BaseType())) {
        // The rest of the slot size is zero-filled, so the buffer needs the field's full memory
        // size even for short text.
        CopyText(slot, value, IsWideStringBaseType(field.BaseType()), size);
      } else {
        std::memcpy(value, slot, size);
      }
  }
  return true;
}

void SetFieldDataInRecord(int32_t field_no, const TRZFieldDefs& field_defs, const void* value,
                          uint8_t* record) {
  const TRZFieldDef& field = FieldAt(field_no, field_defs, 10004);
  const bool text = IsStringBaseType(field.BaseType());
  const bool wide = IsWideStringBaseType(field.BaseType());
  if (value == nullptr || (text && IsEmptyText(value, wide))) {
    // Only the bit changes. The old bytes remain, so two records with this field NULL can still
    // differ in SameBuffers.
    SetBufferBit(true, field_no, record);
    return;
  }
  // The record may be reused with the field still marked NULL, which would hide the new value from
  // readers.
  SetBufferBit(false, field_no, record);
  uint8_t* slot = record + field.MemoryOffset();
  switch (field.AdvancedType()) {
    case A::kShortint:
      StoreValue(static_cast<int8_t>(LoadValue<int16_t>(value)), slot);
      break;
    case A::kCardinal:
      StoreValue(static_cast<uint32_t>(LoadValue<int64_t>(value)), slot);
      break;
    case A::kSingle:
      StoreValue(static_cast<float>(LoadValue<double>(value)), slot);
      break;
    case A::kExtended:
      DoubleToExtended(LoadValue<double>(value), slot);
      break;
    default:
      if (text) {
        CopyText(value, slot, wide, field.MemorySize());
      } else {
        // Reads the full memory size from value, whereas text stops at its terminator.
        std::memcpy(slot, value, field.MemorySize());
      }
  }
}

bool SameBuffers(const void* first, const void* second, int32_t length) {
  if (first == nullptr) throw ERZException(10122, "Nil pointer occured");
  if (second == nullptr) throw ERZException(10123, "Nil pointer occured");
  // The length test comes first because memcmp takes an unsigned size, and a negative length would
  // turn into a huge one. Missing buffers raise even for length 0.
  return length <= 0 || std::memcmp(first, second, length) == 0;
}

}  // namespace rz
