#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/values/data_types.h"
#include "engine/values/date_encoding.h"
#include "engine/values/value_buffer.h"
#include "engine/values/value_compare.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/stream.h"
#include "platform/rtl/variant.h"

namespace rz {

// The engine's typed, nullable value. It keeps its type once set: setting a
// value of another type converts it (ConvertValue) to the value's own type.
// The bytes are in the encoding of their BaseFieldType and either owned (an
// EngineMemoryManager block) or borrowed from another owner, in which case
// they are never written or freed by the value.
class TRZVariant {
 public:
  explicit TRZVariant(BaseFieldType type = BaseFieldType::kNone) : type_(type) {}
  ~TRZVariant() = default;
  TRZVariant(const TRZVariant&) = delete;
  TRZVariant& operator=(const TRZVariant&) = delete;
  TRZVariant(TRZVariant&& other) noexcept;
  TRZVariant& operator=(TRZVariant&& other) noexcept;

  BaseFieldType DataType() const { return type_; }
  // Bytes of the value, a text's terminator included.
  int32_t Size() const { return size_; }
  const uint8_t* Data() const { return data_; }
  bool IsOwned() const { return data_ == nullptr || data_ == owned_.get(); }

  // NULL when marked so or when there are no bytes.
  bool IsNull() const { return null_ || data_ == nullptr; }
  // Marks the value NULL; its type and bytes stay.
  void SetNull() { null_ = true; }
  // Drops the bytes and makes the value a NULL of the given type.
  void Clear(BaseFieldType type = BaseFieldType::kNone);
  // Raises 30016 "Value is Null".
  void CheckNotNull() const;
  // Converts a non-NULL value; a conversion that fails leaves a NULL of the
  // new type instead of raising.
  void SetDataType(BaseFieldType type);
  // Converts the value to the type (a NULL only changes its type).
  void ConvertTo(BaseFieldType type);

  // Takes the source's type and value: a copy of its bytes, or a reference
  // to them without copy.
  void Assign(const TRZVariant& source, bool copy);
  // Sets type and bytes; without copy the value references the caller's
  // buffer, which must outlive it.
  void SetDataBuffer(const void* buffer, int32_t size, bool copy, BaseFieldType type);
  // Copies the bytes out; false for NULL and for empty text; raises 20056
  // when buffer_size (unless -1) is below Size().
  bool GetDataBuffer(void* buffer, int32_t buffer_size) const;

  // Sets the value from bytes of the given type (text: its characters,
  // within size bytes when size >= 0; BYTES and VARBYTES: size bytes). An
  // untyped value takes the given type; an empty text gives NULL.
  void SetValue(const void* value, BaseFieldType type, int32_t size = -1);
  // The value's bytes converted to a fixed-size type, GetDataTypeSize(type,
  // 0) of them, into result. Raises 30016 for NULL.
  void GetValue(void* result, BaseFieldType type) const;

  void SetAsShortint(int8_t value) { SetFixed(value, BaseFieldType::kShortint); }
  void SetAsSmallint(int16_t value) { SetFixed(value, BaseFieldType::kSmallint); }
  void SetAsInteger(int32_t value) { SetFixed(value, BaseFieldType::kInteger); }
  void SetAsLargeint(int64_t value) { SetFixed(value, BaseFieldType::kLargeint); }
  void SetAsByte(uint8_t value) { SetFixed(value, BaseFieldType::kByte); }
  void SetAsWord(uint16_t value) { SetFixed(value, BaseFieldType::kWord); }
  void SetAsCardinal(uint32_t value) { SetFixed(value, BaseFieldType::kCardinal); }
  void SetAsSingle(float value) { SetFixed(value, BaseFieldType::kSingle); }
  void SetAsDouble(double value) { SetFixed(value, BaseFieldType::kFloat); }
  void SetAsExtended(long double value);
  void SetAsCurrency(double value) { SetFixed(value, BaseFieldType::kCurrency); }
  // 0 false, anything else true.
  void SetAsBoolean(int16_t value) { SetFixed(value, BaseFieldType::kLogical); }
  void SetAsDateDays(int32_t days) { SetFixed(days, BaseFieldType::kDate); }
  void SetAsDate(plat::TDateTime value) { SetAsDateDays(DateTimeToDateDays(value)); }
  void SetAsTimeMilliseconds(int32_t ms) { SetFixed(ms, BaseFieldType::kTime); }
  void SetAsTime(plat::TDateTime value) { SetAsTimeMilliseconds(TimeToMilliseconds(value)); }
  void SetAsTimeStamp(TRZTimeStamp stamp) { SetFixed(stamp, BaseFieldType::kDateTime); }
  void SetAsDateTime(plat::TDateTime value) { SetAsTimeStamp(DateTimeToRZTimeStamp(value)); }
  void SetAsString(std::string_view text);
  void SetAsWideString(std::u16string_view text);

