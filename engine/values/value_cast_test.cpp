/*
 * Pins down how values convert between base types and how two values compare, by checking exact
 * results and the native error numbers raised. The conversion tests build a source value, run it
 * through ConvertValue by way of CastText or Cast, and read the returned buffer back with As or
 * Text. The comparison tests wrap local variables in ValueRef, which holds a bare pointer, so
 * those variables must outlive the call. Failures are expected as numbers: 30051 for a conversion
 * that fails, 30052 for a pair without one, and 30044, 30047 and 30140 from comparing.
 */
#include "engine/values/value_cast.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/base/rz_exception.h"
#include "engine/base/test_helpers.h"
#include "engine/values/date_encoding.h"
#include "engine/values/value_bytes.h"
#include "engine/values/value_compare.h"

namespace rz {
namespace {

using B = BaseFieldType;

// Passes -1 as the size, so the text ends at its first zero byte; a text with an embedded zero
// would be cut there.
ValueBuffer CastText(const std::string& text, B to) {
  return ConvertValue(text.c_str(), -1, B::kString, to);
}

// Nothing ties T to the source type, so the caller must pick the C++ type that type is stored in:
// int16_t for kLogical, double for kCurrency, int32_t for kDate and kTime.
template <typename T>
ValueBuffer Cast(T value, B from, B to) {
  return ConvertValue(&value, -1, from, to);
}

// Checks the size first, so a result of the wrong width shows up as a failure even when its
// leading bytes hold the expected number.
template <typename T>
T As(const ValueBuffer& buffer) {
  EXPECT_EQ(buffer.size, static_cast<int32_t>(sizeof(T)));
  return LoadValue<T>(buffer.data.get());
}

// Reads up to the zero terminator and ignores the buffer's size, so it fits narrow text results
// and not wide ones.
std::string Text(const ValueBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.data.get()));
}

// Integer types of different sign meet in a type that holds both ranges: a shortint (from -128)
// and a byte (to 255) need a smallint, and an integer with a cardinal needs 64 bits.
TEST(ResultTypeTest, Matrix) {
  struct Case {
    B left, right, arithmetic, comparison;
  };
  const Case cases[] = {
      {B::kInteger, B::kString, B::kString, B::kString},
      {B::kString, B::kDate, B::kString, B::kDate},
      {B::kDateTime, B::kWideChar, B::kWideChar, B::kDateTime},
      {B::kShortint, B::kByte, B::kSmallint, B::kSmallint},
      {B::kShortint, B::kWord, B::kInteger, B::kInteger},
      {B::kSmallint, B::kCardinal, B::kLargeint, B::kLargeint},
      {B::kInteger, B::kCardinal, B::kLargeint, B::kLargeint},
      {B::kCurrency, B::kInteger, B::kCurrency, B::kCurrency},
      {B::kExtended, B::kCurrency, B::kCurrency, B::kCurrency},
      {B::kDate, B::kTime, B::kDateTime, B::kDateTime},
      {B::kMemo, B::kMemo, B::kChar, B::kChar},
      {B::kMemo, B::kWideString, B::kWideString, B::kWideString},
      {B::kMemo, B::kInteger, B::kNone, B::kNone},
      {B::kLogical, B::kDate, B::kNone, B::kNone},
      {B::kBlob, B::kBlob, B::kNone, B::kNone},
      {B::kNone, B::kInteger, B::kNone, B::kNone},
  };
  for (const Case& c : cases) {
    // Each row is tried in both orders, so the table needs to list a pair once.
    for (bool swap : {false, true}) {
      B l = swap ? c.right : c.left, r = swap ? c.left : c.right;
      EXPECT_EQ(GetOperationResultType(l, r, false), c.arithmetic) << int(l) << " " << int(r);
      EXPECT_EQ(GetOperationResultType(l, r, true), c.comparison) << int(l) << " " << int(r);
    }
  }
  // Sweeps the numeric type codes 0 to 25 in pairs, so that symmetry is also checked for pairs the
  // table above leaves out. A new type code above 25 needs a higher bound here.
  for (int l = 0; l <= 25; ++l) {
    for (int r = 0; r <= 25; ++r) {
      for (bool comparison : {false, true}) {
        ASSERT_EQ(GetOperationResultType(B(l), B(r), comparison),
                  GetOperationResultType(B(r), B(l), comparison));
      }
    }
  }
  using A = AdvancedFieldType;
  // Autoinc against integer gives the left declared type, because the operands meet in its base
  // type. Shortint against word meets in integer, which is neither side's type, so the declared
  // type is derived from the base type.
  EXPECT_EQ(GetCommonAdvancedFieldType(A::kAutoinc, A::kInteger, false), A::kAutoinc);
  EXPECT_EQ(GetCommonAdvancedFieldType(A::kInteger, A::kMemo, false), A::kNone);
  EXPECT_EQ(GetCommonAdvancedFieldType(A::kShortint, A::kWord, false), A::kInteger);
  EXPECT_EQ(GetCommonAdvancedFieldType(A::kDate, A::kTime, false), A::kDateTime);
}

