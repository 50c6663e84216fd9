/*
 * Maps the engine's declared and storage types to each other, to the dataset framework's field
 * types and to SQL names, and gives value sizes and type classes. The conversions scan one
 * constant table from the top through FindRow, so row order decides which of several matches wins.
 * The predicates do not use the table: they test the enum values from data_types.h, mostly as
 * ranges, so renumbering the enumerators there can change their answers.
 */
#include "engine/values/data_types.h"

#include <array>

#include "engine/base/rz_exception.h"
#include "platform/rtl/checked_math.h"
#include "platform/rtl/convert.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

using A = AdvancedFieldType;
using B = BaseFieldType;
using F = TFieldType;

// One SQL name with its types. Codes repeat over rows: an alias such as VARCHAR adds a name to a
// type, and the repeated BLOB and FLOAT rows add further framework types that map to it. Such
// extra rows must come after the row whose name and types the reverse lookups should return.
struct DataTypeRow {
  const char* name;
  AdvancedFieldType advanced;
  BaseFieldType base;
  TFieldType field_type;
};

// Order matters: every lookup takes the first matching row.
constexpr std::array<DataTypeRow, 60> kDataTypeTable = {{
    {"CHAR", A::kChar, B::kChar, F::ftFixedChar},
    {"FIXEDCHAR", A::kChar, B::kChar, F::ftFixedChar},
    {"STRING", A::kString, B::kString, F::ftString},
    {"VARCHAR", A::kString, B::kString, F::ftString},
    {"VARCHAR2", A::kString, B::kString, F::ftString},
    {"WIDECHAR", A::kWideChar, B::kWideChar, F::ftWideString},
    {"FIXEDWIDECHAR", A::kWideChar, B::kWideChar, F::ftWideString},
    {"WIDESTRING", A::kWideString, B::kWideString, F::ftWideString},
    {"WIDEVARCHAR", A::kWideString, B::kWideString, F::ftWideString},
    {"SMALLINT", A::kSmallint, B::kSmallint, F::ftSmallint},
    {"SIGNEDINT16", A::kSmallint, B::kSmallint, F::ftSmallint},
    {"SHORTINT", A::kShortint, B::kShortint, F::ftSmallint},
    {"SIGNEDINT8", A::kShortint, B::kShortint, F::ftSmallint},
    {"INTEGER", A::kInteger, B::kInteger, F::ftInteger},
    {"SIGNEDINT32", A::kInteger, B::kInteger, F::ftInteger},
    {"LARGEINT", A::kLargeint, B::kLargeint, F::ftLargeint},
    {"INT64", A::kLargeint, B::kLargeint, F::ftLargeint},
    {"SIGNEDINT64", A::kLargeint, B::kLargeint, F::ftLargeint},
    {"WORD", A::kWord, B::kWord, F::ftWord},
    {"UNSIGNEDINT16", A::kWord, B::kWord, F::ftWord},
    {"BYTE", A::kByte, B::kByte, F::ftWord},
    {"UNSIGNEDINT8", A::kByte, B::kByte, F::ftWord},
    {"CARDINAL", A::kCardinal, B::kCardinal, F::ftLargeint},
    {"UNSIGNEDINT32", A::kCardinal, B::kCardinal, F::ftLargeint},
    {"AUTOINC", A::kAutoinc, B::kInteger, F::ftAutoInc},
    {"AUTOINCSHORTINT", A::kAutoincShortint, B::kShortint, F::ftAutoInc},
    {"AUTOINCSMALLINT", A::kAutoincSmallint, B::kSmallint, F::ftAutoInc},
    {"AUTOINCINTEGER", A::kAutoincInteger, B::kInteger, F::ftAutoInc},
    {"AUTOINCLARGEINT", A::kAutoincLargeint, B::kLargeint, F::ftLargeint},
    {"AUTOINCBYTE", A::kAutoincByte, B::kByte, F::ftAutoInc},
    {"AUTOINCWORD", A::kAutoincWord, B::kWord, F::ftAutoInc},
    {"AUTOINCCARDINAL", A::kAutoincCardinal, B::kCardinal, F::ftAutoInc},
    {"FLOAT", A::kFloat, B::kFloat, F::ftFloat},
    {"FLOAT", A::kFloat, B::kFloat, F::ftBCD},
    {"SINGLE", A::kSingle, B::kSingle, F::ftFloat},
    {"DOUBLE", A::kFloat, B::kFloat, F::ftFloat},
    {"EXTENDED", A::kExtended, B::kExtended, F::ftFloat},
    {"LOGICAL", A::kLogical, B::kLogical, F::ftBoolean},
    {"BOOLEAN", A::kLogical, B::kLogical, F::ftBoolean},
    {"BOOL", A::kLogical, B::kLogical, F::ftBoolean},
    {"BIT", A::kLogical, B::kLogical, F::ftBoolean},
    {"CURRENCY", A::kCurrency, B::kCurrency, F::ftCurrency},
    {"MONEY", A::kCurrency, B::kCurrency, F::ftCurrency},
    {"DATE", A::kDate, B::kDate, F::ftDate},
    {"TIME", A::kTime, B::kTime, F::ftTime},
    {"DATETIME", A::kDateTime, B::kDateTime, F::ftDateTime},
    {"TIMESTAMP", A::kTimeStamp, B::kDateTime, F::ftTimeStamp},
    {"BYTES", A::kBytes, B::kBytes, F::ftBytes},
    {"VARBYTES", A::kVarBytes, B::kVarBytes, F::ftVarBytes},
    {"BLOB", A::kBlob, B::kBlob, F::ftBlob},
    {"BLOB", A::kBlob, B::kBlob, F::ftParadoxOle},
    {"BLOB", A::kBlob, B::kBlob, F::ftTypedBinary},
    {"BLOB", A::kBlob, B::kBlob, F::ftDBaseOle},
    {"GRAPHIC", A::kGraphic, B::kBlob, F::ftGraphic},
    {"MEMO", A::kMemo, B::kMemo, F::ftMemo},
    {"CLOB", A::kMemo, B::kMemo, F::ftMemo},
    {"FORMATTEDMEMO", A::kFormattedMemo, B::kMemo, F::ftFmtMemo},
    {"WIDEMEMO", A::kWideMemo, B::kWideMemo, F::ftBlob},
    {"WIDECLOB", A::kWideMemo, B::kWideMemo, F::ftMemo},
    {"GUID", A::kGuid, B::kChar, F::ftGuid},
}};

