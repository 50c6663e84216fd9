/*
 * Finds the type in which two values meet and converts the raw bytes of one type into a new block
 * of another. ConvertValue passes the bytes to Convert, which loads them as a C++ value and hands
 * it to the From function for that kind of source. These functions end in Store, WriteNumber or
 * WriteText, which build the target's block. An empty Cell means that the pair of types has no
 * conversion, while an exception means that this one value could not be converted. ConvertValue
 * turns the two outcomes into different error codes.
 */
#include "engine/values/value_cast.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "engine/base/rz_exception.h"
#include "engine/values/date_encoding.h"
#include "engine/values/value_bytes.h"
#include "platform/rtl/checked_math.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/currency_text.h"
#include "platform/rtl/date_text.h"
#include "platform/rtl/exception.h"
#include "platform/text/code_page_874.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

using B = BaseFieldType;

// Rows: left type, columns: right type, both 1-24; 0 where they cannot meet.
// Numeric types with CURRENCY meet in CURRENCY, and the signed 8- and 16-bit
// types with WORD and CARDINAL in the signed type that holds both, whichever
// side each stands on: the table is symmetric.
// clang-format off
constexpr uint8_t kResultTypes[24][24] = {
    { 1,  2,  3,  4,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  0,  1,  1,  0,  0},
    { 2,  2,  2,  4,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  0,  2,  0,  2,  2,  0,  0},
    { 3,  2,  3,  4,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  0,  3,  0,  3,  3,  0,  0},
    { 4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  0,  4,  0,  4,  4,  0,  0},
    { 1,  2,  3,  4,  5,  6,  7,  8,  6,  7,  8, 12, 13, 14, 15, 16, 17,  0,  0,  0,  5, 22,  0,  0},
    { 1,  2,  3,  4,  6,  6,  7,  8,  6,  7,  8, 12, 13, 14, 15, 16, 17,  0,  0,  0,  6, 22,  0,  0},
    { 1,  2,  3,  4,  7,  7,  7,  8,  7,  7,  8, 12, 13, 14, 15, 16, 17,  0,  0,  0,  7, 22,  0,  0},
    { 1,  2,  3,  4,  8,  8,  8,  8,  8,  8,  8, 12, 13, 14, 15, 16, 17,  0,  0,  0,  8, 22,  0,  0},
    { 1,  2,  3,  4,  6,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15, 16, 17,  0,  0,  0,  9, 22,  0,  0},
    { 1,  2,  3,  4,  7,  7,  7,  8, 10, 10, 11, 12, 13, 14, 15, 16, 17,  0,  0,  0, 10, 22,  0,  0},
    { 1,  2,  3,  4,  8,  8,  8,  8, 11, 11, 11, 12, 13, 14, 15, 16, 17,  0,  0,  0, 11, 22,  0,  0},
    { 1,  2,  3,  4, 12, 12, 12, 12, 12, 12, 12, 12, 13, 14, 15, 16, 17,  0,  0,  0, 12, 22,  0,  0},
    { 1,  2,  3,  4, 13, 13, 13, 13, 13, 13, 13, 13, 13, 14, 15, 16, 17,  0,  0,  0, 13, 22,  0,  0},
    { 1,  2,  3,  4, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 15, 16, 17,  0,  0,  0, 14, 22,  0,  0},
    { 1,  2,  3,  4, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 17, 17,  0,  0,  0,  0,  0,  0,  0},
    { 1,  2,  3,  4, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 17, 16, 17,  0,  0,  0,  0,  0,  0,  0},
    { 1,  2,  3,  4, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17,  0,  0,  0,  0,  0,  0,  0},
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},
    { 1,  2,  3,  4,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  0,  0,  0,  0,  0},
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},
    { 1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14,  0,  0,  0,  0,  0,  0, 21,  0,  0,  0},
    { 1,  2,  3,  4, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22,  0,  0,  0,  0,  0,  0,  0, 22,  0,  0},
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},
};
// clang-format on

using Cell = std::optional<ValueBuffer>;

// T must be exactly as wide as the stored type, because CopyTypedValue takes its byte count from
// the type and not from T. A narrower T would be read past its end, which is why callers cast
// before they call.
template <typename T>
ValueBuffer Store(B type, T value) {
  return CopyTypedValue(type, &value);
}

ValueBuffer StoreStamp(int32_t date, int32_t time) {
  return Store(B::kDateTime, TRZTimeStamp{date, time});
}

// True is stored as -1, with all bits set. The explicit int16_t is needed because the conditional
// alone yields a four-byte int.
ValueBuffer StoreLogical(bool value) { return Store<int16_t>(B::kLogical, value ? -1 : 0); }