TEST(ConvertValueTest, TextSources) {
  // Wraps to the target's width: 300 - 256 = 44. In the same way -1 becomes 4294967295 as a
  // cardinal.
  EXPECT_EQ(As<uint8_t>(CastText("300", B::kByte)), 44);
  EXPECT_EQ(As<uint32_t>(CastText("-1", B::kCardinal)), 4294967295u);
  EXPECT_EQ(As<int64_t>(CastText("4294967295", B::kLargeint)), 4294967295);
  // Wrapping has limits for text: 4294967296 is one past the largest cardinal and -2147483649 is
  // one below the smallest 32-bit integer, and both are refused rather than cut.
  EXPECT_EQ(NativeErrorOf([] { CastText("4294967296", B::kCardinal); }), 30051);
  EXPECT_EQ(NativeErrorOf([] { CastText("-2147483649", B::kCardinal); }), 30051);
  EXPECT_EQ(NativeErrorOf([] { CastText("12.5", B::kInteger); }), 30051);
  // The decimal separator is "." whatever the process locale says.
  const char* old_locale = std::setlocale(LC_NUMERIC, nullptr);
  // Copied into a string because the next setlocale call may overwrite the storage the returned
  // pointer refers to.
  std::string saved = old_locale ? old_locale : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(As<double>(CastText("1.5e3", B::kFloat)), 1500.0);
  // The locale belongs to the whole process, so it is put back before later checks and tests run.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(As<float>(CastText("0.5", B::kSingle)), 0.5f);
  EXPECT_EQ(LoadExtended(CastText("2.25", B::kExtended).data.get()), 2.25L);
  // Currency keeps four decimals, so 1.23456 is rounded to 1.2346 and not cut to 1.2345.
  EXPECT_EQ(As<double>(CastText("1.23456", B::kCurrency)), 1.2346);
  // An unknown word is false and raises nothing, while "true" in any letter case and "1" are true.
  // True is stored as -1.
  EXPECT_EQ(As<int16_t>(CastText("yes", B::kLogical)), 0);
  EXPECT_EQ(As<int16_t>(CastText("tRuE", B::kLogical)), -1);
  EXPECT_EQ(As<int16_t>(CastText("1", B::kLogical)), -1);
  // Dates are read day first: 01/02/2003 is 1 February. A reader that took the month first would
  // give 2 January.
  EXPECT_EQ(As<int32_t>(CastText("01/02/2003", B::kDate)),
            DateTimeToDateDays(plat::EncodeDate(2003, 2, 1)));
  // Times are milliseconds since midnight: 6 * 3600 * 1000 = 21600000.
  EXPECT_EQ(As<int32_t>(CastText("06:00", B::kTime)), 21600000);
  TRZTimeStamp stamp = As<TRZTimeStamp>(CastText("01/02/2003 06:00:00", B::kDateTime));
  EXPECT_EQ(stamp.time, 21600000);
  // Two kinds of failure: 31 February is text that does not parse (30051), while text to kBytes is
  // a pair without a conversion (30052).
  EXPECT_EQ(NativeErrorOf([] { CastText("31/02/2003", B::kDate); }), 30051);
  EXPECT_EQ(NativeErrorOf([] { CastText("abc", B::kBytes); }), 30052);
  // Narrow text is in a Thai single-byte encoding, where the byte A1 is U+0E01. The size counts
  // the terminator: (2 + 1) characters of 2 bytes make 6.
  ValueBuffer wide = CastText("\xA1x", B::kWideString);
  ASSERT_EQ(wide.size, 6);
  EXPECT_EQ(LoadValue<char16_t>(wide.data.get()), u'\u0E01');
  // A character that the narrow encoding lacks, here U+00E9, turns into "?" instead of raising an
  // error.
  EXPECT_EQ(Text(ConvertValue(u"\u0E01\u00E9", -1, B::kWideChar, B::kString)), "\xA1?");
  EXPECT_EQ(ConvertValue(u"ab", -1, B::kWideString, B::kBlob).size, 6);
  // For a memo the size sets the end of the text: 3 takes "abc" although the characters go on.
  EXPECT_EQ(Text(ConvertValue("abcdef", 3, B::kMemo, B::kString)), "abc");
  EXPECT_EQ(As<int64_t>(ConvertValue("-7", 2, B::kMemo, B::kLargeint)), -7);
}

