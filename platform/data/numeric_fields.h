#pragma once

#include <string>

#include "platform/data/field.h"

namespace plat {

// Numbers shown by DisplayFormat and edited by EditFormat (EditFormat empty:
// DisplayFormat), both FormatFloat pictures such as "##,##0.00"; without a
// picture the plain number. Right-aligned by default. Text is read without
// outer blanks; empty text clears the value.
class TNumericField : public TField {
 public:
  TNumericField(TComponent* owner, TFieldType type);

  const std::string& DisplayFormat() const { return display_format_; }
  void SetDisplayFormat(const std::string& format) { display_format_ = format; }
  const std::string& EditFormat() const { return edit_format_; }
  void SetEditFormat(const std::string& format) { edit_format_ = format; }

  void SetAsString(const std::string& value) override;
  // AsLargeInt when it fits 32 bits.
  int32_t AsInteger() override;

 protected:
  std::string GetText(bool display) override;
  // Stores the number that the (trimmed, non-empty) text spells.
  virtual void SetFromText(const std::string& text) = 0;

 private:
  std::string display_format_;
  std::string edit_format_;
};

// Whole numbers kept in the native width of the type: ftSmallint (int16),
// ftInteger and ftAutoInc (int32), ftWord (uint16), ftLargeint (int64).
// A value outside that width, or outside MinValue..MaxValue when either is
// set, raises EDatabaseError "%d is not a valid value for field '%s'. The
// allowed range is %d to %d". Real values are rounded half to even.
class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(TComponent* owner, TFieldType type = TFieldType::ftInteger);

  int32_t DataSize() const override;
  int64_t MinValue() const { return min_value_; }
  void SetMinValue(int64_t value) { min_value_ = value; }
  int64_t MaxValue() const { return max_value_; }
  void SetMaxValue(int64_t value) { max_value_ = value; }

  std::string AsString() override;
  void SetAsInteger(int32_t value) override { SetAsLargeInt(value); }
  int64_t AsLargeInt() override;
  void SetAsLargeInt(int64_t value) override;
  double AsFloat() override { return static_cast<double>(AsLargeInt()); }
  void SetAsFloat(double value) override;
  Variant AsVariant() override;

 protected:
  void SetFromText(const std::string& text) override;

 private:
  int64_t min_value_ = 0;
  int64_t max_value_ = 0;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(TComponent* owner) : TIntegerField(owner, TFieldType::ftSmallint) {}
};

class TWordField : public TIntegerField {
 public:
  explicit TWordField(TComponent* owner) : TIntegerField(owner, TFieldType::ftWord) {}
};

// Filled by the database on insert; read-only for the program.
class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(TComponent* owner) : TIntegerField(owner, TFieldType::ftAutoInc) {
    SetReadOnly(true);
  }
};

class TLargeintField : public TIntegerField {
 public:
  explicit TLargeintField(TComponent* owner) : TIntegerField(owner, TFieldType::ftLargeint) {}
};

// Reals in a double (native form). MinValue..MaxValue, when either is set,
// bound the values accepted ("%s is not a valid value for field '%s'. The
// allowed range is %s to %s").
class TFloatField : public TNumericField {
 public:
  explicit TFloatField(TComponent* owner, TFieldType type = TFieldType::ftFloat);

  int32_t DataSize() const override { return 8; }
  double MinValue() const { return min_value_; }
  void SetMinValue(double value) { min_value_ = value; }
  double MaxValue() const { return max_value_; }
  void SetMaxValue(double value) { max_value_ = value; }

  std::string AsString() override;
  int64_t AsLargeInt() override;
  void SetAsInteger(int32_t value) override { SetAsFloat(value); }
  void SetAsLargeInt(int64_t value) override { SetAsFloat(static_cast<double>(value)); }
  double AsFloat() override;
  void SetAsFloat(double value) override;
  Variant AsVariant() override;

 protected:
  void SetFromText(const std::string& text) override;

 private:
  double min_value_ = 0;
  double max_value_ = 0;
};

// Money amounts; native form a double, as the engine's CURRENCY columns.
class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(TComponent* owner) : TFloatField(owner, TFieldType::ftCurrency) {}
  Variant AsVariant() override;
};

// Decimal columns; the engine keeps them as reals, so the native form is a
// double too.
class TBCDField : public TFloatField {
 public:
  explicit TBCDField(TComponent* owner) : TFloatField(owner, TFieldType::ftBCD) {}
};

}  // namespace plat
