/*
 * Checks the date routines in both directions, with expected texts and messages given as code page
 * 874 bytes. Dates go to text and back, month lengths are compared with known leap years, and
 * refused input is followed to its outcome. ThaiStrToDate answers bad input with a box and the
 * date 0, so those cases read the texts that HeadlessDialogs collects, while the other routines
 * throw or return false.
 */
#include "app/shop/text/thai_date.h"

#include <gtest/gtest.h>

#include "platform/dialogs/headless_dialogs.h"
#include "platform/rtl/exception.h"

namespace app {
namespace {

// "ข้อมูล วัน เดือน ปี  ไม่ครบ"
const std::string kIncomplete =
    "\xa2\xe9\xcd\xc1\xd9\xc5 \xc7\xd1\xb9 \xe0\xb4\xd7\xcd\xb9 \xbb\xd5  \xe4\xc1\xe8\xa4\xc3\xba";
// "ข้ อ ม ู ล วัน เดือน ปี ผิด ต้องตรวจสอบทันที"
const std::string kWrong =
    "\xa2\xe9 \xcd \xc1 \xd9 \xc5 \xc7\xd1\xb9 \xe0\xb4\xd7\xcd\xb9 \xbb\xd5 \xbc\xd4\xb4 "
    "\xb5\xe9\xcd\xa7\xb5\xc3\xc7\xa8\xca\xcd\xba\xb7\xd1\xb9\xb7\xd5";

TEST(ThaiDateTest, DateToText) {
  EXPECT_EQ(ThaiDateStr(plat::EncodeDate(2007, 3, 5)), "05/03/2550");
  // The fraction 0.75 is a time of day, 18:00, and must not change or round up the date.
  EXPECT_EQ(ThaiDateStr(plat::EncodeDate(2000, 12, 31) + 0.75), "31/12/2543");
  EXPECT_EQ(ThaiDateStr(0), "  /  /    ");
  EXPECT_EQ(MonthStartStr(3, 2550), "01/03/2550");
  // 2551 - 543 = 2008, a leap year; 2550 gives 2007, which is not.
  EXPECT_EQ(MonthEndStr(2, 2551), "29/02/2551");
  EXPECT_EQ(MonthEndStr(2, 2550), "28/02/2550");
  EXPECT_EQ(MonthEndStr(4, 2550), "30/04/2550");
  EXPECT_EQ(MonthEndStr(12, 2550), "31/12/2550");
  EXPECT_THROW(MonthEndStr(13, 2550), plat::EConvertError);
  EXPECT_THROW(MonthEndStr(0, 2550), plat::EConvertError);
}

TEST(ThaiDateTest, LeapYearsFollowTheGregorianRule) {
  struct Case {
    int32_t be_year;
    int32_t february;
  };
  // The century years separate the Gregorian rule from a plain division by four: 1900 and 2100
  // have 28 days, while 2000 and 2400 divide by 400 and have 29.
  const Case kCases[] = {
      {2551, 29},  // 2008
      {2550, 28},  // 2007
      {2443, 28},  // 1900
      {2543, 29},  // 2000
      {2643, 28},  // 2100
      {2943, 29},  // 2400
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(DaysInMonth(2, c.be_year), c.february) << c.be_year;
    std::string month_end = MonthEndStr(2, c.be_year);
    EXPECT_EQ(month_end, ThaiDateText(c.february, 2, c.be_year));
    // Every routine agrees with the run-time date conversion.
    plat::HeadlessDialogs box;
    EXPECT_NE(ThaiStrToDate(month_end), 0) << month_end;
    EXPECT_TRUE(IsValidThaiDate(month_end)) << month_end;
    // One day past the month's end, 30 February in a leap year and 29 in others, must be refused.
    EXPECT_FALSE(IsValidThaiDate(ThaiDateText(c.february + 1, 2, c.be_year))) << c.be_year;
  }
}

TEST(ThaiDateTest, YearsOutsideTheCalendarAreRefused) {
  // The calendar runs from 1 to 9999 of the Christian era.
  EXPECT_EQ(MonthEndStr(1, 544), "31/01/544");
  // The year is written as given, neither padded nor cut, so 544 takes three digits and 10542
  // takes five.
  EXPECT_EQ(MonthEndStr(12, 10542), "31/12/10542");
  // 543 and 10543 lie just outside the limits. Subtracting 543 from INT32_MIN or INT32_MIN + 100
  // would overflow, so the range must be tested before the offset is taken off.
  for (int32_t be_year : {543, 10543, INT32_MIN, INT32_MIN + 100, INT32_MAX}) {
    EXPECT_THROW(MonthEndStr(2, be_year), plat::EConvertError) << be_year;
    EXPECT_THROW(DaysInMonth(2, be_year), plat::EConvertError) << be_year;
  }
  // DaysInMonth throws for such a year, but the validity check has to answer false.
  EXPECT_FALSE(IsValidThaiDate("01/01/0000"));
  EXPECT_FALSE(IsValidThaiDate("01/01/0543"));
  EXPECT_TRUE(IsValidThaiDate("01/01/0544"));
}

TEST(ThaiDateTest, TextToDate) {
  plat::HeadlessDialogs box;
  EXPECT_EQ(ThaiStrToDate("05/03/2550"), plat::EncodeDate(2007, 3, 5));
  // Outer blanks do not count towards the ten characters, so a trailing one is harmless.
  EXPECT_EQ(ThaiStrToDate("29/02/2551 "), plat::EncodeDate(2008, 2, 29));
  // A half-filled masked box leaves blanks beside the numbers.
  EXPECT_EQ(ThaiStrToDate("5 /3 /2550"), plat::EncodeDate(2007, 3, 5));
  EXPECT_TRUE(box.Texts().empty());

  struct Case {
    const char* text;
    const std::string& message;
  };
  // The length decides the message first: the empty mask trims to "/  /", four characters, and
  // counts as incomplete. " 05/03/2550" passes that test, but its characters 4-5 are "/0", which
  // is no number.
  const Case kRefused[] = {
      {"1/1/2550", kIncomplete},    {"  /  /    ", kIncomplete},
      {"05/03/25500", kIncomplete}, {"31/04/2550", kWrong},
      {"29/02/2550", kWrong},       {"aa/03/2550", kWrong},
      {"05/03/25x0", kWrong},       {"05-03-2550", kWrong},
      {"05/03/0500", kWrong},   // before the calendar begins
      {" 05/03/2550", kWrong},  // the parts are taken from the text as given
  };
  for (const Case& c : kRefused) {
    // A new box for each case lets the test require exactly one message.
    plat::HeadlessDialogs refused_box;
    EXPECT_EQ(ThaiStrToDate(c.text), 0) << c.text;
    EXPECT_EQ(refused_box.Texts(), std::vector<std::string>{c.message}) << c.text;
  }
}

TEST(ThaiDateTest, ValidDates) {
  struct Case {
    const char* text;
    bool valid;
  };
  // "1/1/2550" gives false rather than an exception, so the length is tested before the parts are
  // read. Day 00 passes because days have no lower test.
  const Case kCases[] = {
      {"29/02/2551", true},  {"29/02/2550", false}, {"31/04/2550", false}, {"00/01/2550", true},
      {"1/1/2550", false},   {"31/12/2550", true},  {"32/01/2550", false}, {"15/13/2550", false},
      {"15/00/2550", false}, {"29/02/2443", false}, {"  /  /    ", false}, {"01/01/2550  ", true},
  };
  for (const Case& c : kCases) EXPECT_EQ(IsValidThaiDate(c.text), c.valid) << c.text;
  for (const char* bad : {"aa/01/2550", "01/xx/2550", "01/01/25x0"}) {
    EXPECT_THROW(IsValidThaiDate(bad), plat::EConvertError) << bad;
  }
}

}  // namespace
}  // namespace app
