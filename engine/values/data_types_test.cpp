/*
 * Checks the type table lookups, value sizes and type predicates, and also the copying of typed
 * values and the date conversions. The tests share no fixture or state. Expected engine errors are
 * raised inside lambdas, from which NativeErrorOf and CaughtERZ hand the error back for
 * comparison, while overflows of the checked arithmetic are matched by exception type.
 */
#include "engine/values/data_types.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/rz_exception.h"
#include "engine/base/test_helpers.h"
#include "engine/values/date_encoding.h"
#include "engine/values/value_buffer.h"
#include "platform/rtl/exception.h"

namespace rz {
namespace {

using A = AdvancedFieldType;
using B = BaseFieldType;
using F = TFieldType;

// Each case takes one declared type through three lookups; the kNone case checks their fallback
// results.
TEST(DataTypesTest, TableLookups) {
  struct Case {
    A advanced;
    B base;
    F field_type;
    const char* name;
  };
  // The first row with a code wins, so aliases never come back.
  const Case cases[] = {
      {A::kChar, B::kChar, F::ftFixedChar, "CHAR"},
      {A::kString, B::kString, F::ftString, "STRING"},
      {A::kWideChar, B::kWideChar, F::ftWideString, "WIDECHAR"},
      {A::kShortint, B::kShortint, F::ftSmallint, "SHORTINT"},
      {A::kByte, B::kByte, F::ftWord, "BYTE"},
      {A::kCardinal, B::kCardinal, F::ftLargeint, "CARDINAL"},
      {A::kAutoinc, B::kInteger, F::ftAutoInc, "AUTOINC"},
      {A::kAutoincLargeint, B::kLargeint, F::ftLargeint, "AUTOINCLARGEINT"},
      {A::kFloat, B::kFloat, F::ftFloat, "FLOAT"},
      {A::kTimeStamp, B::kDateTime, F::ftTimeStamp, "TIMESTAMP"},
      {A::kGraphic, B::kBlob, F::ftGraphic, "GRAPHIC"},
      {A::kWideMemo, B::kWideMemo, F::ftBlob, "WIDEMEMO"},
      {A::kGuid, B::kChar, F::ftGuid, "GUID"},
      {A::kNone, B::kNone, F::ftUnknown, "Unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdvancedToBaseFieldType(c.advanced), c.base) << c.name;
    EXPECT_EQ(AdvancedToFieldType(c.advanced), c.field_type) << c.name;
    EXPECT_EQ(AdvancedFieldTypeName(c.advanced), c.name);
  }
  // 37 is one past kGuid, the highest code. The enum has a fixed underlying type, so the cast
  // itself is valid.
  EXPECT_EQ(AdvancedFieldTypeName(static_cast<A>(37)), "Unknown");
  EXPECT_EQ(BaseFieldTypeName(B::kChar), "CHAR");
  EXPECT_EQ(BaseFieldTypeName(B::kNone), "Unknown");
  EXPECT_EQ(BaseToAdvancedFieldType(B::kChar), A::kChar);
  EXPECT_EQ(BaseToAdvancedFieldType(B::kString), A::kString);
  EXPECT_EQ(BaseToAdvancedFieldType(B::kMemo), A::kMemo);
  EXPECT_EQ(BaseToAdvancedFieldType(B::kWideMemo), A::kWideMemo);
  // Round trips through the framework type can change the type.
  EXPECT_EQ(FieldTypeToAdvancedFieldType(F::ftBCD), A::kFloat);
  // kWideMemo becomes ftBlob, and the BLOB row is the first with that type.
  EXPECT_EQ(FieldTypeToAdvancedFieldType(AdvancedToFieldType(A::kWideMemo)), A::kBlob);
  EXPECT_EQ(FieldTypeToAdvancedFieldType(F::ftMemo), A::kMemo);
  EXPECT_EQ(FieldTypeToAdvancedFieldType(F::ftWord), A::kWord);
  EXPECT_EQ(NativeErrorOf([] { FieldTypeToAdvancedFieldType(F::ftCursor); }), 30289);
  EXPECT_EQ(AdvancedFieldTypeByName("varchar2"), A::kString);
  EXPECT_EQ(AdvancedFieldTypeByName("Money"), A::kCurrency);
  EXPECT_EQ(AdvancedFieldTypeByName("TEXT"), A::kNone);
}

TEST(DataTypesTest, Sizes) {
  EXPECT_EQ(GetDataTypeSize(B::kWideChar, 10), 22);
  EXPECT_EQ(GetDataTypeSize(B::kString, 10), 11);
  EXPECT_EQ(GetDataTypeSize(B::kBytes, 7), 7);
  EXPECT_EQ(GetDataTypeSize(B::kLogical, 0), 2);
  EXPECT_EQ(GetDataTypeSize(B::kExtended, 0), 10);
  EXPECT_EQ(GetDataTypeSize(B::kDateTime, 0), 8);
  // The addition gives 1073741824 and still fits; doubling it gives 2147483648, one more than an
  // int32 holds.
  EXPECT_THROW(GetDataTypeSize(B::kWideString, INT32_MAX / 2), plat::EIntOverflow);
  const ERZException e = CaughtERZ([] { GetDataTypeSize(B::kNone, 0); });
  EXPECT_EQ(e.NativeError(), 30050);
  // kNone has no row, so its name in the text is Unknown; the error number follows at the end.
  EXPECT_EQ(e.Message(), "Unknown DataType: 'Unknown' - Native error: 30050");
}

// Several values sit at the edges of the code ranges: kTimeStamp (28) ends the first comparable
// range, kGraphic (32) lies just before the second, kMemo (33) begins it and kGuid (36) lies just
// after it.
TEST(DataTypesTest, Predicates) {
  EXPECT_TRUE(IsNumericBaseType(B::kCurrency));
  EXPECT_FALSE(IsNumericBaseType(B::kLogical));
  EXPECT_TRUE(IsStringOrBytesAdvancedType(A::kGuid));
  EXPECT_TRUE(IsComparableAdvancedType(A::kTimeStamp));
  EXPECT_TRUE(IsComparableAdvancedType(A::kMemo));
  EXPECT_FALSE(IsComparableAdvancedType(A::kGraphic));
  EXPECT_FALSE(IsComparableAdvancedType(A::kGuid));
}

TEST(DataTypesTest, CopyTypedValue) {
  ValueBuffer text = CopyTypedValue(B::kString, "abc");
  // Three characters and the terminator. ASSERT_EQ stops the test on a wrong size, before the data
  // is read.
  ASSERT_EQ(text.size, 4);
  EXPECT_STREQ(reinterpret_cast<char*>(text.data.get()), "abc");
  // A text without a terminator inside its buffer is cut there.
  ValueBuffer cut = CopyTypedValue(B::kChar, "abcdef", 3);
  ASSERT_EQ(cut.size, 4);
  EXPECT_STREQ(reinterpret_cast<char*>(cut.data.get()), "abc");
  ValueBuffer wide = CopyTypedValue(B::kWideString, u"ab");
  // Two characters and a terminator of two bytes each.
  EXPECT_EQ(wide.size, 6);
  int32_t n = -7;
  ValueBuffer integer = CopyTypedValue(B::kInteger, &n);
  ASSERT_EQ(integer.size, 4);
  EXPECT_EQ(std::memcmp(integer.data.get(), &n, 4), 0);
  // The zero byte in the middle must survive, so the data is given with its length and compared
  // with memcmp.
  ValueBuffer bytes = CopyTypedValue(B::kVarBytes, "\x01\x00\x02", 3);
  ASSERT_EQ(bytes.size, 3);
  EXPECT_EQ(std::memcmp(bytes.data.get(), "\x01\x00\x02", 3), 0);
  // Bytes without a length are refused instead of becoming no value.
  EXPECT_EQ(NativeErrorOf([] { CopyTypedValue(B::kBytes, "x"); }), 30054);
  EXPECT_EQ(NativeErrorOf([] { CopyTypedValue(B::kNone, "x"); }), 30050);
}

TEST(DateEncodingTest, Conversions) {
  // Day 693594 is the zero of the floating-point date, 30/12/1899; day 1 is 1 January of year 1.
  EXPECT_EQ(DateDaysToDateTime(693594), 0.0);
  EXPECT_EQ(DateTimeToDateDays(plat::EncodeDate(1, 1, 1)), 1);
  EXPECT_EQ(DateTimeToDateDays(-1.25), 693593);
  // Before the zero day the fraction is still the time of day: -1.25 is
  // 29/12/1899 06:00.
  EXPECT_EQ(TimeToMilliseconds(-1.25), 21600000);
  TRZTimeStamp stamp = DateTimeToRZTimeStamp(-1.25);
  EXPECT_EQ(stamp.date, 693593);
  EXPECT_EQ(stamp.time, 21600000);
  EXPECT_EQ(RZTimeStampToDateTime(stamp), -1.25);
  EXPECT_EQ(RZTimeStampToDateTime({693594, 21600000}), 0.25);
  EXPECT_EQ(RZTimeStampToDateTime({693592, 0}), -2.0);
  // -0.25 is 30/12/1899 06:00 as well.
  stamp = DateTimeToRZTimeStamp(-0.25);
  EXPECT_EQ(stamp.date, 693594);
  EXPECT_EQ(stamp.time, 21600000);
  // Milliseconds outside the day move into the days, whichever the sign.
  EXPECT_EQ(RZTimeStampToDateTime({693594, -3600000}), -1.0 - 23.0 / 24);
  // The full day moves 693593 to 693594, and the 21600000 ms left are six hours, 0.25.
  EXPECT_EQ(RZTimeStampToDateTime({693593, kMillisecondsPerDay + 21600000}), 0.25);
  EXPECT_EQ(MillisecondsToTime(64800000), 0.75);
  EXPECT_EQ(TimeToMilliseconds(0.75), 64800000);
  // 23:59:59.9996 rounds to a whole day: it is the next day's midnight.
  double late = 5.0 + 86399999.6 / kMillisecondsPerDay;
  EXPECT_EQ(TimeToMilliseconds(late), 0);
  stamp = DateTimeToRZTimeStamp(late);
  EXPECT_EQ(stamp.date, 693594 + 6);
  EXPECT_EQ(stamp.time, 0);
  // 29/12/1899 23:59:59.9996 is midnight of the day after.
  stamp = DateTimeToRZTimeStamp(-1.0 - 86399999.6 / kMillisecondsPerDay);
  EXPECT_EQ(stamp.date, 693594);
  EXPECT_EQ(stamp.time, 0);
  EXPECT_THROW(DateDaysToDateTime(kNoDateDay), plat::EIntOverflow);
  EXPECT_THROW(DateTimeToDateDays(3e9), plat::EIntOverflow);
  // Adding 693594 gives 2147483648, one past the int32 range, whereas 3e9 is too large even before
  // the addition.
  EXPECT_THROW(DateTimeToDateDays(2147483647.0 - 693594 + 1), plat::EIntOverflow);
}

}  // namespace
}  // namespace rz
