/*
 * Converts between calendar dates, times of day and a double counting days. Encoding counts the
 * days since year 1 and shifts them by kDateDelta, while times become a fraction of a day.
 * Decoding goes through DateTimeToTimeStamp, which checks the range and splits the double into
 * whole day and milliseconds, so DecodeDate, DecodeTime and DayOfWeek agree on the day.
 */
#include "platform/rtl/date_time.h"

#include <cmath>

#include "platform/rtl/exception.h"

namespace plat {
namespace {

// Lengths of the leap year cycles in days: 400 * 365 + 97, 100 * 365 + 24 and 4 * 365 + 1.
constexpr int32_t kDaysBefore400Years = 146097;
constexpr int32_t kDaysBefore100Years = 36524;
constexpr int32_t kDaysBefore4Years = 1461;

}  // namespace

bool IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int32_t DaysInAMonth(int32_t year, int32_t month) {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int32_t year, int32_t month, int32_t day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInAMonth(year, month)) {
    return false;
  }
  int32_t days = day;
  for (int32_t m = 1; m < month; ++m) days += DaysInAMonth(year, m);
  int32_t y = year - 1;
  // Adds the full years before this one with their leap days. For 30/12/1899, 1898 years give
  // 692770 + 474 - 18 + 4 = 693230, and day 364 of the year makes 693594, which is kDateDelta, so
  // the result is 0.
  days += y * 365 + y / 4 - y / 100 + y / 400;
  out = static_cast<TDateTime>(days - kDateDelta);
  return true;
}

TDateTime EncodeDate(int32_t year, int32_t month, int32_t day) {
  TDateTime out;
  if (!TryEncodeDate(year, month, day, out)) throw EConvertError("Invalid argument to date encode");
  return out;
}

void DecodeDate(TDateTime value, int32_t& year, int32_t& month, int32_t& day) {
  int32_t days = DateTimeToTimeStamp(value).date;
  // The range check lets through values just before 01/01/0001, which have no calendar date and
  // decode as zeros.
  if (days <= 0) {
    year = month = day = 0;
    return;
  }
  // Counts from 0 from here on, so that the divisions below give the number of complete cycles.
  --days;
  int32_t y = 1;
  y += (days / kDaysBefore400Years) * 400;
  days %= kDaysBefore400Years;
  int32_t centuries = days / kDaysBefore100Years;
  // That day has index 146096, which is exactly 4 * 36524; without the cap it would fall into a
  // fifth century.
  if (centuries == 4) centuries = 3;  // the last day of a 400-year cycle
  y += centuries * 100;
  days -= centuries * kDaysBefore100Years;
  y += (days / kDaysBefore4Years) * 4;
  days %= kDaysBefore4Years;
  int32_t years = days / 365;
  // Likewise index 1460 divided by 365 gives 4, though the cycle has only years 0 to 3.
  if (years == 4) years = 3;  // the last day of a leap year
  y += years;
  days -= years * 365;
  int32_t m = 1;
  while (days >= DaysInAMonth(y, m)) {
    days -= DaysInAMonth(y, m);
    ++m;
  }
  year = y;
  month = m;
  day = days + 1;
}

bool TryEncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec, TDateTime& out) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
      msec > 999) {
    return false;
  }
  // The integer part is at most 86399999 and fits int32_t; dividing by a double keeps the
  // fraction.
  out = (((hour * 60 + min) * 60 + sec) * 1000 + msec) / static_cast<double>(kMSecsPerDay);
  return true;
}

TDateTime EncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec) {
  TDateTime out;
  if (!TryEncodeTime(hour, min, sec, msec, out)) {
    throw EConvertError("Invalid argument to time encode");
  }
  return out;
}

void DecodeTime(TDateTime value, int32_t& hour, int32_t& min, int32_t& sec, int32_t& msec) {
  int32_t ms = DateTimeToTimeStamp(value).time;
  hour = ms / 3600000;
  min = ms / 60000 % 60;
  sec = ms / 1000 % 60;
  msec = ms % 1000;
}

TimeStamp DateTimeToTimeStamp(TDateTime value) {
  // Years 1 to 9999 and a day either side; anything else (a damaged stored
  // value, NaN) is no date and must not reach the integer conversions.
  if (!(value > -kDateDelta - 2.0 && value < 2958467.0)) {
    throw EConvertError("Invalid date and time value");
  }
  // Truncating towards zero keeps the day and the time apart for negative values: -1.25 gives day
  // -1 and 0.25, which is 21600000 ms.
  double whole = std::trunc(value);
  double ms = std::round(std::fabs(value - whole) * kMSecsPerDay);
  int32_t date = static_cast<int32_t>(kDateDelta + whole);
  int32_t time = static_cast<int32_t>(ms);
  if (time >= kMSecsPerDay) {
    time -= kMSecsPerDay;
    date += value < 0 ? -1 : 1;
  }
  return {date, time};
}

TDateTime TimeStampToDateTime(const TimeStamp& stamp) {
  double days = stamp.date - kDateDelta;
  double time = stamp.time / static_cast<double>(kMSecsPerDay);
  // Mirrors the split above: date 693593 with 21600000 ms is -1 - 0.25 = -1.25.
  return days < 0 ? days - time : days + time;
}

// Day 1, 01/01/0001, is a Monday and gives 1 % 7 + 1 = 2.
int32_t DayOfWeek(TDateTime value) { return DateTimeToTimeStamp(value).date % 7 + 1; }

}  // namespace plat
