#pragma once

#include <cstdint>

namespace plat {

// A point in time as days since 30/12/1899 00:00; the fraction is the time
// of day. For values before that day the whole part is the day (counting
// back) and the absolute fraction is still the time of day.
using TDateTime = double;

constexpr int32_t kMSecsPerDay = 86400000;
// Days from 01/01/0001 to 30/12/1899.
constexpr int32_t kDateDelta = 693594;

bool IsLeapYear(int32_t year);
// 28 to 31; 0 for a month outside 1-12.
int32_t DaysInAMonth(int32_t year, int32_t month);

bool TryEncodeDate(int32_t year, int32_t month, int32_t day, TDateTime& out);
// Raises EConvertError for a date that does not exist (years 1-9999).
TDateTime EncodeDate(int32_t year, int32_t month, int32_t day);
void DecodeDate(TDateTime value, int32_t& year, int32_t& month, int32_t& day);

bool TryEncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec, TDateTime& out);
// Raises EConvertError for a time outside 00:00:00.000-23:59:59.999.
TDateTime EncodeTime(int32_t hour, int32_t min, int32_t sec, int32_t msec);
// Rounds to the millisecond; a time that rounds up to midnight carries into
// the next day and decodes as 00:00:00.000.
void DecodeTime(TDateTime value, int32_t& hour, int32_t& min, int32_t& sec, int32_t& msec);

// Whole days since 01/01/0001 (day 1) and milliseconds into the day, with a
// time that rounds to a whole day carried into the next day. A value outside
// the calendar (or NaN) raises EConvertError, as do the decoders built on it.
struct TimeStamp {
  int32_t date;
  int32_t time;
};
TimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TimeStamp& stamp);

// Day of the week, 1 = Sunday .. 7 = Saturday.
int32_t DayOfWeek(TDateTime value);

}  // namespace plat