TEST(ConvertValueTest, NumberSources) {
  EXPECT_EQ(Text(Cast<uint32_t>(4000000000u, B::kCardinal, B::kString)), "4000000000");
  EXPECT_EQ(Text(Cast<int8_t>(-5, B::kShortint, B::kChar)), "-5");
  // Integer sources wrap as well: 200 - 256 = -56, and the low 16 bits of -1 read as 65535.
  EXPECT_EQ(As<int8_t>(Cast<int32_t>(200, B::kInteger, B::kShortint)), -56);
  EXPECT_EQ(As<uint16_t>(Cast<int64_t>(-1, B::kLargeint, B::kWord)), 65535);
  EXPECT_EQ(As<double>(Cast<int64_t>(1LL << 53, B::kLargeint, B::kFloat)), 9007199254740992.0);
  // An integer source gives its low 32 bits as the day: 0x100000005 is 4294967296 + 5, so the day
  // is 5. The same number coming from a float is refused, as a later test shows.
  EXPECT_EQ(As<int32_t>(Cast<int64_t>(0x100000005LL, B::kLargeint, B::kDate)), 5);
  EXPECT_EQ(As<TRZTimeStamp>(Cast<int32_t>(9, B::kInteger, B::kDateTime)).date, 9);
  EXPECT_EQ(As<int16_t>(Cast<uint8_t>(3, B::kByte, B::kLogical)), -1);
  // Fractions are dropped toward zero before any wrapping: -2.9 gives -2, and 257.5 gives 257,
  // which is 1 modulo 256.
  EXPECT_EQ(As<int32_t>(Cast<double>(-2.9, B::kFloat, B::kInteger)), -2);
  EXPECT_EQ(As<uint8_t>(Cast<double>(257.5, B::kFloat, B::kByte)), 1);
  // Floats are refused when the value does not fit 64 bits, is not a number, or exceeds the range
  // of a single; none of these has a meaningful wrapped result.
  EXPECT_EQ(NativeErrorOf([] { Cast<double>(1e30, B::kFloat, B::kLargeint); }), 30051);
  EXPECT_EQ(NativeErrorOf([] { Cast<double>(NAN, B::kFloat, B::kInteger); }), 30051);
  EXPECT_EQ(NativeErrorOf([] { Cast<double>(1e300, B::kFloat, B::kSingle); }), 30051);
  // The whole part is the day and the fraction the share of a day: 0.75 * 86400000 = 64800000
  // milliseconds.
  TRZTimeStamp stamp = As<TRZTimeStamp>(Cast<double>(1.75, B::kFloat, B::kDateTime));
  EXPECT_EQ(stamp.date, 1);
  EXPECT_EQ(stamp.time, 64800000);
  EXPECT_EQ(As<double>(Cast(stamp, B::kDateTime, B::kFloat)), 1.75);
  // A number taken as a time is a count of milliseconds within a day of 86400000, so 86400001.5
  // loses its fraction and wraps to 1.
  EXPECT_EQ(As<int32_t>(Cast<double>(86400001.5, B::kFloat, B::kTime)), 1);
  EXPECT_EQ(Text(Cast<double>(2.5, B::kFloat, B::kString)), "2.5");
  // Currency is rounded to four decimals on the way to text too, so 2.00004 prints as "2".
  EXPECT_EQ(Text(Cast<double>(2.00004, B::kCurrency, B::kString)), "2");
  EXPECT_EQ(As<int32_t>(Cast<double>(-7.9, B::kCurrency, B::kInteger)), -7);
  EXPECT_EQ(NativeErrorOf([] { Cast<double>(1.0, B::kCurrency, B::kDate); }), 30052);
  // Any nonzero logical is true, so a stored 1 prints as "True". As a number true is 1, not the
  // stored -1.
  EXPECT_EQ(Text(Cast<int16_t>(1, B::kLogical, B::kString)), "True");
  EXPECT_EQ(As<double>(Cast<int16_t>(-1, B::kLogical, B::kFloat)), 1.0);
  EXPECT_EQ(As<int32_t>(Cast<int16_t>(-1, B::kLogical, B::kInteger)), 1);
  EXPECT_EQ(NativeErrorOf([] { Cast<int16_t>(1, B::kLogical, B::kCurrency); }), 30052);
  EXPECT_EQ(NativeErrorOf([] { Cast<int16_t>(1, B::kLogical, B::kDate); }), 30052);
  EXPECT_EQ(NativeErrorOf([] { Cast<int32_t>(1, B::kInteger, B::kBlob); }), 30052);
}