// Truncates toward zero; a value beyond 64 bits (or not a number) fails.
int64_t Trunc64(long double value) {
  long double whole = std::trunc(value);
  // The test is written as a negated range so that NaN, for which both comparisons are false,
  // fails as well. The upper end is exclusive because 2^63 is one more than INT64_MAX, while -2^63
  // itself fits.
  if (!(whole >= -0x1p63L && whole < 0x1p63L)) throw plat::EIntOverflow();
  return static_cast<int64_t>(whole);
}

// A day number must fit its 32 bits: wrapping could land on the no-date day.
int32_t DayNumber(long double value) { return plat::CheckedCast<int32_t>(Trunc64(value)); }

// Narrowing a finite value to infinity is an overflow, not a value.
template <typename T>
T Narrow(long double value) {
  T narrowed = static_cast<T>(value);
  // An infinity that was already in the source passes; only a finite value that becomes infinite
  // raises, such as 1e39 put into a SINGLE.
  if (std::isinf(narrowed) && std::isfinite(value))
    throw plat::Exception("Floating point overflow");
  return narrowed;
}

// A number into any numeric target: integer targets take the value truncated
// toward zero, modulo their width.
Cell WriteNumber(B target, long double value) {
  // The value is cut to 64 bits first and narrowed afterwards: 300.9 for a BYTE becomes 300 and
  // then 300 - 256 = 44. Only a number beyond 64 bits raises for an integer target.
  switch (target) {
    case B::kShortint:
      return Store(target, static_cast<int8_t>(Trunc64(value)));
    case B::kSmallint:
      return Store(target, static_cast<int16_t>(Trunc64(value)));
    case B::kInteger:
      return Store(target, static_cast<int32_t>(Trunc64(value)));
    case B::kLargeint:
      return Store(target, Trunc64(value));
    case B::kByte:
      return Store(target, static_cast<uint8_t>(Trunc64(value)));
    case B::kWord:
      return Store(target, static_cast<uint16_t>(Trunc64(value)));
    case B::kCardinal:
      return Store(target, static_cast<uint32_t>(Trunc64(value)));
    case B::kSingle:
      return Store(target, Narrow<float>(value));
    case B::kFloat:
    case B::kCurrency:
      return Store(target, Narrow<double>(value));
    case B::kExtended: {
      // The stored form of an EXTENDED has its own size, which need not match the compiler's long
      // double, so the value is encoded into a byte buffer instead of going through Store.
      uint8_t bytes[kExtendedSize];
      StoreExtended(value, bytes);
      return CopyTypedValue(target, bytes);
    }
    default:
      // Dates, LOGICAL, BLOB and text end here, so callers must deal with those targets before
      // they pass a number on.
      return std::nullopt;
  }
}

Cell WriteWideText(B target, std::u16string_view text) {
  switch (target) {
    case B::kChar:
    case B::kString:
      return CopyTypedValue(B::kString, plat::Utf16ToCp874(text).c_str());
    case B::kWideChar:
    case B::kWideString:
      // A view need not end in a zero, so it is copied into a string whose c_str supplies the
      // terminator that CopyTypedValue looks for.
      return CopyTypedValue(B::kWideString, std::u16string(text).c_str());
    default:
      return std::nullopt;
  }
}

Cell WriteText(B target, const std::string& text) {
  // Wide targets must be tested first, because IsStringBaseType also accepts them and would give
  // them code page bytes.
  if (IsWideStringBaseType(target)) return WriteWideText(target, plat::Cp874ToUtf16(text));
  if (IsStringBaseType(target)) return CopyTypedValue(B::kString, text.c_str());
  return std::nullopt;
}

// Integers are read as signed 32-bit numbers; CARDINAL also takes the rest
// of its own range, so that every CARDINAL value reads back from its text.
int64_t ReadInteger(const std::string& text, B target) {
  // "3000000000" fits a CARDINAL but not 32 signed bits, so it is read with 64 bits and checked
  // here. A negative such as "-1" is let through and wraps to 4294967295 in WriteNumber;
  // "5000000000" overflows.
  if (target != B::kCardinal) return plat::StrToInt(text);
  int64_t value = plat::StrToInt64(text);
  if (value < INT32_MIN || value > UINT32_MAX) throw plat::EIntOverflow();
  return value;
}

