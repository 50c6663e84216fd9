/*
 * Checks the written layouts, the accepted and refused date and time texts, and currency rounding.
 */
#include "platform/rtl/date_text.h"

#include <gtest/gtest.h>

#include "platform/rtl/currency_text.h"
#include "platform/rtl/exception.h"

namespace plat {
namespace {

TEST(DateTextTest, Formats) {
  EXPECT_EQ(DateToStr(EncodeDate(2003, 2, 1)), "01/02/2003");
  EXPECT_EQ(TimeToStr(EncodeTime(7, 5, 9, 600)), "07:05:09");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2003, 2, 1) + EncodeTime(13, 0, 0, 0)), "01/02/2003 13:00:00");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2003, 2, 1)), "01/02/2003");
  EXPECT_EQ(DateToStr(EncodeDate(1, 1, 1)), "01/01/0001");
}

TEST(DateTextTest, ParsesAndRefuses) {
  EXPECT_EQ(StrToDate(" 1/2/2003 "), EncodeDate(2003, 2, 1));
  EXPECT_EQ(StrToTime("13:05"), EncodeTime(13, 5, 0, 0));
  EXPECT_EQ(StrToTime("13:05:07.5"), EncodeTime(13, 5, 7, 500));
  // Six hours are 21600000 of 86400000 milliseconds, exactly 0.25, so comparing doubles for
  // equality holds here.
  EXPECT_EQ(StrToDateTime("01/02/2003 06:00:00"), EncodeDate(2003, 2, 1) + 0.25);
  EXPECT_EQ(StrToDateTime("01/02/2003"), EncodeDate(2003, 2, 1));
  EXPECT_EQ(StrToDateTime("06:00"), 0.25);
  // 29/12/1899 is day -1, and its 06:00 is subtracted: -1 - 0.25 = -1.25.
  EXPECT_EQ(StrToDateTime("29/12/1899 06:00"), -1.25);
  // "24:00" fails as a date, is read again as a time and is then refused for its hour; "1/2" lacks
  // the second "/" and has no ":" either.
  for (const char* bad : {"", "31/02/2003", "1/2", "1-2-2003", "01/02/2003x", "24:00"}) {
    EXPECT_THROW(StrToDateTime(bad), EConvertError) << bad;
  }
  EXPECT_THROW(StrToDate("01/02/2003 06:00"), EConvertError);
  try {
    StrToTime("9");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'9' is not a valid time");
  }
}

TEST(CurrencyTextTest, FourDecimals) {
  EXPECT_EQ(CurrToStr(2.5), "2.5");
  EXPECT_EQ(CurrToStr(-3.0), "-3");
  // Scaled to 12345.6 ten-thousandths, which round to 12346.
  EXPECT_EQ(CurrToStr(1.23456), "1.2346");
  EXPECT_EQ(StrToCurr("1.23456"), 1.2346);
  EXPECT_EQ(StrToCurr(" -0.5 "), -0.5);
  EXPECT_THROW(StrToCurr("1,5"), EConvertError);
  // A valid double, so it is the currency limit that refuses it.
  EXPECT_THROW(StrToCurr("1e20"), EConvertError);
}

}  // namespace
}  // namespace plat