TEST(ConvertValueTest, CardinalsReadBackFromTheirText) {
  // The values sit on both sides of 2147483648, where a cardinal read or written as a signed
  // 32-bit number would turn negative.
  for (uint32_t value : {0u, 2147483647u, 2147483648u, 4000000000u, 4294967295u}) {
    std::string text = Text(Cast(value, B::kCardinal, B::kString));
    EXPECT_EQ(text, std::to_string(value));
    EXPECT_EQ(As<uint32_t>(CastText(text, B::kCardinal)), value) << text;
    EXPECT_EQ(As<uint32_t>(ConvertValue(text.data(), int32_t(text.size()), B::kMemo, B::kCardinal)),
              value)
        << text;
  }
}

// The most negative 64-bit value is an ordinary value: integer targets take
// its low bytes, which are all zero below 64 bits.
TEST(ConvertValueTest, MostNegativeLargeintCutsToTheWidth) {
  const int64_t min = INT64_MIN;
  // The value is -2 to the power of 63, which a double holds exactly, so both sources start from
  // the same number.
  const double min_float = -9223372036854775808.0;
  const B integer_targets[] = {B::kShortint, B::kSmallint, B::kInteger, B::kLargeint,
                               B::kByte,     B::kWord,     B::kCardinal};
  for (B target : integer_targets) {
    ValueBuffer from_integer = Cast(min, B::kLargeint, target);
    ValueBuffer from_float = Cast(min_float, B::kFloat, target);
    for (const ValueBuffer* result : {&from_integer, &from_float}) {
      // Stops the test before memcmp could read past the 8 bytes of min.
      ASSERT_LE(result->size, 8);
      // Compares with the leading bytes of min, which are its low bytes on a little-endian
      // machine.
      EXPECT_EQ(std::memcmp(result->data.get(), &min, result->size), 0) << int(target);
    }
  }
  ValueBuffer extended = Cast(min, B::kLargeint, B::kExtended);
  EXPECT_EQ(As<int64_t>(ConvertValue(extended.data.get(), -1, B::kExtended, B::kLargeint)), min);
  // This is 2048 below the smallest 64-bit integer, the nearest double beneath it, so the check
  // sits right at the edge of the range.
  EXPECT_EQ(NativeErrorOf([] { Cast<double>(-9223372036854777856.0, B::kFloat, B::kLargeint); }),
            30051);
}