// Text, MEMO and wide text sources. wide is set for wide sources, which go
// to wide targets and BLOB without a detour through the code page.
Cell FromText(const std::string& text, const std::u16string* wide, bool memo, B target) {
  if (wide && (IsWideStringBaseType(target) || target == B::kBlob)) {
    // A BLOB made from wide text thus holds the two-byte characters and their terminator, not the
    // code page text that other sources give it.
    return CopyTypedValue(B::kWideString, wide->c_str());
  }
  switch (target) {
    case B::kChar:
    case B::kString:
    case B::kWideChar:
    case B::kWideString:
      return WriteText(target, text);
    case B::kBlob:
      // The terminator goes into the BLOB too, so "ab" takes three bytes.
      return CopyTypedValue(B::kString, text.c_str());
    case B::kLargeint:
      // A MEMO is held to the 32-bit range even for LARGEINT: "3000000000" converts from a STRING
      // but fails from a MEMO.
      return Store(target, memo ? int64_t{plat::StrToInt(text)} : plat::StrToInt64(text));
    case B::kSingle:
    case B::kFloat:
    case B::kExtended:
      return WriteNumber(target, plat::StrToFloat(text));
    case B::kCurrency:
      return WriteNumber(target, plat::StrToCurr(text));
    case B::kDate:
      return Store(target, DateTimeToDateDays(plat::StrToDate(text)));
    case B::kTime:
      return Store(target, TimeToMilliseconds(plat::StrToTime(text)));
    case B::kDateTime:
      return Store(target, DateTimeToRZTimeStamp(plat::StrToDateTime(text)));
    case B::kLogical: {
      // Only "1" and "true" in any case give true. Other text, such as "yes", is false and not an
      // error.
      std::string upper = plat::UpperCase(text);
      return StoreLogical(upper == "1" || upper == "TRUE");
    }
    default:
      // LARGEINT has its own case above, so the integer types left here are those that ReadInteger
      // covers. Narrow ones still wrap in WriteNumber.
      if (IsIntegerBaseType(target)) return WriteNumber(target, ReadInteger(text, target));
      return std::nullopt;
  }
}

// Each stored width is widened to long double, which loses nothing, so that FromFloat needs only
// one form.
long double LoadFloat(B type, const void* source) {
  switch (type) {
    case B::kSingle:
      return LoadValue<float>(source);
    case B::kExtended:
      return LoadExtended(source);
    default:
      return LoadValue<double>(source);
  }
}

Cell FromInteger(int64_t value, B target) {
  switch (target) {
    case B::kDate:
    case B::kTime:
      // The number is taken as the day or the milliseconds themselves. A LARGEINT keeps its low 32
      // bits here, so 2^32 + 5 becomes 5, whereas FromFloat raises for a day out of range.
      return Store(target, static_cast<int32_t>(value));
    case B::kDateTime:
      return StoreStamp(static_cast<int32_t>(value), 0);
    case B::kLogical:
      return StoreLogical(value != 0);
    default:
      // Text has to be split off before WriteNumber, which would report it as a pair without
      // conversion.
      if (IsStringBaseType(target)) return WriteText(target, plat::IntToStr(value));
      return WriteNumber(target, value);
  }
}

Cell FromFloat(long double value, B target) {
  switch (target) {
    case B::kDate:
      return Store(target, DayNumber(value));
    case B::kTime:
      // The number counts milliseconds and is no fraction of a day: 86400001 gives 1, and 0.5
      // gives 0. The remainder keeps the sign of a negative number.
      return Store(target, static_cast<int32_t>(Trunc64(value) % kMillisecondsPerDay));
    case B::kDateTime: {
      // The time of day counts forward from the day's midnight, also for a
      // negative number: -0.75 is day -1 at 06:00, which reads back as -0.75.
      int32_t days = DayNumber(std::floor(value));
      // After floor the difference is not negative: for -0.75 it is -0.75 - (-1) = 0.25, which
      // makes 21600000 ms.
      int64_t ms = Trunc64((value - days) * kMillisecondsPerDay);
      // Rounding can push the fraction up to a whole day: -1e-40 has floor -1, and the difference
      // rounds to 1. The stamp must then move to the next midnight, because a time of 86400000
      // would lie outside the day. The checked addition raises if no next day exists.
      if (ms == kMillisecondsPerDay) return StoreStamp(plat::CheckedAdd(days, 1), 0);
      return StoreStamp(days, static_cast<int32_t>(ms));
    }
    case B::kLogical:
      return StoreLogical(value != 0);
    default:
      if (IsStringBaseType(target)) {
        // The text is made from a double, so digits that only an EXTENDED can hold do not appear
        // in it.
        return WriteText(target, plat::FloatToStr(static_cast<double>(value)));
      }
      return WriteNumber(target, value);
  }
}

