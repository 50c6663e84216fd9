/*
 * Stores one typed value as raw bytes and converts, computes, compares and streams it. Typed
 * setters end in SetValue, which brings the input to the value's own type before storing it;
 * fixed-size getters end in GetValue, which converts on the way out and leaves the value alone.
 * Bytes arrive as a copy through FillOwned, as a finished block through TakeBuffer, or as a
 * borrowed pointer from Assign and SetDataBuffer, and type_, size_, data_ and null_ must stay in
 * step on these paths. Arithmetic uses the same getters and setters after turning the left operand
 * into the result type.
 */
#include "engine/values/rz_variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/base/rz_exception.h"
#include "engine/base/rz_stream.h"
#include "engine/values/value_bytes.h"
#include "engine/values/value_cast.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exception.h"

namespace rz {
namespace {

using B = BaseFieldType;

// Written for a NULL by SaveToStream. LoadFromStream does not compare with it: a marker other than
// 0 reads as NULL.
constexpr uint8_t kNullMarker = 255;
// Blocks up to this size stay with a cleared value; larger ones (BLOB
// contents) are given back at once.
constexpr int32_t kKeptBlockSize = 512;

// The bytes a value of the type must have; -1 when any positive count will do
// (text, bytes, and BLOB values, which hold the BLOB's own bytes).
int32_t FixedSize(B type) {
  if (IsStringBaseType(type) || IsBlobBaseType(type) || type == B::kBytes || type == B::kVarBytes) {
    return -1;
  }
  return GetDataTypeSize(type, 0);
}

// Keeps the low 32 bits, so a day count of 2147483648 comes back as -2147483648.
int32_t WrapToInt32(int64_t value) { return static_cast<int32_t>(value); }

// Works on unsigned numbers because signed overflow is undefined in C++. The low bits of a sum or
// product are the same either way, so a narrower result type can cut the 64-bit result down
// afterwards.
int64_t Combine(int64_t left, int64_t right, bool multiply) {
  uint64_t l = static_cast<uint64_t>(left), r = static_cast<uint64_t>(right);
  return static_cast<int64_t>(multiply ? l * r : l + r);
}

// Truncating division that wraps instead of trapping.
int64_t Quotient(int64_t left, int64_t right) {
  if (right == 0) throw plat::Exception("Division by zero");
  // The lowest int64 divided by -1 does not fit and can trap in the processor. Subtracting from 0
  // in unsigned arithmetic gives that lowest value again.
  if (right == -1) return static_cast<int64_t>(0 - static_cast<uint64_t>(left));
  return left / right;
}

// Divide is tested first, then multiply; with both flags false the operands are added.
int64_t IntegerOp(int64_t left, int64_t right, bool multiply, bool divide) {
  return divide ? Quotient(left, right) : Combine(left, right, multiply);
}

// Calculates in the precision of T, so overflow is judged at the result's own width: 3e38 + 3e38
// raises as float but not as double. A NaN operand passes through, except when dividing by zero.
template <typename T>
T FloatOp(T left, T right, bool multiply, bool divide) {
  if (divide && right == 0) {
    throw plat::Exception(left == 0 || std::isnan(left) ? "Invalid floating point operation"
                                                        : "Floating point division by zero");
  }
  T result = divide ? left / right : multiply ? left * right : left + right;
  // Only finite operands can overflow. An operand that is already infinite may carry its infinity
  // into the result without an error.
  if (std::isinf(result) && std::isfinite(left) && std::isfinite(right)) {
    throw plat::Exception("Floating point overflow");
  }
  return result;
}

// The caller allows text for addition only, where it means concatenation; multiplying or dividing
// with a text result is refused.
bool IsArithmeticResultType(B type, bool text_allowed) {
  return (text_allowed && IsStringBaseType(type)) || IsNumericBaseType(type) ||
         IsDateTimeBaseType(type) || type == B::kLogical;
}

}  // namespace

// Moving the block does not change its address, so the copied data_ stays right for owned and
// borrowed bytes alike. The source keeps its type but ends as a NULL without bytes, and its
// capacity_ drops to 0 because it has no block any more.
TRZVariant::TRZVariant(TRZVariant&& other) noexcept
    : type_(other.type_),
      size_(other.size_),
      data_(other.data_),
      owned_(std::move(other.owned_)),
      capacity_(other.capacity_),
      null_(other.null_) {
  other.data_ = nullptr;
  other.size_ = 0;
  other.capacity_ = 0;
  other.null_ = true;
}

TRZVariant& TRZVariant::operator=(TRZVariant&& other) noexcept {
  // On a self-move the resets below would wipe the value that was just kept.
  if (this != &other) {
    type_ = other.type_;
    size_ = other.size_;
    data_ = other.data_;
    owned_ = std::move(other.owned_);
    capacity_ = other.capacity_;
    null_ = other.null_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
    other.null_ = true;
  }
  return *this;
}

// A small block stays in owned_ while data_ becomes null, so having a block does not mean having a
// value. A block of 40 bytes waits for the next FillOwned; one of 600 is freed here.
void TRZVariant::Clear(BaseFieldType type) {
  if (capacity_ > kKeptBlockSize) {
    owned_.reset();
    capacity_ = 0;
  }
  data_ = nullptr;
  size_ = 0;
  type_ = type;
  null_ = true;
}

void TRZVariant::CheckNotNull() const {
  if (IsNull()) throw ERZException(30016, "Value is Null");
}

// Takes over a finished block and frees the one held before, so whatever produced the buffer must
// be done reading the old bytes. A buffer without a block gives NULL. The type is left alone:
// callers set it before or after.
void TRZVariant::TakeBuffer(ValueBuffer buffer) {
  owned_ = std::move(buffer.data);
  capacity_ = owned_ ? buffer.size : 0;
  data_ = owned_.get();
  size_ = buffer.size;
  null_ = data_ == nullptr;
}

template <typename Fill>
void TRZVariant::FillOwned(int32_t size, Fill fill) {
  EngineBlock fresh;
  uint8_t* target = owned_.get();
  if (!owned_ || capacity_ < size) {
    fresh = NewEngineBlock(size);
    target = fresh.get();
  }
  // No field has changed up to here, so a failed allocation leaves the old value whole. When the
  // kept block is reused, source and target may overlap, which is why callers that may pass the
  // value's own bytes use memmove.
  fill(target);
  if (fresh) {
    owned_ = std::move(fresh);
    capacity_ = size;
  }
  // Needed for a reused block too: data_ may be null after Clear or still point at a borrowed
  // buffer.
  data_ = owned_.get();
  size_ = size;
  null_ = false;
}

void TRZVariant::SetDataType(BaseFieldType type) {
  if (IsNull()) {
    // Bytes that SetNull left behind are in the old type's encoding, so they are dropped along
    // with that type.
    if (data_) {
      Clear(type);
    } else {
      type_ = type;
    }
    return;
  }
  try {
    ConvertTo(type);
  } catch (...) {
    Clear(type);
  }
}

// Unlike SetDataType, lets a conversion error through. ConvertValue finishes before any field
// changes, so the value then still has its old type and bytes. A borrowed value owns its bytes
// after a real conversion, but stays borrowed when the type already matches.
void TRZVariant::ConvertTo(BaseFieldType type) {
  if (type == type_) return;
  if (IsNull()) {
    Clear(type);
    return;
  }
  TakeBuffer(ConvertValue(data_, size_, type_, type));
  type_ = type;
}

void TRZVariant::Assign(const TRZVariant& source, bool copy) {
  // Clear below would otherwise drop the very bytes that are to be assigned.
  if (&source == this) return;
  Clear(source.type_);
  if (source.IsNull()) return;
  if (copy) {
    if (source.size_ > 0) {
      FillOwned(source.size_,
                [&](uint8_t* target) { std::memmove(target, source.data_, source.size_); });
    }
  } else {
    // Only the pointer is taken, so the source's bytes must stay in place for as long as this
    // value refers to them.
    data_ = source.data_;
    size_ = source.size_;
    null_ = false;
  }
}

void TRZVariant::SetDataBuffer(const void* buffer, int32_t size, bool copy, BaseFieldType type) {
  if (!copy) {
    Clear(type);
    data_ = static_cast<const uint8_t*>(buffer);
  } else if (size > 0) {
    // Nothing is cleared before the fill, so the buffer may lie inside this value's own block.
    FillOwned(size, [&](uint8_t* target) { std::memmove(target, buffer, size); });
  } else {
    Clear(type);
  }
  type_ = type;
  size_ = size;
  // Covers all three branches: a copy of zero bytes has left data_ null and gives NULL, while a
  // referenced buffer is NULL only if its pointer is null, whatever its size.
  null_ = data_ == nullptr;
}

bool TRZVariant::GetDataBuffer(void* buffer, int32_t buffer_size) const {
  if (IsNull()) return false;
  if (buffer_size != -1 && buffer_size < size_) throw ERZException(20056, "Buffer size exceeded");
  if (IsStringBaseType(type_) && size_ <= 1) return false;
  std::memcpy(buffer, data_, size_);
  return true;
}

void TRZVariant::SetValue(const void* value, BaseFieldType type, int32_t size) {
  const int32_t fixed = FixedSize(type);
  // A value of its own type is written over its own bytes.
  if (type == type_ && fixed > 0 && owned_ && data_ == owned_.get() && size_ == fixed) {
    std::memcpy(owned_.get(), value, fixed);
    null_ = false;
    return;
  }
  // Only an untyped value adopts the incoming type. A kInteger value given the text "12" converts
  // it and remains kInteger.
  B own_type = type_ == B::kNone ? type : type_;
  if (type != own_type) {
    ValueBuffer buffer;
    // Empty text is not converted: the buffer stays empty and TakeBuffer turns it into NULL, so
    // clearing a number with "" raises no conversion error.
    if (!IsStringBaseType(type) || TextLength(value, IsWideStringBaseType(type), size) > 0) {
      buffer = ConvertValue(value, size, type, own_type);
    }
    // Comes after the conversion, because the input may point into this value's bytes and a failed
    // conversion must leave them as they were.
    Clear(own_type);
    TakeBuffer(std::move(buffer));
    return;
  }
  const TypedValueExtent extent = TypedValueExtentOf(type, value, size);
  // Empty text is NULL.
  if (extent.total == 0 || (IsStringBaseType(type) && extent.payload == 0)) {
    Clear(own_type);
    return;
  }
  // The old bytes are not cleared first, since the input may lie among them; FillOwned replaces
  // them once the copy is made.
  type_ = own_type;
  FillOwned(extent.total, [&](uint8_t* target) { CopyTypedValueInto(target, value, extent); });
}

void TRZVariant::GetValue(void* result, BaseFieldType type) const {
  CheckNotNull();
  const int32_t fixed = FixedSize(type);
  // The caller's result has room for a fixed-size type only. Text is read through GetAsString or
  // GetAsWideString, which size their own result.
  if (fixed < 0) {
    throw ERZException::CreateFmt(30052, "Cannot cast from '%s' to '%s'", BaseFieldTypeName(type_),
                                  BaseFieldTypeName(type));
  }
  if (type == type_) {
    // Bytes that do not fill the type are not read past their end.
    if (size_ != fixed) {
      throw ERZException::CreateFmt(30051, "Cannot cast from '%s' to '%s'",
                                    BaseFieldTypeName(type_), BaseFieldTypeName(type));
    }
    std::memcpy(result, data_, fixed);
    return;
  }
  ValueBuffer converted = ConvertValue(data_, size_, type_, type);
  std::memcpy(result, converted.data.get(), fixed);
}

// The layout of long double differs between platforms, so the number passes through an encoding of
// kExtendedSize bytes instead of SetFixed, which would store its memory as it is. GetAsExtended
// goes the same way back.
void TRZVariant::SetAsExtended(long double value) {
  uint8_t bytes[kExtendedSize];
  StoreExtended(value, bytes);
  SetValue(bytes, B::kExtended);
}

long double TRZVariant::GetAsExtended() const {
  uint8_t bytes[kExtendedSize];
  GetValue(bytes, B::kExtended);
  return LoadExtended(bytes);
}

// The length is passed along because a string_view need not end in a terminator. An empty view
// makes the value NULL.
void TRZVariant::SetAsString(std::string_view text) {
  SetValue(text.data(), B::kString, static_cast<int32_t>(text.size()));
}

void TRZVariant::SetAsWideString(std::u16string_view text) {
  // SetValue counts bytes, not characters: five UTF-16 units are passed as 10.
  SetValue(text.data(), B::kWideString, static_cast<int32_t>(text.size() * 2));
}

std::string TRZVariant::GetAsString() const {
  CheckNotNull();
  if (type_ == B::kChar || type_ == B::kString) {
    return std::string(reinterpret_cast<const char*>(data_), TextLength(data_, false, size_));
  }
  ValueBuffer converted = ConvertValue(data_, size_, type_, B::kString);
  // The last byte is the terminator: the number 42 converts to three bytes and gives a text of
  // two.
  return std::string(reinterpret_cast<const char*>(converted.data.get()), converted.size - 1);
}

std::u16string TRZVariant::GetAsWideString() const {
  CheckNotNull();
  const uint8_t* bytes = data_;
  int32_t length;
  // Declared outside the branch because bytes may point into it until the copy below is done.
  ValueBuffer converted;
  if (IsWideStringBaseType(type_)) {
    length = TextLength(data_, true, size_);
  } else {
    converted = ConvertValue(data_, size_, type_, B::kWideString);
    bytes = converted.data.get();
    // Sizes are in bytes and include a two-byte terminator, so "42" takes 6 bytes: 6 / 2 - 1 = 2
    // characters.
    length = converted.size / 2 - 1;
  }
  std::u16string text(length, u'\0');
  std::memcpy(text.data(), bytes, length * 2);
  return text;
}

// Each kind goes through its typed setter, so the value keeps the type it already has and the
// number or text is converted to it. Only an untyped value takes on the variant's kind.
void TRZVariant::SetAsVariant(const plat::Variant& value) {
  switch (value.type) {
    case plat::varEmpty:
    case plat::varNull:
      // The type is passed explicitly, as Clear without an argument would make the value untyped.
      Clear(type_);
      break;
    case plat::varSmallint:
      SetAsSmallint(static_cast<int16_t>(value.integer));
      break;
    case plat::varInteger:
      SetAsInteger(static_cast<int32_t>(value.integer));
      break;
    case plat::varSingle:
      SetAsSingle(static_cast<float>(value.real));
      break;
    case plat::varDouble:
      SetAsDouble(value.real);
      break;
    case plat::varCurrency:
      SetAsCurrency(value.real);
      break;
    case plat::varDate:
      SetAsDateTime(value.real);
      break;
    case plat::varOleStr:
      SetAsWideString(value.wide);
      break;
    case plat::varBoolean:
      SetAsBoolean(value.integer != 0 ? 1 : 0);
      break;
    case plat::varShortInt:
      SetAsShortint(static_cast<int8_t>(value.integer));
      break;
    case plat::varByte:
      SetAsByte(static_cast<uint8_t>(value.integer));
      break;
    case plat::varWord:
      SetAsWord(static_cast<uint16_t>(value.integer));
      break;
    case plat::varLongWord:
      SetAsCardinal(static_cast<uint32_t>(value.integer));
      break;
    case plat::varInt64:
      SetAsLargeint(value.integer);
      break;
    default:
      if (value.type >= plat::varString && value.type <= plat::varString + 31) {
        SetAsString(value.text);
        break;
      }
      throw ERZException::CreateFmt(30113, "Unsupported Variant Type %s",
                                    plat::IntToStr(value.type));
  }
}

plat::Variant TRZVariant::GetAsVariant() const {
  plat::Variant out;
  if (IsNull()) {
    out.type = plat::varNull;
    return out;
  }
  switch (type_) {
    case B::kChar:
    case B::kString:
      out.type = plat::varString;
      out.text = GetAsString();
      break;
    case B::kWideChar:
    case B::kWideString:
      out.type = plat::varOleStr;
      out.wide = GetAsWideString();
      break;
    case B::kShortint:
      out.type = plat::varShortInt;
      out.integer = GetAsShortint();
      break;
    case B::kSmallint:
      out.type = plat::varSmallint;
      out.integer = GetAsSmallint();
      break;
    case B::kInteger:
      out.type = plat::varInteger;
      out.integer = GetAsInteger();
      break;
    case B::kLargeint:
      out.type = plat::varInt64;
      out.integer = GetAsLargeint();
      break;
    case B::kByte:
      out.type = plat::varByte;
      out.integer = GetAsByte();
      break;
    case B::kWord:
      out.type = plat::varWord;
      out.integer = GetAsWord();
      break;
    case B::kCardinal:
      out.type = plat::varLongWord;
      out.integer = GetAsCardinal();
      break;
    case B::kSingle:
    case B::kFloat:
    case B::kExtended:
    case B::kCurrency:
      out.type = plat::varDouble;
      out.real = GetAsDouble();
      break;
    // Dates and times alone leave as plain doubles and only kDateTime as varDate. Passed back
    // through SetAsVariant, they therefore arrive as numbers, not as dates.
    case B::kDate:
      out.type = plat::varDouble;
      out.real = GetAsDate();
      break;
    case B::kTime:
      out.type = plat::varDouble;
      out.real = GetAsTime();
      break;
    case B::kDateTime:
      out.type = plat::varDate;
      out.real = GetAsDateTime();
      break;
    case B::kBlob:
      // The bytes but the last, as the BLOB's text form.
      out.type = plat::varString;
      out.text.assign(reinterpret_cast<const char*>(data_), size_ > 0 ? size_ - 1 : 0);
      break;
    case B::kLogical:
      out.type = plat::varBoolean;
      // Any nonzero logical, such as the -1 that Negate stores for true, leaves as 1.
      out.integer = GetAsBoolean() != 0;
      break;
    default:
      throw ERZException::CreateFmt(30114, "Unsupported Variant Type %s", BaseFieldTypeName(type_));
  }
  return out;
}

// Works from size_ without scanning the text: "ab" is 3 bytes narrow or 6 bytes wide, and both
// give 2.
int32_t TRZVariant::GetStringLength() const {
  if (!IsStringBaseType(type_) || IsNull()) return -1;
  return IsWideStringBaseType(type_) ? size_ / 2 - 1 : size_ - 1;
}

void TRZVariant::Negate() {
  // Comes before the type check, so negating a NULL text raises nothing.
  if (IsNull()) return;
  switch (type_) {
    case B::kShortint:
    case B::kSmallint:
    case B::kInteger:
    case B::kLargeint:
    case B::kDate: {
      // The most negative value of the width has no positive counterpart.
      const int bits = 8 * GetDataTypeSize(type_, 0);
      const int64_t value = GetAsLargeint();
      // Shifting the lowest int64 right keeps its sign and yields the lowest value of the narrower
      // type: for 8 bits, a shift by 56 gives -128.
      if (value == std::numeric_limits<int64_t>::min() >> (64 - bits)) throw plat::EIntOverflow();
      SetAsLargeint(-value);
      break;
    }
    case B::kByte:
    case B::kWord:
      // Negated as a signed number and stored back modulo the width.
      SetAsLargeint(-GetAsLargeint());
      break;
    case B::kCardinal:
      // Zero is the only unsigned number whose negative is still in range, and it needs no change.
      if (GetAsCardinal() != 0) throw plat::EIntOverflow();
      break;
    case B::kSingle:
    case B::kFloat:
    case B::kExtended:
    case B::kCurrency:
      // Exact at every precision: only the sign changes.
      SetAsExtended(-GetAsExtended());
      break;
    case B::kLogical:
      SetAsBoolean(GetAsBoolean() != 0 ? 0 : -1);
      break;
    // kTime and kDateTime end here as well, although kDate can be negated.
    default:
      throw ERZException::CreateFmt(30123, "Cannot invert value with not numeric type '%s'",
                                    BaseFieldTypeName(type_));
  }
}

void TRZVariant::Add(const TRZVariant& right) { Arithmetic(right, Operation::kAdd); }

void TRZVariant::Multiply(const TRZVariant& right) { Arithmetic(right, Operation::kMultiply); }

void TRZVariant::Divide(const TRZVariant& right) {
  try {
    Arithmetic(right, Operation::kDivide);
  } catch (const ERZException&) {
    throw;
  } catch (const std::exception& e) {
    throw ERZException::CreateFmt(30128, "Division error: %s", e.what());
  }
}

void TRZVariant::Arithmetic(const TRZVariant& right, Operation operation) {
  const bool add = operation == Operation::kAdd;
  const bool multiply = operation == Operation::kMultiply;
  const bool divide = operation == Operation::kDivide;
  // Settled before anything is converted, since ConvertTo changes type_, one of its two inputs.
  const B result = GetOperationResultType(type_, right.type_, false);
  if (IsNull() || right.IsNull()) {
    // Concatenation leaves out a NULL operand, also one of a type that meets
    // no text (an untyped NULL); everything else is NULL.
    const bool concatenation = add && (IsStringBaseType(result) || IsStringBaseType(type_) ||
                                       IsStringBaseType(right.type_));
    if (!concatenation) {
      // The NULL keeps the left operand's type; it does not take the result type.
      if (!IsNull()) Clear(type_);
      return;
    }
    if (IsNull() && right.IsNull()) return;
    // NULL + 'ab' takes over a copy of 'ab' and its type, while 'ab' + NULL keeps what it has. The
    // conversion below then brings either one to the result type.
    if (IsNull()) Assign(right, true);
    if (IsStringBaseType(result)) ConvertTo(result);
    return;
  }
  if (!IsArithmeticResultType(result, add)) {
    const int32_t code = add ? 30124 : multiply ? 30126 : 30127;
    throw ERZException::CreateFmt(code, "Not numeric argument in numeric operator '%s'",
                                  add        ? "+"
                                  : multiply ? "*"
                                             : "/");
  }
  // Happens before the calculation, so when that raises, for instance on division by zero, the
  // value keeps its number but is already in the result type.
  ConvertTo(result);
  switch (result) {
    case B::kChar:
    case B::kString:
      SetAsString(GetAsString() + right.GetAsString());
      break;
    case B::kWideChar:
    case B::kWideString:
      SetAsWideString(GetAsWideString() + right.GetAsWideString());
      break;
    case B::kSingle:
      SetAsSingle(FloatOp(GetAsSingle(), right.GetAsSingle(), multiply, divide));
      break;
    case B::kFloat:
      SetAsDouble(FloatOp(GetAsDouble(), right.GetAsDouble(), multiply, divide));
      break;
    case B::kCurrency:
      SetAsCurrency(FloatOp(GetAsCurrency(), right.GetAsCurrency(), multiply, divide));
      break;
    case B::kExtended:
      SetAsExtended(FloatOp(GetAsExtended(), right.GetAsExtended(), multiply, divide));
      break;
    case B::kDate:
      SetAsDateDays(
          WrapToInt32(IntegerOp(GetAsDateDays(), right.GetAsDateDays(), multiply, divide)));
      break;
    case B::kTime:
      // A sum is not reduced to one day: 18:00 + 12:00 is stored as 108,000,000 ms, since a time
      // alone has no day to carry into.
      SetAsTimeMilliseconds(WrapToInt32(
          IntegerOp(GetAsTimeMilliseconds(), right.GetAsTimeMilliseconds(), multiply, divide)));
      break;
    case B::kDateTime: {
      TRZTimeStamp l = GetAsTimeStamp(), r = right.GetAsTimeStamp();
      const bool adding = !multiply && !divide;
      int64_t days;
      if (adding && (l.date == kNoDateDay || r.date == kNoDateDay)) {
        // A time alone has no day to add: a date plus a time is that date
        // at that time, not the sum of a day number and the no-date mark.
        days = l.date == kNoDateDay ? r.date : l.date;
      } else {
        days = IntegerOp(l.date, r.date, multiply, divide);
      }
      int64_t ms = IntegerOp(l.time, r.time, multiply, divide);
      // Carries whole days out of the time: 18:00 on a date plus 12:00 gives 108,000,000 ms, which
      // becomes the next day at 21,600,000 ms, or 06:00. Two times without a date skip this, as
      // adding to the no-date mark would turn it into a day number.
      if (ms >= kMillisecondsPerDay && days != kNoDateDay) {
        days += ms / kMillisecondsPerDay;
        ms %= kMillisecondsPerDay;
      }
      SetAsTimeStamp({WrapToInt32(days), WrapToInt32(ms)});
      break;
    }
    case B::kLogical:
      SetAsBoolean(GetAsBoolean() != 0 || right.GetAsBoolean() != 0 ? -1 : 0);
      break;
    default:
      // The integer types: computed in 64 bits, stored modulo the width.
      SetAsLargeint(IntegerOp(GetAsLargeint(), right.GetAsLargeint(), multiply, divide));
      break;
  }
}

CompareCode TRZVariant::Compare(const TRZVariant& right, bool raw_result, bool case_insensitive,
                                bool prefix) const {
  // -1 means no limit. It stays so when either side is NULL or not text, and prefix then has no
  // effect. With 'abc' and 'ab' the limit is 2, so they compare as equal.
  int32_t prefix_length = -1;
  if (prefix) {
    int32_t l = GetStringLength(), r = right.GetStringLength();
    if (l >= 0 && r >= 0) prefix_length = std::min(l, r);
  }
  CompareCode code = CompareValueBuffers(Ref(), right.Ref(), prefix_length, case_insensitive);
  // The raw code lets a caller tell a NULL operand from an ordinary order; the mapping below gives
  // that up to provide a total order for sorting.
  if (raw_result) return code;
  switch (code) {
    case CompareCode::kLeftNull:
      return CompareCode::kLess;
    case CompareCode::kRightNull:
      return CompareCode::kGreater;
    case CompareCode::kBothNull:
      return CompareCode::kEqual;
    default:
      return code;
  }
}

// Each write has its own error code, 10179 to 10182, which shows how far a failed save got. The
// size goes out in the machine's own byte order, and LoadFromStream reads it back the same way.
void TRZVariant::SaveToStream(plat::TStream& stream) const {
  const uint8_t type = static_cast<uint8_t>(type_);
  const uint8_t null_marker = IsNull() ? kNullMarker : 0;
  WriteStreamChecked(&type, 1, stream, 10179);
  WriteStreamChecked(&null_marker, 1, stream, 10180);
  if (IsNull()) return;
  WriteStreamChecked(&size_, 4, stream, 10181);
  WriteStreamChecked(data_, size_, stream, 10182);
}

void TRZVariant::LoadFromStream(plat::TStream& stream) {
  // The old value is gone before the first read, so a load that fails at any step leaves a NULL.
  Clear();
  uint8_t type = 0, null_marker = 0;
  ReadStreamChecked(&type, 1, stream, 10183);
  ReadStreamChecked(&null_marker, 1, stream, 10184);
  type_ = static_cast<B>(type);
  if (null_marker != 0) return;
  int32_t size = 0;
  ReadStreamChecked(&size, 4, stream, 10185);
  const int64_t position = stream.Position();
  const int64_t stream_size = stream.GetSize();
  // The size comes from the stream: it is checked against what the type
  // and the stream allow before anything is allocated for it.
  int32_t fixed = -2;
  // A type without a known size makes FixedSize raise. The -2 then stays and equals no positive
  // size, so such a type is refused below with 10185 like a wrong size.
  try {
    fixed = FixedSize(type_);
  } catch (const ERZException&) {
  }
  // Subtracting in 64 bits avoids the overflow that adding size to a position could bring. A
  // kInteger with size 5 is refused even if the stream holds enough bytes.
  if (size <= 0 || size > stream_size - position || (fixed != -1 && size != fixed)) {
    throw ERZException::CreateFmt(10185, kStreamReadFailedText, position, stream_size,
                                  int64_t{size}, int64_t{0});
  }
  ValueBuffer buffer{NewEngineBlock(size), size};
  // Reads into a separate block, which the value takes over only once it is completely filled.
  ReadStreamChecked(buffer.data.get(), size, stream, 10186);
  TakeBuffer(std::move(buffer));
}

}  // namespace rz