TEST(ConvertValueTest, NumbersBeyondTheDayRangeAreRefused) {
  // 4294967301 is 4294967296 + 5 and would pass for day 5 if it were cut to 32 bits. The first two
  // values lie just outside the signed 32-bit range.
  for (double value : {2147483648.0, -2147483649.0, 4294967301.0, 1e300}) {
    for (B target : {B::kDate, B::kDateTime}) {
      EXPECT_EQ(NativeErrorOf([&] { Cast(value, B::kFloat, target); }), 30051)
          << value << " " << int(target);
    }
  }
  // The fraction is dropped before the limit applies, so half a day past the start of the last day
  // still fits.
  EXPECT_EQ(As<int32_t>(Cast<double>(2147483647.5, B::kFloat, B::kDate)), 2147483647);
}

// Before 30/12/1899 the time is still counted forward from midnight: the
// text, the number and the order of a date-time all agree.
TEST(ConvertValueTest, DateTimesBeforeTheZeroDay) {
  struct Case {
    TRZTimeStamp stamp;
    const char* text;
    double number;
  };
  // Day 693594 is 30/12/1899, so the rows cover the day before it early and late, the day itself,
  // and a date a century back.
  const Case kCases[] = {
      {{693593, 3600000}, "29/12/1899 01:00:00", 693593 + 1.0 / 24},
      {{693593, 82800000}, "29/12/1899 23:00:00", 693593 + 23.0 / 24},
      {{693594, 3600000}, "30/12/1899 01:00:00", 693594 + 1.0 / 24},
      {{657072, 64800000}, "01/01/1800 18:00:00", 657072.75},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Text(Cast(c.stamp, B::kDateTime, B::kString)), c.text);
    TRZTimeStamp read = As<TRZTimeStamp>(CastText(c.text, B::kDateTime));
    EXPECT_EQ(read.date, c.stamp.date) << c.text;
    EXPECT_EQ(read.time, c.stamp.time) << c.text;
    // Compared with a tolerance because fractions such as 1/24 have no exact binary form.
    EXPECT_NEAR(As<double>(Cast(c.stamp, B::kDateTime, B::kFloat)), c.number, 1e-9) << c.text;
  }
  // Both sides fall on day 693593, so the time decides: 3600000 against 0 makes the text the
  // greater one.
  TRZTimeStamp midnight{693593, 0};
  EXPECT_EQ(CompareValueBuffers({"29/12/1899 01:00:00", B::kString, false},
                                {&midnight, B::kDateTime, false}, -1, false),
            CompareCode::kGreater);
  // A negative number is a day number plus a fraction of the next day.
  TRZTimeStamp negative = As<TRZTimeStamp>(Cast<double>(-0.75, B::kFloat, B::kDateTime));
  EXPECT_EQ(negative.date, -1);
  EXPECT_EQ(negative.time, 21600000);
  EXPECT_EQ(As<double>(Cast(negative, B::kDateTime, B::kFloat)), -0.75);
}

TEST(ConvertValueTest, DateSources) {
  int32_t day = DateTimeToDateDays(plat::EncodeDate(2003, 2, 1));
  EXPECT_EQ(Text(Cast(day, B::kDate, B::kString)), "01/02/2003");
  EXPECT_EQ(Text(Cast(kNoDateDay, B::kDate, B::kString)), "");
  // Day 0 is a real date and counts as true; kNoDateDay is the empty date, which is false and has
  // empty text.
  EXPECT_EQ(As<int16_t>(Cast<int32_t>(0, B::kDate, B::kLogical)), -1);
  EXPECT_EQ(As<int16_t>(Cast(kNoDateDay, B::kDate, B::kLogical)), 0);
  // A time of 0 prints as empty text, not as "00:00:00".
  EXPECT_EQ(Text(Cast<int32_t>(0, B::kTime, B::kString)), "");
  // 12:34:56 is 45296 seconds, hence 45296000 milliseconds.
  EXPECT_EQ(Text(Cast<int32_t>(45296000, B::kTime, B::kString)), "12:34:56");
  TRZTimeStamp time_only = As<TRZTimeStamp>(Cast<int32_t>(45296000, B::kTime, B::kDateTime));
  EXPECT_EQ(time_only.date, kNoDateDay);
  // A time without a date has no text form as a date-time.
  EXPECT_EQ(NativeErrorOf([&] { Cast(time_only, B::kDateTime, B::kString); }), 30051);
  EXPECT_EQ(Text(Cast(TRZTimeStamp{kNoDateDay, 0}, B::kDateTime, B::kString)), "");
  EXPECT_EQ(Text(Cast(TRZTimeStamp{day, 21600000}, B::kDateTime, B::kString)),
            "01/02/2003 06:00:00");
  ValueBuffer wide = Cast(TRZTimeStamp{day, 0}, B::kDateTime, B::kWideString);
  // At midnight the time part is left out, so the text is the 10 characters of the date: (10 + 1)
  // * 2 = 22 bytes.
  EXPECT_EQ(wide.size, 22);
  // The empty date adds nothing to the number: 45296000 / 86400000 is about 0.52426, rounded to
  // four decimals.
  EXPECT_EQ(As<double>(Cast(time_only, B::kDateTime, B::kCurrency)), 0.5243);
  EXPECT_EQ(As<int16_t>(Cast(TRZTimeStamp{kNoDateDay, 0}, B::kDateTime, B::kLogical)), 0);
}