// Null when no row matches. The pointer leads into the constant table and stays valid for the
// whole run.
template <typename Match>
const DataTypeRow* FindRow(Match match) {
  for (const DataTypeRow& row : kDataTypeTable) {
    if (match(row)) return &row;
  }
  return nullptr;
}

const DataTypeRow* RowOf(AdvancedFieldType type) {
  return FindRow([type](const DataTypeRow& row) { return row.advanced == type; });
}

// Several declared types share a base type; the plain one comes first, so kInteger finds INTEGER,
// not AUTOINC, and kChar finds CHAR, not GUID.
const DataTypeRow* RowOf(BaseFieldType type) {
  return FindRow([type](const DataTypeRow& row) { return row.base == type; });
}

int Code(BaseFieldType type) { return static_cast<int>(type); }
int Code(AdvancedFieldType type) { return static_cast<int>(type); }

bool InRange(int code, int first, int last) { return code >= first && code <= last; }

}  // namespace

// Loses the distinction between declared types: kAutoinc and kAutoincInteger both give kInteger,
// and kGuid gives kChar.
BaseFieldType AdvancedToBaseFieldType(AdvancedFieldType type) {
  const DataTypeRow* row = RowOf(type);
  return row ? row->base : B::kNone;
}

// No inverse of AdvancedToBaseFieldType: kTimeStamp goes to kDateTime there and comes back from
// here as kDateTime.
AdvancedFieldType BaseToAdvancedFieldType(BaseFieldType type) {
  const DataTypeRow* row = RowOf(type);
  return row ? row->advanced : A::kNone;
}

// ftSmallint stands on the SMALLINT and SHORTINT rows and gives kSmallint; ftWideString gives
// kWideChar, as WIDECHAR comes before WIDESTRING.
AdvancedFieldType FieldTypeToAdvancedFieldType(TFieldType type) {
  const DataTypeRow* row = FindRow([type](const DataTypeRow& r) { return r.field_type == type; });
  if (!row) {
    // The other lookups return a none or unknown value instead of raising. The message carries the
    // numeric code.
    throw ERZException::CreateFmt(30289, "Unknown DataType: '%s'",
                                  plat::IntToStr(static_cast<int>(type)));
  }
  return row->advanced;
}

// kWideMemo gives ftBlob because WIDEMEMO precedes WIDECLOB, whose row has ftMemo.
TFieldType AdvancedToFieldType(AdvancedFieldType type) {
  const DataTypeRow* row = RowOf(type);
  return row ? row->field_type : F::ftUnknown;
}

