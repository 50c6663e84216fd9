/*
 * Implements number fields over the raw value storage of TField. Text is trimmed by the common
 * base and handed to SetFromText, which each branch parses and passes to its own range-checking
 * setter. In the other direction, GetText formats through AsFloat or falls back to AsString.
 * Integer fields funnel their setters into SetAsLargeInt and real fields into SetAsFloat, so a
 * limit needs enforcing in one place per branch.
 */
#include "platform/data/numeric_fields.h"

#include <cmath>
#include <cstring>

#include "platform/data/database_error.h"
#include "platform/data/variant_convert.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/trim.h"

namespace plat {
namespace {

struct Range {
  int64_t low;
  int64_t high;
};

// The default covers the 32-bit types, ftInteger and ftAutoInc.
Range NativeRange(TFieldType type) {
  switch (type) {
    case TFieldType::ftSmallint:
      return {INT16_MIN, INT16_MAX};
    case TFieldType::ftWord:
      return {0, UINT16_MAX};
    case TFieldType::ftLargeint:
      return {INT64_MIN, INT64_MAX};
    default:
      return {INT32_MIN, INT32_MAX};
  }
}

}  // namespace

TNumericField::TNumericField(TComponent* owner, TFieldType type) : TField(owner, type) {
  SetAlignment(TAlignment::taRightJustify);
}

void TNumericField::SetAsString(const std::string& value) {
  std::string text(Trim(value));
  // Text of nothing but blanks clears the value and so never reaches the number parsers.
  if (text.empty()) {
    Clear();
  } else {
    SetFromText(text);
  }
}

std::string TNumericField::GetText(bool display) {
  if (IsNull()) return "";
  // An edit request uses the display picture when no edit picture is set; a display request
  // ignores the edit picture.
  const std::string& format = display || edit_format_.empty() ? display_format_ : edit_format_;
  return format.empty() ? AsString() : FormatFloat(format, AsFloat());
}

TIntegerField::TIntegerField(TComponent* owner, TFieldType type) : TNumericField(owner, type) {}

int32_t TIntegerField::DataSize() const {
  switch (DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
      return 2;
    case TFieldType::ftLargeint:
      return 8;
    default:
      return 4;
  }
}

std::string TIntegerField::AsString() { return IsNull() ? "" : IntToStr(AsLargeInt()); }

int32_t TNumericField::AsInteger() {
  int64_t value = AsLargeInt();
  // The check comes before the cast, which would otherwise change the number silently: 3000000000
  // is reported, not wrapped. Real fields come here too, already converted to whole numbers by
  // their AsLargeInt.
  if (value < INT32_MIN || value > INT32_MAX) AccessError("Integer");
  return static_cast<int32_t>(value);
}

int64_t TIntegerField::AsLargeInt() {
  // The local variable in each case has the width that DataSize gives for the type. When GetValue
  // yields nothing the result is 0, so callers that must tell NULL from zero test IsNull first.
  switch (DataType()) {
    case TFieldType::ftSmallint: {
      int16_t v = 0;
      return GetValue(v) ? v : 0;
    }
    case TFieldType::ftWord: {
      uint16_t v = 0;
      return GetValue(v) ? v : 0;
    }
    case TFieldType::ftLargeint: {
      int64_t v = 0;
      return GetValue(v) ? v : 0;
    }
    default: {
      int32_t v = 0;
      return GetValue(v) ? v : 0;
    }
  }
}

void TIntegerField::SetAsLargeInt(int64_t value) {
  Range range = NativeRange(DataType());
  // Two zeros mean that no limits are set. Setting just MaxValue to 10 leaves the lower limit at
  // 0, so the range becomes 0 to 10 and -1 is refused.
  if (min_value_ != 0 || max_value_ != 0) range = {min_value_, max_value_};
  if (value < range.low || value > range.high) {
    DatabaseErrorFmt("%d is not a valid value for field '%s'. The allowed range is %d to %d",
                     {value, DisplayName(), range.low, range.high});
  }
  switch (DataType()) {
    case TFieldType::ftSmallint:
      return SetValue(static_cast<int16_t>(value));
    case TFieldType::ftWord:
      return SetValue(static_cast<uint16_t>(value));
    case TFieldType::ftLargeint:
      return SetValue(value);
    default:
      return SetValue(static_cast<int32_t>(value));
  }
}

// Conversion goes through a variant, as in TFloatField::AsLargeInt, so both directions round by
// the same rule; the range check follows on the rounded number.
void TIntegerField::SetAsFloat(double value) { SetAsLargeInt(VarToInt64(VarFromFloat(value))); }

Variant TIntegerField::AsVariant() { return IsNull() ? VarNull() : VarFromInt(AsLargeInt()); }

// Parsing at 64 bits lets a number such as 70000 for a ftSmallint field reach the range check and
// its message.
void TIntegerField::SetFromText(const std::string& text) { SetAsLargeInt(StrToInt64(text)); }

TFloatField::TFloatField(TComponent* owner, TFieldType type) : TNumericField(owner, type) {}

std::string TFloatField::AsString() { return IsNull() ? "" : FloatToStr(AsFloat()); }

int64_t TFloatField::AsLargeInt() { return VarToInt64(VarFromFloat(AsFloat())); }

double TFloatField::AsFloat() {
  double value = 0;
  return GetValue(value) ? value : 0;
}

void TFloatField::SetAsFloat(double value) {
  // Both limits are inclusive, and two zeros again mean no limits.
  if ((min_value_ != 0 || max_value_ != 0) && (value < min_value_ || value > max_value_)) {
    DatabaseErrorFmt(
        "%s is not a valid value for field '%s'. The allowed range is %s to %s",
        {FloatToStr(value), DisplayName(), FloatToStr(min_value_), FloatToStr(max_value_)});
  }
  SetValue(value);
}

Variant TFloatField::AsVariant() { return IsNull() ? VarNull() : VarFromFloat(AsFloat()); }

void TFloatField::SetFromText(const std::string& text) { SetAsFloat(StrToFloat(text)); }

// The value is read as for any real field; the override exists so that the variant is of the
// currency kind.
Variant TCurrencyField::AsVariant() { return IsNull() ? VarNull() : VarFromCurrency(AsFloat()); }

}  // namespace plat
