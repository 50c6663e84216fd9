/*
 * Builds Variant values and reads them back as text, numbers, booleans or dates. The type code
 * decides which member holds the value: `integer` for whole numbers and booleans, `real` for
 * floating, currency and date values, `text` or `wide` for strings. Readers settle Null first,
 * then the integer and real types, and treat whatever is left as text to be parsed.
 */
#include "platform/data/variant_convert.h"

#include <cmath>

#include "platform/rtl/convert.h"
#include "platform/rtl/date_text.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/trim.h"
#include "platform/text/code_page_874.h"
#include "platform/text/collation.h"

namespace plat {
namespace {

// Booleans belong here because their 0 or 1 is kept in `integer`. Callers that must tell them
// apart, such as VarIsNumeric and VarToStr, check varBoolean themselves.
bool IsIntegerType(uint16_t type) {
  switch (type) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varBoolean:
      return true;
    default:
      return false;
  }
}

// Dates count as real, so VarIsNumeric is true for them and VarToFloat gives their day number.
bool IsRealType(uint16_t type) {
  return type == varSingle || type == varDouble || type == varCurrency || type == varDate;
}

Variant Typed(uint16_t type) {
  Variant v;
  v.type = type;
  return v;
}

std::string TextOf(const Variant& value) {
  return value.type == varOleStr ? Utf16ToCp874(value.wide) : value.text;
}

}  // namespace

Variant VarNull() { return Typed(varNull); }

Variant VarFromString(std::string text) {
  Variant v = Typed(varString);
  v.text = std::move(text);
  return v;
}

Variant VarFromWide(std::u16string text) {
  Variant v = Typed(varOleStr);
  v.wide = std::move(text);
  return v;
}

Variant VarFromInt(int64_t value) {
  // 2147483647 still becomes varInteger, 2147483648 becomes varInt64; the value sits in `integer`
  // either way.
  Variant v = Typed(value >= INT32_MIN && value <= INT32_MAX ? varInteger : varInt64);
  v.integer = value;
  return v;
}

namespace {
Variant Real(uint16_t type, double value) {
  Variant v = Typed(type);
  v.real = value;
  return v;
}
}  // namespace

Variant VarFromFloat(double value) { return Real(varDouble, value); }
Variant VarFromCurrency(double value) { return Real(varCurrency, value); }
Variant VarFromDateTime(TDateTime value) { return Real(varDate, value); }

Variant VarFromBoolean(bool value) {
  Variant v = Typed(varBoolean);
  v.integer = value ? 1 : 0;
  return v;
}

bool VarIsNull(const Variant& value) { return value.type == varNull || value.type == varEmpty; }

bool VarIsString(const Variant& value) {
  return value.type >= varString || value.type == varOleStr;
}

bool VarIsNumeric(const Variant& value) {
  return (IsIntegerType(value.type) && value.type != varBoolean) || IsRealType(value.type);
}

std::string VarToStr(const Variant& value) {
  if (VarIsNull(value)) return "";
  // Must come before the integer test, which would print a boolean as 1 or 0. The date test
  // likewise precedes the real one.
  if (value.type == varBoolean) return value.integer != 0 ? "True" : "False";
  if (IsIntegerType(value.type)) return IntToStr(value.integer);
  if (value.type == varDate) return DateTimeToStr(value.real);
  if (IsRealType(value.type)) return FloatToStr(value.real);
  return TextOf(value);
}

double VarToFloat(const Variant& value) {
  if (VarIsNull(value)) return 0;
  if (IsIntegerType(value.type)) return static_cast<double>(value.integer);
  if (IsRealType(value.type)) return value.real;
  return StrToFloat(TextOf(value));
}

int64_t VarToInt64(const Variant& value) {
  if (VarIsNull(value)) return 0;
  if (IsIntegerType(value.type)) return value.integer;
  double real = IsRealType(value.type) ? value.real : StrToFloat(TextOf(value));
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  double rounded = std::nearbyint(real);
  // The upper bound is exclusive because it is 2^63, one more than int64_t can hold, while -2^63
  // itself fits. The negated form also rejects NaN, for which both comparisons are false.
  if (!(rounded >= -9.2233720368547758e18 && rounded < 9.2233720368547758e18)) {
    throw EConvertError("Invalid variant type conversion");
  }
  return static_cast<int64_t>(rounded);
}

bool VarToBool(const Variant& value) {
  if (VarIsNull(value)) return false;
  if (IsIntegerType(value.type)) return value.integer != 0;
  if (IsRealType(value.type)) return value.real != 0;
  // The words are tried before a number: "TRUE" and "2" give true, "0" gives false, and "abc"
  // reaches the throw.
  std::string text(Trim(TextOf(value)));
  if (SameText(text, "True", true)) return true;
  if (SameText(text, "False", true)) return false;
  double number;
  if (TryStrToFloat(text, number)) return number != 0;
  throw EConvertError("Could not convert variant of type (String) into type (Boolean)");
}

TDateTime VarToDateTime(const Variant& value) {
  if (VarIsNull(value)) return 0;
  // A whole number is taken as a count of days, with no time of day.
  if (IsIntegerType(value.type)) return static_cast<double>(value.integer);
  if (IsRealType(value.type)) return value.real;
  return StrToDateTime(TextOf(value));
}

}  // namespace plat
