#pragma once

#include <string>

#include "platform/data/field.h"

namespace plat {

// Text of at most Size bytes (code page 874); native form: Size + 1 bytes,
// zero-terminated. A longer text is cut to Size. Numbers, dates and
// booleans convert from and to the text.
class TStringField : public TField {
 public:
  explicit TStringField(TComponent* owner, TFieldType type = TFieldType::ftString);

  int32_t DataSize() const override { return Size() + 1; }

  std::string AsString() override;
  void SetAsString(const std::string& value) override;
  int32_t AsInteger() override;
  void SetAsInteger(int32_t value) override { SetAsString(std::to_string(value)); }
  int64_t AsLargeInt() override;
  void SetAsLargeInt(int64_t value) override { SetAsString(std::to_string(value)); }
  double AsFloat() override;
  void SetAsFloat(double value) override;
  TDateTime AsDateTime() override;
  void SetAsDateTime(TDateTime value) override;
  // True when the text begins with T or Y (any case).
  bool AsBoolean() override;
  void SetAsBoolean(bool value) override { SetAsString(value ? "True" : "False"); }
  Variant AsVariant() override;
};

// UTF-16 text of at most Size characters; native form: Size + 1 char16_t,
// zero-terminated. AsString converts to and from code page 874.
class TWideStringField : public TStringField {
 public:
  explicit TWideStringField(TComponent* owner);

  int32_t DataSize() const override { return (Size() + 1) * 2; }

  std::u16string AsWideString();
  void SetAsWideString(const std::u16string& value);
  std::string AsString() override;
  void SetAsString(const std::string& value) override;
  Variant AsVariant() override;
};

}  // namespace plat