TEST(CompareValuesTest, CodesAndNullOrdering) {
  int32_t one = 1, two = 2;
  ValueRef a{&one, B::kInteger, false}, b{&two, B::kInteger, false};
  ValueRef null{nullptr, B::kInteger, true};
  EXPECT_EQ(CompareValueBuffers(a, b, -1, false), CompareCode::kLess);
  EXPECT_EQ(CompareValueBuffers(b, a, -1, false), CompareCode::kGreater);
  // The codes tell which side is null; CompareValues below folds them into an order with nulls
  // first.
  EXPECT_EQ(CompareValueBuffers(null, a, -1, false), CompareCode::kLeftNull);
  EXPECT_EQ(CompareValueBuffers(a, null, -1, false), CompareCode::kRightNull);
  EXPECT_EQ(CompareValueBuffers(null, null, -1, false), CompareCode::kBothNull);
  EXPECT_EQ(CompareValues(null, a, -1, false), -1);
  EXPECT_EQ(CompareValues(a, null, -1, false), 1);
  EXPECT_EQ(CompareValues(null, null, -1, false), 0);
  // No data without the null flag is an error and not a null, so the caller has to set is_null.
  ValueRef missing{nullptr, B::kInteger, false};
  EXPECT_EQ(NativeErrorOf([&] { CompareValueBuffers(a, missing, -1, false); }), 30140);
}

TEST(CompareValuesTest, MixedTypes) {
  struct Case {
    ValueRef left, right;
    CompareCode expected;
  };
  int32_t five = 5, two = 2, day = DateTimeToDateDays(plat::EncodeDate(2003, 2, 1));
  int8_t minus_five = -5;
  uint16_t word_three = 3;
  uint32_t cardinal_max = 4294967295u;
  // The low 32 bits of both 4294967296 and its negative are zero, so a comparison cut to 32 bits
  // would get their order against the cardinal wrong.
  int64_t large_five = 5, large_past_32 = 4294967296, large_minus = -4294967296;
  double two_and_half = 2.5;
  int16_t logical_one = 1, logical_true = -1;
  const Case cases[] = {
      // Text against a date is read as a date: as text it would sort after.
      {{"01/02/2003", B::kString, false}, {&day, B::kDate, false}, CompareCode::kEqual},
      {{"02/01/2003", B::kString, false}, {&day, B::kDate, false}, CompareCode::kLess},
      {{&five, B::kInteger, false}, {"5", B::kString, false}, CompareCode::kEqual},
      {{&five, B::kInteger, false}, {"10", B::kString, false}, CompareCode::kGreater},
      {{&two_and_half, B::kCurrency, false}, {&two, B::kInteger, false}, CompareCode::kGreater},
      {{&two, B::kInteger, false}, {&two_and_half, B::kCurrency, false}, CompareCode::kLess},
      {{&minus_five, B::kShortint, false}, {&word_three, B::kWord, false}, CompareCode::kLess},
      // Whole numbers against a 64-bit one compare by value, past 32 bits too.
      {{&five, B::kInteger, false}, {&large_five, B::kLargeint, false}, CompareCode::kEqual},
      {{&minus_five, B::kShortint, false}, {&large_five, B::kLargeint, false}, CompareCode::kLess},
      {{&large_past_32, B::kLargeint, false},
       {&cardinal_max, B::kCardinal, false},
       CompareCode::kGreater},
      {{&cardinal_max, B::kCardinal, false},
       {&large_minus, B::kLargeint, false},
       CompareCode::kGreater},
      {{&word_three, B::kWord, false}, {&large_five, B::kLargeint, false}, CompareCode::kLess},
      {{&word_three, B::kWord, false}, {&minus_five, B::kShortint, false}, CompareCode::kGreater},
      {{&logical_one, B::kLogical, false},
       {&logical_true, B::kLogical, false},
       CompareCode::kEqual},
      {{"ab", B::kMemo, false, 2}, {"ab", B::kMemo, false, 2}, CompareCode::kEqual},
      {{"ab", B::kMemo, false, 2}, {"abc", B::kString, false}, CompareCode::kLess},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareValueBuffers(c.left, c.right, -1, false), c.expected)
        << int(c.left.type) << " " << int(c.right.type);
  }
  EXPECT_EQ(NativeErrorOf([&] {
              CompareValueBuffers({&five, B::kInteger, false}, {"x", B::kBlob, false}, -1, false);
            }),
            30044);
  // Two blobs have equal types, so the search for a common type is skipped and the error comes
  // from the comparison itself: 30047 instead of 30044.
  EXPECT_EQ(NativeErrorOf([&] {
              CompareValueBuffers({"x", B::kBlob, false}, {"x", B::kBlob, false}, -1, false);
            }),
            30047);
  // The text is converted to a date first, so "x" fails as a conversion.
  EXPECT_EQ(NativeErrorOf([&] {
              CompareValueBuffers({&day, B::kDate, false}, {"x", B::kString, false}, -1, false);
            }),
            30051);
}

