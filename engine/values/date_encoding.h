#pragma once

#include <cstdint>

#include "platform/rtl/date_time.h"

// The engine's date and time encodings, shared by values, records and keys:
// a day number (day 1 is 01/01/0001, TDateTime 0.0 is day 693594) and
// milliseconds since midnight, 0 to 86399999 also before 30/12/1899, so that
// a date-time orders by day and then by time. A TDateTime before that day
// keeps the time of day in its absolute fraction (-1.25 is 29/12/1899 06:00).
namespace rz {

constexpr int32_t kMillisecondsPerDay = 86400000;
// The day number of a DATETIME that has no date part.
constexpr int32_t kNoDateDay = INT32_MIN;

struct TRZTimeStamp {
  int32_t date;
  int32_t time;
};

// Conversions that do not fit raise the run-time integer-overflow error.
plat::TDateTime DateDaysToDateTime(int32_t days);
int32_t DateTimeToDateDays(plat::TDateTime value);
plat::TDateTime MillisecondsToTime(int32_t milliseconds);
// The time of day in milliseconds (exact halves to even), 0 to 86399999; a
// time that rounds to a whole day is the next day's midnight, 0.
int32_t TimeToMilliseconds(plat::TDateTime value);
// Milliseconds outside 0 to 86399999 move whole days into the day number
// (negative ones into earlier days).
plat::TDateTime RZTimeStampToDateTime(const TRZTimeStamp& stamp);
// A time that rounds to a whole day carries into the day number.
TRZTimeStamp DateTimeToRZTimeStamp(plat::TDateTime value);

}  // namespace rz
