#pragma once

#include <string>

#include "platform/data/field.h"

namespace plat {

// Dates and times as TDateTime. Native forms: ftDate int32 days since
// 01/01/0001 (day 1); ftTime int32 milliseconds since midnight; ftDateTime
// and ftTimeStamp a double of milliseconds since 01/01/0001. Shown by
// DisplayFormat (a FormatDateTime picture) or, without one, as dd/mm/yyyy,
// hh:nn:ss or both; edited in that plain form. Empty text clears.
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* owner, TFieldType type = TFieldType::ftDateTime);

  int32_t DataSize() const override;
  const std::string& DisplayFormat() const { return display_format_; }
  void SetDisplayFormat(const std::string& format) { display_format_ = format; }

  std::string AsString() override { return GetText(false); }
  void SetAsString(const std::string& value) override;
  TDateTime AsDateTime() override;
  void SetAsDateTime(TDateTime value) override;
  double AsFloat() override { return AsDateTime(); }
  void SetAsFloat(double value) override { SetAsDateTime(value); }
  Variant AsVariant() override;

 protected:
  std::string GetText(bool display) override;

 private:
  std::string display_format_;
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent* owner) : TDateTimeField(owner, TFieldType::ftDate) {}
};

class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent* owner) : TDateTimeField(owner, TFieldType::ftTime) {}
};

// The native form of `value` for a date, time or date-time field type
// (DataSize bytes into `native`), and back.
void DateTimeToNative(TFieldType type, TDateTime value, void* native);
TDateTime NativeToDateTime(TFieldType type, const void* native);

}  // namespace plat
