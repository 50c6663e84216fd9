/*
 * Converts TDateTime values to and from the bytes a field stores, and builds the field's text,
 * number and variant access on that pair. Setters end in SetAsDateTime, which encodes and calls
 * SetData; getters go through AsDateTime, which decodes what GetData returns. The data type picks
 * the form at each step, so DataSize and both conversions have to agree on it.
 */
#include "platform/data/date_time_fields.h"

#include <cmath>
#include <cstring>

#include "platform/data/date_time_format.h"
#include "platform/data/variant_convert.h"
#include "platform/rtl/date_text.h"
#include "platform/rtl/trim.h"

namespace plat {

void DateTimeToNative(TFieldType type, TDateTime value, void* native) {
  TimeStamp stamp = DateTimeToTimeStamp(value);
  if (type == TFieldType::ftDate) {
    std::memcpy(native, &stamp.date, 4);
  } else if (type == TFieldType::ftTime) {
    std::memcpy(native, &stamp.time, 4);
  } else {
    // Widened to double first, because milliseconds counted in int32 would overflow after 24 days.
    double msecs = static_cast<double>(stamp.date) * kMSecsPerDay + stamp.time;
    std::memcpy(native, &msecs, 8);
  }
}

TDateTime NativeToDateTime(TFieldType type, const void* native) {
  if (type == TFieldType::ftDate || type == TFieldType::ftTime) {
    int32_t number;
    std::memcpy(&number, native, 4);
    return type == TFieldType::ftDate ? TimeStampToDateTime({number, 0})
                                      : static_cast<double>(number) / kMSecsPerDay;
  }
  double msecs;
  std::memcpy(&msecs, native, 8);
  // Rounding down keeps the time part from going negative: -1 ms becomes day -1 with 86399999 ms.
  double days = std::floor(msecs / kMSecsPerDay);
  return TimeStampToDateTime(
      {static_cast<int32_t>(days), static_cast<int32_t>(msecs - days * kMSecsPerDay)});
}

TDateTimeField::TDateTimeField(TComponent* owner, TFieldType type) : TField(owner, type) {}

int32_t TDateTimeField::DataSize() const {
  return DataType() == TFieldType::ftDate || DataType() == TFieldType::ftTime ? 4 : 8;
}

void TDateTimeField::SetAsString(const std::string& value) {
  if (Trim(value).empty()) return Clear();
  switch (DataType()) {
    case TFieldType::ftDate:
      return SetAsDateTime(StrToDate(value));
    case TFieldType::ftTime:
      return SetAsDateTime(StrToTime(value));
    default:
      return SetAsDateTime(StrToDateTime(value));
  }
}

TDateTime TDateTimeField::AsDateTime() {
  uint8_t native[8];
  // A null field reads as 0, so callers that must tell the two apart test IsNull first, as
  // AsVariant and GetText do.
  return GetData(native) ? NativeToDateTime(DataType(), native) : 0;
}

void TDateTimeField::SetAsDateTime(TDateTime value) {
  uint8_t native[8];
  DateTimeToNative(DataType(), value, native);
  SetData(native);
}

Variant TDateTimeField::AsVariant() { return IsNull() ? VarNull() : VarFromDateTime(AsDateTime()); }

std::string TDateTimeField::GetText(bool display) {
  if (IsNull()) return "";
  TDateTime value = AsDateTime();
  if (display && !display_format_.empty()) return FormatDateTime(display_format_, value);
  switch (DataType()) {
    case TFieldType::ftDate:
      return DateToStr(value);
    case TFieldType::ftTime:
      return TimeToStr(value);
    default:
      return DateTimeToStr(value);
  }
}

}  // namespace plat