// Aliases are not kept: a type found as VARCHAR2 is named STRING, and one found as DOUBLE is named
// FLOAT.
std::string AdvancedFieldTypeName(AdvancedFieldType type) {
  const DataTypeRow* row = RowOf(type);
  return row ? row->name : "Unknown";
}

std::string BaseFieldTypeName(BaseFieldType type) {
  const DataTypeRow* row = RowOf(type);
  return row ? row->name : "Unknown";
}

// The table's names are upper case, so only the argument is converted. FLOAT and DOUBLE both find
// kFloat.
AdvancedFieldType AdvancedFieldTypeByName(std::string_view name) {
  std::string upper = plat::UpperCase(name);
  const DataTypeRow* row = FindRow([&upper](const DataTypeRow& r) { return upper == r.name; });
  return row ? row->advanced : A::kNone;
}

// For text, length counts characters without the terminator; for kBytes and kVarBytes it counts
// bytes. The other types ignore it.
int32_t GetDataTypeSize(BaseFieldType type, int32_t length) {
  switch (type) {
    case B::kChar:
    case B::kString:
      return plat::CheckedAdd(length, 1);
    case B::kWideChar:
    case B::kWideString:
      // Ten characters take (10 + 1) * 2 = 22 bytes. Both steps are checked, since either can pass
      // the int32 range.
      return plat::CheckedMul(plat::CheckedAdd(length, 1), 2);
    case B::kShortint:
    case B::kByte:
      return 1;
    case B::kSmallint:
    case B::kWord:
    case B::kLogical:
      return 2;
    case B::kInteger:
    case B::kCardinal:
    case B::kSingle:
    case B::kDate:
    case B::kTime:
      return 4;
    case B::kLargeint:
    case B::kFloat:
    case B::kDateTime:
    case B::kCurrency:
      return 8;
    case B::kExtended:
    case B::kBlob:
    case B::kMemo:
    case B::kWideMemo:
      return 10;
    case B::kBytes:
    case B::kVarBytes:
      return length;
    case B::kNone:
      break;
  }
  // Reached for kNone and for a code outside the enum, which matches no case.
  throw ERZException::CreateFmt(30050, "Unknown DataType: '%s'", BaseFieldTypeName(type));
}

bool IsBlobBaseType(BaseFieldType type) { return InRange(Code(type), 18, 20); }
bool IsStringBaseType(BaseFieldType type) { return InRange(Code(type), 1, 4); }
// Tested one by one: the codes are 2 and 4, with kString between them.
bool IsWideStringBaseType(BaseFieldType type) {
  return type == B::kWideChar || type == B::kWideString;
}
// The range is kShortint (5) to kExtended (14); kCurrency is 22 and needs its own test. kLogical,
// 21, is not numeric.
bool IsNumericBaseType(BaseFieldType type) {
  return InRange(Code(type), 5, 14) || type == B::kCurrency;
}
bool IsDateTimeBaseType(BaseFieldType type) { return InRange(Code(type), 15, 17); }
bool IsIntegerBaseType(BaseFieldType type) { return InRange(Code(type), 5, 11); }
bool IsFloatBaseType(BaseFieldType type) { return InRange(Code(type), 12, 14); }

bool IsBlobAdvancedType(AdvancedFieldType type) { return InRange(Code(type), 31, 35); }
// kGuid is 36, apart from the text codes, though it is stored as kChar.
bool IsStringOrGuidAdvancedType(AdvancedFieldType type) {
  return InRange(Code(type), 1, 4) || type == A::kGuid;
}
bool IsWideStringAdvancedType(AdvancedFieldType type) { return InRange(Code(type), 3, 4); }
bool IsBytesAdvancedType(AdvancedFieldType type) { return InRange(Code(type), 29, 30); }
bool IsAutoincAdvancedType(AdvancedFieldType type) { return InRange(Code(type), 12, 19); }
bool IsStringOrBytesAdvancedType(AdvancedFieldType type) {
  return IsStringOrGuidAdvancedType(type) || IsBytesAdvancedType(type);
}
// Accepts kChar to kTimeStamp and the three memo types. The gap leaves out kBytes, kVarBytes,
// kBlob and kGraphic (29 to 32), and kGuid lies past the end at 36.
bool IsComparableAdvancedType(AdvancedFieldType type) {
  return InRange(Code(type), 1, 28) || InRange(Code(type), 33, 35);
}

}  // namespace rz
