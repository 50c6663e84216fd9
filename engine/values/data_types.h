#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/db_types.h"

namespace rz {

// The dataset framework's field types: the type table maps them to and from
// the engine's own types.
using plat::TFieldType;

// The storage type of a value: it decides the bytes (see GetDataTypeSize).
enum class BaseFieldType : uint8_t {
  kNone = 0,
  kChar = 1,        // zero-terminated single-byte text, declared length + 1 bytes
  kWideChar = 2,    // zero-terminated 16-bit text
  kString = 3,      // as kChar, variable length
  kWideString = 4,  // as kWideChar, variable length
  kShortint = 5,
  kSmallint = 6,
  kInteger = 7,
  kLargeint = 8,
  kByte = 9,
  kWord = 10,
  kCardinal = 11,
  kSingle = 12,
  kFloat = 13,
  kExtended = 14,  // 10-byte x87 extended
  kDate = 15,      // int32 day number
  kTime = 16,      // int32 milliseconds since midnight
  kDateTime = 17,  // day number, then milliseconds
  kBlob = 18,
  kMemo = 19,
  kWideMemo = 20,
  kLogical = 21,   // int16, 0 false; the engine writes true as -1
  kCurrency = 22,  // double holding the amount itself
  kBytes = 23,
  kVarBytes = 24,
};
constexpr int kBaseFieldTypeCount = 25;

// The declared (SQL) type of a column or expression.
enum class AdvancedFieldType : uint8_t {
  kNone = 0,
  kChar = 1,
  kString = 2,
  kWideChar = 3,
  kWideString = 4,
  kShortint = 5,
  kSmallint = 6,
  kInteger = 7,
  kLargeint = 8,
  kByte = 9,
  kWord = 10,
  kCardinal = 11,
  kAutoinc = 12,
  kAutoincShortint = 13,
  kAutoincSmallint = 14,
  kAutoincInteger = 15,
  kAutoincLargeint = 16,
  kAutoincByte = 17,
  kAutoincWord = 18,
  kAutoincCardinal = 19,
  kSingle = 20,
  kFloat = 21,
  kExtended = 22,
  kLogical = 23,
  kCurrency = 24,
  kDate = 25,
  kTime = 26,
  kDateTime = 27,
  kTimeStamp = 28,
  kBytes = 29,
  kVarBytes = 30,
  kBlob = 31,
  kGraphic = 32,
  kMemo = 33,
  kFormattedMemo = 34,
  kWideMemo = 35,
  kGuid = 36,
};

// Lookups in the type table; the first matching row wins.
BaseFieldType AdvancedToBaseFieldType(AdvancedFieldType type);
AdvancedFieldType BaseToAdvancedFieldType(BaseFieldType type);
// Raises 30289 for a framework type without a row.
AdvancedFieldType FieldTypeToAdvancedFieldType(TFieldType type);
TFieldType AdvancedToFieldType(AdvancedFieldType type);
// The first row's name, or "Unknown".
std::string AdvancedFieldTypeName(AdvancedFieldType type);
std::string BaseFieldTypeName(BaseFieldType type);
// The SQL parser's lookup: the name upper-cased, then compared exactly;
// kNone when no row has it.
AdvancedFieldType AdvancedFieldTypeByName(std::string_view name);

// Bytes of one value: text of the given length with its terminator, or
// length itself for BYTES and VARBYTES. Raises 30050 for an unknown code and
// the integer-overflow error when the size does not fit.
int32_t GetDataTypeSize(BaseFieldType type, int32_t length);

bool IsBlobBaseType(BaseFieldType type);
bool IsStringBaseType(BaseFieldType type);
bool IsWideStringBaseType(BaseFieldType type);
bool IsNumericBaseType(BaseFieldType type);
bool IsDateTimeBaseType(BaseFieldType type);
// SHORTINT to CARDINAL.
bool IsIntegerBaseType(BaseFieldType type);
// SINGLE, FLOAT, EXTENDED.
bool IsFloatBaseType(BaseFieldType type);

bool IsBlobAdvancedType(AdvancedFieldType type);
bool IsStringOrGuidAdvancedType(AdvancedFieldType type);
bool IsWideStringAdvancedType(AdvancedFieldType type);
bool IsBytesAdvancedType(AdvancedFieldType type);
bool IsAutoincAdvancedType(AdvancedFieldType type);
bool IsStringOrBytesAdvancedType(AdvancedFieldType type);
// The types a value can be ordered by and CAST to.
bool IsComparableAdvancedType(AdvancedFieldType type);

}  // namespace rz