TEST(CompareValuesTest, TextPrefixAndCase) {
  auto text = [](const char* s) { return ValueRef{s, B::kString, false}; };
  // With a prefix of 2 both sides are "ab"; with 3, "abc" meets "abx".
  EXPECT_EQ(CompareValueBuffers(text("abcd"), text("abxx"), 2, false), CompareCode::kEqual);
  EXPECT_EQ(CompareValueBuffers(text("abcd"), text("abxx"), 3, false), CompareCode::kLess);
  EXPECT_EQ(CompareValueBuffers(text("ABC"), text("abc"), -1, true), CompareCode::kEqual);
  EXPECT_NE(CompareValueBuffers(text("ABC"), text("abc"), -1, false), CompareCode::kEqual);
  // Thai order, not byte order: a leading vowel sorts after its consonant.
  EXPECT_EQ(CompareValueBuffers(text("\xE0\xA1"), text("\xA2"), -1, false), CompareCode::kLess);
  EXPECT_EQ(CompareValueBuffers({u"\u0E40\u0E01", B::kWideString, false},
                                {u"\u0E02", B::kWideChar, false}, -1, false),
            CompareCode::kLess);
}

TEST(CompareValuesTest, FloatsAreTotallyOrdered) {
  const double values[] = {NAN, -INFINITY, -1.0, -0.0, 0.0, 2.5, INFINITY, NAN};
  for (double l : values) {
    for (double r : values) {
      CompareCode code =
          CompareValueBuffers({&l, B::kFloat, false}, {&r, B::kFloat, false}, -1, false);
      CompareCode reverse =
          CompareValueBuffers({&r, B::kFloat, false}, {&l, B::kFloat, false}, -1, false);
      // The two NaNs are expected to be equal, and so are -0.0 and 0.0.
      bool equal = (std::isnan(l) && std::isnan(r)) || l == r;
      EXPECT_EQ(code == CompareCode::kEqual, equal) << l << " " << r;
      // Swapping the sides must mirror the result, which plain < on NaN would not give.
      EXPECT_EQ(code == CompareCode::kLess, reverse == CompareCode::kGreater) << l << " " << r;
    }
  }
  double nan = NAN, big = 1e308;
  EXPECT_EQ(CompareValueBuffers({&nan, B::kFloat, false}, {&big, B::kFloat, false}, -1, false),
            CompareCode::kGreater);
}

}  // namespace
}  // namespace rz
