#pragma once

#include <cstdint>

#include "engine/values/data_types.h"
#include "engine/values/value_buffer.h"

namespace rz {

// The type two operands meet in; kNone when they cannot meet. The same in
// both orders. With for_comparison a text meets DATE, TIME and DATETIME in
// the date type (it is read as a date); for arithmetic in the text type.
BaseFieldType GetOperationResultType(BaseFieldType left, BaseFieldType right, bool for_comparison);
// The declared type of an operation's result: the left type when the
// operands meet in its base type, else the right one when they meet in its
// base type, else the first declared type of the base type they meet in.
AdvancedFieldType GetCommonAdvancedFieldType(AdvancedFieldType left, AdvancedFieldType right,
                                             bool for_comparison);

// Converts one value into a new buffer of the target type; the only
// conversion path of the engine. source points at the value's bytes (text:
// the characters, zero-terminated within source_size bytes when
// source_size >= 0); source_size is needed for MEMO, -1 when unknown.
// Integer results are taken modulo 2 to the power of the target's width;
// day numbers are not, so a number beyond 32 bits is out of range there.
// Raises 30052 when the pair has no conversion and 30051 when the
// conversion fails (text that does not parse, a value out of range).
ValueBuffer ConvertValue(const void* source, int32_t source_size, BaseFieldType source_type,
                         BaseFieldType target_type);

}  // namespace rz
