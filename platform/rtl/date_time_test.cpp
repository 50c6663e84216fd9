/*
 * Checks the day count against known dates in both directions, the refusal of dates, times and
 * values outside the calendar, and the rounding of the time of day.
 */
#include "platform/rtl/date_time.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/rtl/exception.h"

namespace plat {
namespace {

TEST(DateTimeTest, EncodesAndDecodesKnownDays) {
  struct Case {
    int32_t y, m, d;
    double value;
  };
  // The list takes in both ends of the calendar, the zero day with its neighbour before it, a leap
  // day in a year divisible by 400, and 1 March of 2100, which has no leap day.
  const Case cases[] = {
      {1899, 12, 30, 0},  {1900, 1, 1, 2},         {2000, 2, 29, 36585}, {2007, 3, 5, 39146},
      {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1899, 12, 29, -1},   {2100, 3, 1, 73110},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
    int32_t y, m, d;
    DecodeDate(c.value, y, m, d);
    // Folds the three parts into one number, such as 20070305, so one comparison covers them all.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.value;
  }
}

TEST(DateTimeTest, RefusesDaysThatDoNotExist) {
  EXPECT_THROW(EncodeDate(2100, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2007, 4, 31), EConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_EQ(DaysInAMonth(2000, 2), 29);
  EXPECT_EQ(DaysInAMonth(1900, 2), 28);
  int32_t y, m, d;
  // NaN fails both range comparisons and is refused along with the two values that are far too
  // large or small.
  for (double bad : {1e300, -1e12, std::nan("")}) {
    EXPECT_THROW(DecodeDate(bad, y, m, d), EConvertError) << bad;
  }
}

TEST(DateTimeTest, TimeOfDayRoundsAndCarries) {
  int32_t h, n, s, ms;
  DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, ms);
  EXPECT_EQ((std::array{h, n, s, ms}), (std::array{13, 45, 30, 250}));
  // Before 30/12/1899 the fraction still counts forward from midnight.
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(h, 6);
  // 23:59:59.9996 rounds to the next midnight.
  TimeStamp stamp = DateTimeToTimeStamp(1.0 - 0.0004 / 86400);
  // The value is 0.4 ms short of day 1, so 86399999.6 ms round to a full day and carry.
  EXPECT_EQ(stamp.date, kDateDelta + 1);
  EXPECT_EQ(stamp.time, 0);
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 12)), 7);  // a Saturday
}

}  // namespace
}  // namespace plat