Cell FromCurrency(double value, B target) {
  if (target == B::kLogical) return StoreLogical(value != 0);
  if (IsStringBaseType(target)) return WriteText(target, plat::CurrToStr(value));
  // Date and time targets have no case in WriteNumber, so CURRENCY does not convert to them,
  // unlike the floating types.
  return WriteNumber(target, value);
}

Cell FromDate(int32_t day, B target) {
  switch (target) {
    case B::kDate:
      return Store(target, day);
    case B::kTime:
      // The day number itself is reused as milliseconds, so a day below 86400000 passes unchanged.
      return Store(target, day % kMillisecondsPerDay);
    case B::kDateTime:
      return StoreStamp(day, 0);
    case B::kLogical:
      // kNoDateDay marks a missing date; it is the one day that reads as false and, as text, comes
      // out empty. Numeric targets still get it as a plain number.
      return StoreLogical(day != kNoDateDay);
    default:
      if (IsStringBaseType(target)) {
        return WriteText(target, day == kNoDateDay ? "" : plat::DateToStr(DateDaysToDateTime(day)));
      }
      return WriteNumber(target, day);
  }
}

Cell FromTime(int32_t ms, B target) {
  switch (target) {
    case B::kDate:
    case B::kTime:
      return Store(target, ms);
    case B::kDateTime:
      // A time alone gets the no-date day, by which FromDateTime later knows to leave the date out
      // of the number.
      return StoreStamp(kNoDateDay, ms);
    case B::kLogical:
      return StoreLogical(ms != 0);
    default:
      if (IsStringBaseType(target)) {
        // Zero milliseconds counts as no time, so midnight gives empty text, just as it gives
        // false for LOGICAL.
        return WriteText(target, ms == 0 ? "" : plat::TimeToStr(MillisecondsToTime(ms)));
      }
      return WriteNumber(target, ms);
  }
}

Cell FromDateTime(const TRZTimeStamp& stamp, B target) {
  // Both halves must be missing: midnight on a real date is a value, and so is a time without a
  // date.
  const bool empty = stamp.date == kNoDateDay && stamp.time == 0;
  switch (target) {
    case B::kDate:
      return Store(target, stamp.date);
    case B::kTime:
      return Store(target, stamp.time);
    case B::kDateTime:
      return Store(target, stamp);
    case B::kLogical:
      return StoreLogical(!empty);
    default:
      break;
  }
  if (IsStringBaseType(target)) {
    return WriteText(target, empty ? "" : plat::DateTimeToStr(RZTimeStampToDateTime(stamp)));
  }
  // Integers get the day number only and lose the time. This has to come before the sum below,
  // which is meant for targets that can hold a fraction.
  if (IsIntegerBaseType(target)) return WriteNumber(target, stamp.date);
  long double number = 0;
  if (stamp.date != kNoDateDay) number += stamp.date;
  // The time becomes a fraction of a day, the reverse of FromFloat: day 5 with 21600000 ms gives
  // 5.25. Leaving out the no-date day turns a time alone into a plain fraction.
  if (stamp.time != 0) number += static_cast<long double>(stamp.time) / kMillisecondsPerDay;
  // A fraction of a day can have more decimals than CURRENCY keeps, so it is rounded before it is
  // stored.
  if (target == B::kCurrency) return WriteNumber(target, plat::RoundCurrency(number));
  return WriteNumber(target, number);
}

Cell FromLogical(int16_t value, B target) {
  // The stored number is copied as it is, so a true that came in as 1 is not changed to -1.
  if (target == B::kLogical) return Store(target, value);
  if (IsStringBaseType(target)) return WriteText(target, value ? "True" : "False");
  // CURRENCY has to be named because WriteNumber would accept it; dates and BLOB are turned away
  // by the numeric test.
  if (target == B::kCurrency || !IsNumericBaseType(target)) return std::nullopt;
  // Numbers get 1 for true, not the stored -1.
  return WriteNumber(target, value ? 1 : 0);
}

