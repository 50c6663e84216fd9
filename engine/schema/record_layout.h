#pragma once

#include <cstdint>

#include "engine/schema/field_def.h"

// A record is the null bitmap (bit n set: field n is NULL) followed by the
// fields in definition order without padding, in the offsets and sizes of
// the field definitions' memory layout (as cursors hold it) or stored
// layout (as the record stores hold it). Values move between a memory record
// and the dataset framework's representation.
namespace rz {

int32_t NullBitmapSize(int32_t field_count);

// False, copying nothing, when the field is NULL. Otherwise fills value,
// when given, with the field's value: SHORTINT as int16, CARDINAL as int64,
// SINGLE and EXTENDED as double, text terminated within the field's memory
// size, other types as their memory bytes; BLOB fields copy nothing.
// Raises 10000 for a field number out of range, 10003 without a record and
// 10002 when the field has no place in the memory layout.
bool GetFieldDataFromRecord(int32_t field_no, const TRZFieldDefs& field_defs, void* value,
                            const uint8_t* record);

// Stores value (in the representation GetFieldDataFromRecord delivers)
// into the field. Without a value, or with text whose first character is
// 0, the field becomes NULL and its bytes stay. Text is read up to its
// terminator and at most the field's declared length of characters. Raises
// 10004 for a field number out of range.
void SetFieldDataInRecord(int32_t field_no, const TRZFieldDefs& field_defs, const void* value,
                          uint8_t* record);

// Whether the first length bytes are equal; raises 10122 or 10123 for a
// missing buffer.
bool SameBuffers(const void* first, const void* second, int32_t length);

}  // namespace rz