  int8_t GetAsShortint() const { return GetFixed<int8_t>(BaseFieldType::kShortint); }
  int16_t GetAsSmallint() const { return GetFixed<int16_t>(BaseFieldType::kSmallint); }
  int32_t GetAsInteger() const { return GetFixed<int32_t>(BaseFieldType::kInteger); }
  int64_t GetAsLargeint() const { return GetFixed<int64_t>(BaseFieldType::kLargeint); }
  uint8_t GetAsByte() const { return GetFixed<uint8_t>(BaseFieldType::kByte); }
  uint16_t GetAsWord() const { return GetFixed<uint16_t>(BaseFieldType::kWord); }
  uint32_t GetAsCardinal() const { return GetFixed<uint32_t>(BaseFieldType::kCardinal); }
  float GetAsSingle() const { return GetFixed<float>(BaseFieldType::kSingle); }
  double GetAsDouble() const { return GetFixed<double>(BaseFieldType::kFloat); }
  long double GetAsExtended() const;
  double GetAsCurrency() const { return GetFixed<double>(BaseFieldType::kCurrency); }
  int16_t GetAsBoolean() const { return GetFixed<int16_t>(BaseFieldType::kLogical); }
  int32_t GetAsDateDays() const { return GetFixed<int32_t>(BaseFieldType::kDate); }
  plat::TDateTime GetAsDate() const { return DateDaysToDateTime(GetAsDateDays()); }
  int32_t GetAsTimeMilliseconds() const { return GetFixed<int32_t>(BaseFieldType::kTime); }
  plat::TDateTime GetAsTime() const { return MillisecondsToTime(GetAsTimeMilliseconds()); }
  TRZTimeStamp GetAsTimeStamp() const { return GetFixed<TRZTimeStamp>(BaseFieldType::kDateTime); }
  plat::TDateTime GetAsDateTime() const { return RZTimeStampToDateTime(GetAsTimeStamp()); }
  std::string GetAsString() const;
  std::u16string GetAsWideString() const;

  // Empty and null variants give NULL (the type kept); other kinds go to
  // the matching setter. Raises 30113 for a kind without one.
  void SetAsVariant(const plat::Variant& value);
  // Raises 30114 for a type without a variant form.
  plat::Variant GetAsVariant() const;

  bool IsNumeric() const { return IsNumericBaseType(type_); }
  bool IsString() const { return IsStringBaseType(type_); }
  bool IsWideString() const { return IsWideStringBaseType(type_); }
  bool IsBlob() const { return IsBlobBaseType(type_); }
  bool IsDateTime() const { return IsDateTimeBaseType(type_); }
  // Characters of a text value; -1 for NULL or a value that is not text.
  int32_t GetStringLength() const;

  // Arithmetic in place, the value being the left operand. Both meet in
  // GetOperationResultType; integers wrap at the result's width. A NULL
  // operand gives NULL, except in text concatenation, which ignores it.
  void Negate();
  void Add(const TRZVariant& right);
  void Multiply(const TRZVariant& right);
  // Failures other than the engine's own (division by zero, overflow) are
  // raised as 30128 "Division error: %s".
  void Divide(const TRZVariant& right);

  // Without raw_result NULL sorts first and two NULLs are equal. With
  // prefix only the shorter text's length of characters is compared.
  CompareCode Compare(const TRZVariant& right, bool raw_result, bool case_insensitive,
                      bool prefix) const;

  // Type byte, NULL byte (255 NULL, 0 value), then for a value its size
  // (int32) and bytes.
  void SaveToStream(plat::TStream& stream) const;
  // Refuses (10185) a size the type cannot have or the stream cannot hold.
  void LoadFromStream(plat::TStream& stream);

 private:
  enum class Operation { kAdd, kMultiply, kDivide };

  template <typename T>
  void SetFixed(T value, BaseFieldType type) {
    SetValue(&value, type);
  }
  template <typename T>
  T GetFixed(BaseFieldType type) const {
    T value;
    GetValue(&value, type);
    return value;
  }
  ValueRef Ref() const { return {data_, type_, IsNull(), size_}; }
  void TakeBuffer(ValueBuffer buffer);
  // Makes the value size bytes of its own, written by fill(target): into
  // the kept block when it is large enough, so that a value read again and
  // again allocates once; a fresh block replaces it only after the fill,
  // which may read the old bytes.
  template <typename Fill>
  void FillOwned(int32_t size, Fill fill);
  void Arithmetic(const TRZVariant& right, Operation operation);

  BaseFieldType type_;
  int32_t size_ = 0;
  // Points into owned_ or at a borrowed buffer.
  const uint8_t* data_ = nullptr;
  EngineBlock owned_;
  // The bytes of owned_, which Clear keeps when small for the next value.
  int32_t capacity_ = 0;
  bool null_ = true;
};

}  // namespace rz