Cell Convert(const void* source, int32_t source_size, B source_type, B target) {
  switch (source_type) {
    case B::kChar:
    case B::kString: {
      // The length stops at the terminator or at source_size bytes, whichever comes first; a
      // negative size means that only the terminator ends the text.
      std::string text(static_cast<const char*>(source), TextLength(source, false, source_size));
      return FromText(text, nullptr, false, target);
    }
    case B::kWideChar:
    case B::kWideString: {
      std::u16string wide(TextLength(source, true, source_size), u'\0');
      // The characters are copied as bytes because the source may lie at an odd address inside a
      // record. The string was given its full length before, so the copy fits.
      std::memcpy(wide.data(), source, wide.size() * 2);
      return FromText(plat::Utf16ToCp874(wide), &wide, false, target);
    }
    case B::kMemo: {
      // The bytes of a text BLOB carry no terminator of their own.
      std::string text = source_size >= 0
                             ? std::string(static_cast<const char*>(source), source_size)
                             : std::string(static_cast<const char*>(source));
      // Text targets are built here and not in WriteText, which would stop at the first zero byte.
      // With a known size, a MEMO of a, zero, b keeps its three bytes and gets a terminator as the
      // fourth.
      if (target == B::kChar || target == B::kString) {
        ValueBuffer out{NewEngineBlock(static_cast<int32_t>(text.size()) + 1),
                        static_cast<int32_t>(text.size()) + 1};
        std::memcpy(out.data.get(), text.data(), text.size() + 1);
        return out;
      }
      return FromText(text, nullptr, true, target);
    }
    case B::kShortint:
    case B::kSmallint:
    case B::kInteger:
    case B::kLargeint:
    case B::kByte:
    case B::kWord:
    case B::kCardinal:
      // These cases are the very types that VisitWholeNumberType knows, so the optional holds a
      // value. A type added here must be added there too, or an empty optional would be
      // dereferenced.
      return FromInteger(*LoadWholeNumber(source_type, source), target);
    case B::kSingle:
    case B::kFloat:
    case B::kExtended:
      return FromFloat(LoadFloat(source_type, source), target);
    case B::kCurrency:
      return FromCurrency(LoadValue<double>(source), target);
    case B::kDate:
      return FromDate(LoadValue<int32_t>(source), target);
    case B::kTime:
      return FromTime(LoadValue<int32_t>(source), target);
    case B::kDateTime:
      return FromDateTime(LoadValue<TRZTimeStamp>(source), target);
    case B::kLogical:
      return FromLogical(LoadValue<int16_t>(source), target);
    default:
      // Source types without a case, such as BLOB and BYTES, have no conversion, not even to
      // themselves.
      return std::nullopt;
  }
}

ERZException CastError(int32_t code, B source_type, B target_type) {
  return ERZException::CreateFmt(code, "Cannot cast from '%s' to '%s'",
                                 BaseFieldTypeName(source_type), BaseFieldTypeName(target_type));
}

}  // namespace

BaseFieldType GetOperationResultType(BaseFieldType left, BaseFieldType right, bool for_comparison) {
  int l = static_cast<int>(left), r = static_cast<int>(right);
  // The check keeps the table index within 0 to 23, since type numbers start at 1.
  if (l < 1 || l > 24 || r < 1 || r > 24) return B::kNone;
  if (for_comparison) {
    // In the table text wins over a date, which suits concatenation. A comparison needs the
    // opposite, or dates would be ordered by their spelling.
    if (IsStringBaseType(left) && IsDateTimeBaseType(right)) return right;
    if (IsDateTimeBaseType(left) && IsStringBaseType(right)) return left;
  }
  return static_cast<B>(kResultTypes[l - 1][r - 1]);
}

AdvancedFieldType GetCommonAdvancedFieldType(AdvancedFieldType left, AdvancedFieldType right,
                                             bool for_comparison) {
  B result = GetOperationResultType(AdvancedToBaseFieldType(left), AdvancedToBaseFieldType(right),
                                    for_comparison);
  // The operands' own types are preferred, the left one first, because going back from the base
  // type could lose a more specific type. Only a result that matches neither side, such as INTEGER
  // for SHORTINT and WORD, is mapped back.
  if (result == AdvancedToBaseFieldType(left)) return left;
  if (result == AdvancedToBaseFieldType(right)) return right;
  return BaseToAdvancedFieldType(result);
}

ValueBuffer ConvertValue(const void* source, int32_t source_size, BaseFieldType source_type,
                         BaseFieldType target_type) {
  Cell result;
  try {
    result = Convert(source, source_size, source_type, target_type);
  } catch (...) {
    // Whatever went wrong inside, be it unreadable text, an overflow or a failed allocation,
    // leaves as 30051 with the two type names; the first message is dropped.
    throw CastError(30051, source_type, target_type);
  }
  // This stands outside the try block, since inside it the 30052 would be caught and replaced by
  // 30051.
  if (!result) throw CastError(30052, source_type, target_type);
  // The buffer is the sole owner of its block and cannot be copied, so it is moved out of the
  // optional.
  return std::move(*result);
}

}  // namespace rz
