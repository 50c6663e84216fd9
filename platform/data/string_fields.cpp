/*
 * Stores text in fixed-size, zero-terminated buffers and converts other types by way of that text.
 * The number, date and boolean accessors of TStringField call the virtual AsString and
 * SetAsString. TWideStringField overrides those two to convert between UTF-16 and code page 874,
 * and so inherits the other conversions unchanged.
 */
#include "platform/data/string_fields.h"

#include <algorithm>
#include <vector>

#include "platform/data/variant_convert.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/date_text.h"
#include "platform/rtl/trim.h"
#include "platform/text/code_page_874.h"
#include "platform/text/text_cut.h"

namespace plat {

TStringField::TStringField(TComponent* owner, TFieldType type) : TField(owner, type) {
  SetSize(20);
}

std::string TStringField::AsString() {
  std::vector<char> buffer(DataSize(), '\0');
  if (!GetData(buffer.data())) return "";
  // The search stops before the last byte, so the result has at most Size bytes even if no
  // terminator is found. A zero inside the text ends it early.
  return std::string(buffer.begin(), std::find(buffer.begin(), buffer.end() - 1, '\0'));
}

void TStringField::SetAsString(const std::string& value) {
  std::vector<char> buffer(DataSize(), '\0');
  // The buffer has one byte more than the cut limit and starts zeroed, which leaves the terminator
  // in place.
  std::copy_n(value.begin(), TextCutLength(value, static_cast<size_t>(Size())), buffer.begin());
  SetData(buffer.data());
}

int32_t TStringField::AsInteger() {
  std::string text = AsString();
  // NULL and blank text read as 0 and skip the parser; the other numeric and date getters follow
  // the same rule.
  return Trim(text).empty() ? 0 : StrToInt(text);
}

int64_t TStringField::AsLargeInt() {
  std::string text = AsString();
  return Trim(text).empty() ? 0 : StrToInt64(text);
}

double TStringField::AsFloat() {
  std::string text = AsString();
  return Trim(text).empty() ? 0 : StrToFloat(text);
}

void TStringField::SetAsFloat(double value) { SetAsString(FloatToStr(value)); }

TDateTime TStringField::AsDateTime() {
  std::string text = AsString();
  return Trim(text).empty() ? 0 : StrToDateTime(text);
}

void TStringField::SetAsDateTime(TDateTime value) { SetAsString(DateTimeToStr(value)); }

bool TStringField::AsBoolean() {
  std::string text = AsString();
  // Just the first character counts and blanks are not skipped, so " True" reads as false.
  return !text.empty() && std::string_view("TtYy").find(text[0]) != std::string_view::npos;
}

// NULL needs its own test because AsString returns "" for NULL and for empty text alike.
Variant TStringField::AsVariant() { return IsNull() ? VarNull() : VarFromString(AsString()); }

TWideStringField::TWideStringField(TComponent* owner)
    : TStringField(owner, TFieldType::ftWideString) {}

std::u16string TWideStringField::AsWideString() {
  // Size counts char16_t units here, so the buffer's byte length equals this class's DataSize: 42
  // bytes for a Size of 20.
  std::vector<char16_t> buffer(Size() + 1, u'\0');
  if (!GetData(buffer.data())) return u"";
  return std::u16string(buffer.begin(), std::find(buffer.begin(), buffer.end() - 1, u'\0'));
}

void TWideStringField::SetAsWideString(const std::u16string& value) {
  std::vector<char16_t> buffer(Size() + 1, u'\0');
  std::copy_n(value.begin(), TextCutLength(value, static_cast<size_t>(Size())), buffer.begin());
  SetData(buffer.data());
}

std::string TWideStringField::AsString() { return Utf16ToCp874(AsWideString()); }

void TWideStringField::SetAsString(const std::string& value) {
  SetAsWideString(Cp874ToUtf16(value));
}

// Reads the UTF-16 text directly, so the variant's value does not pass through code page 874.
Variant TWideStringField::AsVariant() { return IsNull() ? VarNull() : VarFromWide(AsWideString()); }

}  // namespace plat
