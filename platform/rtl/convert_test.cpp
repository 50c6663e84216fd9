/*
 * Pins down which texts the integer and floating point parsers accept and refuse, and how doubles
 * are written back.
 */
#include "platform/rtl/convert.h"

#include <gtest/gtest.h>

#include "platform/rtl/exception.h"

namespace plat {
namespace {

TEST(ConvertTest, Integers) {
  EXPECT_EQ(StrToInt("42"), 42);
  EXPECT_EQ(StrToInt("  -17"), -17);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("0x10"), 16);
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  // "2147483648" fits 64 bits but not 32, "12 " has a trailing blank, and "-" and "$" have no
  // digit after the prefix.
  for (const char* bad : {"", " ", "12 ", "2147483648", "1.5", "abc", "-", "$"}) {
    EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
  }
  EXPECT_EQ(StrToIntDef("x", -1), -1);
}

TEST(ConvertTest, FloatsUseAPointWhateverTheLocale) {
  EXPECT_EQ(StrToFloat(" 1.5 "), 1.5);
  EXPECT_EQ(StrToFloat("-.25"), -0.25);
  EXPECT_EQ(StrToFloat("1e3"), 1000);
  EXPECT_EQ(StrToFloat("+7."), 7);
  for (const char* bad : {"", ".", "1,5", "1e", "inf", "nan", "0x10", "1e999", "1.2.3"}) {
    EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
  }
  EXPECT_EQ(FloatToStr(2.5), "2.5");
  EXPECT_EQ(FloatToStr(-100), "-100");
  // The sum is slightly above 0.3; the difference lies beyond the 15 digits kept.
  EXPECT_EQ(FloatToStr(0.1 + 0.2), "0.3");
}

}  // namespace
}  // namespace plat
