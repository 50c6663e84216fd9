/*
 * Orders two typed values, which may be null or of different types. CompareValueBuffers settles
 * nulls first, then finds a type both sides meet in, converts whichever side is not in it yet, and
 * leaves the rest to CompareSameType, which picks the ordering for that type. CompareValues
 * reduces the resulting code to -1, 0 or 1 for callers that need a plain order.
 */
#include "engine/values/value_compare.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine/base/rz_exception.h"
#include "engine/values/date_encoding.h"
#include "engine/values/value_buffer.h"
#include "engine/values/value_bytes.h"
#include "engine/values/value_cast.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

using B = BaseFieldType;

// Two values that are unordered would come out equal here, so floats go through OrderFloats, which
// handles NaN first.
template <typename T>
CompareCode Order(T left, T right) {
  return left < right   ? CompareCode::kLess
         : right < left ? CompareCode::kGreater
                        : CompareCode::kEqual;
}

// Gives floats a total order: NaN equals NaN and is greater than everything else, infinity
// included. Widening to long double keeps the value of a float or double.
CompareCode OrderFloats(long double left, long double right) {
  bool left_nan = std::isnan(left), right_nan = std::isnan(right);
  if (left_nan || right_nan) {
    return left_nan == right_nan ? CompareCode::kEqual
           : left_nan            ? CompareCode::kGreater
                                 : CompareCode::kLess;
  }
  return Order(left, right);
}

CompareCode FromThreeWay(int result) {
  return result < 0 ? CompareCode::kLess : result > 0 ? CompareCode::kGreater : CompareCode::kEqual;
}

// A negative prefix_length means the whole text, and one longer than the text has no effect.
int32_t PrefixLength(const void* text, bool wide, int32_t size, int32_t prefix_length) {
  int32_t length = TextLength(text, wide, size);
  return prefix_length >= 0 && prefix_length < length ? prefix_length : length;
}

// Both sides must already be stored as type and have data. A memo has no case here; the caller
// turns it into text first.
CompareCode CompareSameType(const ValueRef& l, const ValueRef& r, B type, int32_t prefix_length,
                            bool case_insensitive) {
  switch (type) {
    case B::kChar:
    case B::kString: {
      std::string_view left(static_cast<const char*>(l.data),
                            PrefixLength(l.data, false, l.size, prefix_length));
      std::string_view right(static_cast<const char*>(r.data),
                             PrefixLength(r.data, false, r.size, prefix_length));
      return FromThreeWay(plat::CompareText(left, right, case_insensitive));
    }
    case B::kWideChar:
    case B::kWideString: {
      // Copied out: a text inside a record need not be aligned for char16_t.
      std::u16string left(PrefixLength(l.data, true, l.size, prefix_length), u'\0');
      std::u16string right(PrefixLength(r.data, true, r.size, prefix_length), u'\0');
      std::memcpy(left.data(), l.data, left.size() * 2);
      std::memcpy(right.data(), r.data, right.size() * 2);
      return FromThreeWay(plat::CompareWideText(left, right, case_insensitive));
    }
    case B::kShortint:
    case B::kSmallint:
    case B::kInteger:
    case B::kLargeint:
    case B::kByte:
    case B::kWord:
    case B::kCardinal:
      return Order(*LoadWholeNumber(type, l.data), *LoadWholeNumber(type, r.data));
    case B::kDate:
    case B::kTime:
      return Order(LoadValue<int32_t>(l.data), LoadValue<int32_t>(r.data));
    case B::kSingle:
      return OrderFloats(LoadValue<float>(l.data), LoadValue<float>(r.data));
    case B::kFloat:
    case B::kCurrency:
      return OrderFloats(LoadValue<double>(l.data), LoadValue<double>(r.data));
    case B::kExtended:
      return OrderFloats(LoadExtended(l.data), LoadExtended(r.data));
    case B::kDateTime: {
      auto left = LoadValue<TRZTimeStamp>(l.data), right = LoadValue<TRZTimeStamp>(r.data);
      CompareCode days = Order(left.date, right.date);
      // The time counts when the days are equal.
      return days != CompareCode::kEqual ? days : Order(left.time, right.time);
    }
    case B::kLogical:
      // Compares truth and not the stored number, so 1 and -1 are equal.
      return Order(LoadValue<int16_t>(l.data) != 0, LoadValue<int16_t>(r.data) != 0);
    default:
      throw ERZException::CreateFmt(30047, "Unknown DataType: '%s'", BaseFieldTypeName(type));
  }
}

}  // namespace

CompareCode CompareValueBuffers(const ValueRef& left, const ValueRef& right, int32_t prefix_length,
                                bool case_insensitive) {
  // Comes before any look at the types, so a null against an incompatible type gives a null code
  // and raises nothing.
  if (left.is_null || right.is_null) {
    return left.is_null && right.is_null ? CompareCode::kBothNull
           : left.is_null                ? CompareCode::kLeftNull
                                         : CompareCode::kRightNull;
  }
  B common = left.type;
  ValueRef l = left, r = right;
  // These own the converted bytes that l and r point into, so they must live until CompareSameType
  // returns.
  std::optional<ValueBuffer> left_converted, right_converted;
  // Two memos also take this path, although their types are equal, because they have to be
  // converted to the text type they meet in.
  if (left.type != right.type || left.type == B::kMemo) {
    common = GetOperationResultType(left.type, right.type, true);
    if (common == B::kNone) {
      throw ERZException::CreateFmt(30044, "Cannot compare Incompatible DataTypes: '%s' and '%s'",
                                    BaseFieldTypeName(left.type), BaseFieldTypeName(right.type));
    }
    if (common == B::kLargeint && left.data && right.data) {
      // A column against a 64-bit parameter, once per row of a scan: no
      // converted copy.
      const std::optional<int64_t> a = LoadWholeNumber(left.type, left.data),
                                   b = LoadWholeNumber(right.type, right.data);
      // Used when both sides load as whole numbers; otherwise the conversions below apply.
      if (a && b) return Order(*a, *b);
    }
    // A side without data is not converted, so it reaches the check below and raises 30140.
    if (left.type != common && left.data) {
      left_converted = ConvertValue(left.data, left.size, left.type, common);
      l = {left_converted->data.get(), common, false, left_converted->size};
    }
    if (right.type != common && right.data) {
      right_converted = ConvertValue(right.data, right.size, right.type, common);
      r = {right_converted->data.get(), common, false, right_converted->size};
    }
  }
  // Runs after the type check, so incompatible types raise 30044 even when data is absent.
  if (!l.data || !r.data) throw ERZException(30140, "Value is Null");
  return CompareSameType(l, r, common, prefix_length, case_insensitive);
}

// Nulls sort before other values, and two nulls count as equal.
int32_t CompareValues(const ValueRef& left, const ValueRef& right, int32_t prefix_length,
                      bool case_insensitive) {
  switch (CompareValueBuffers(left, right, prefix_length, case_insensitive)) {
    case CompareCode::kLess:
    case CompareCode::kLeftNull:
      return -1;
    case CompareCode::kGreater:
    case CompareCode::kRightNull:
      return 1;
    default:
      return 0;
  }
}

}  // namespace rz
