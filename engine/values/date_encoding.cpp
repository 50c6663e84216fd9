#include "engine/values/date_encoding.h"

#include <cmath>

#include "platform/rtl/checked_math.h"

namespace rz {
namespace {

constexpr int32_t kDayOfZeroDateTime = 693594;

// The whole days of a TDateTime (truncated toward zero, as the calendar
// counts them on both sides of the zero day) and its time of day, the
// absolute fraction rounded to the millisecond. A time that rounds to a whole
// day is the next day's midnight, later in the calendar whatever the sign.
TRZTimeStamp Split(plat::TDateTime value) {
  double whole = std::trunc(value);
  if (!(std::fabs(whole) < 2147483648.0)) throw plat::EIntOverflow();
  int64_t days = static_cast<int64_t>(whole);
  int64_t ms = static_cast<int64_t>(std::nearbyint(std::fabs(value - whole) * kMillisecondsPerDay));
  if (ms == kMillisecondsPerDay) {
    ++days;
    ms = 0;
  }
  return {plat::CheckedCast<int32_t>(days), static_cast<int32_t>(ms)};
}

}  // namespace

plat::TDateTime DateDaysToDateTime(int32_t days) {
  return plat::CheckedSub(days, kDayOfZeroDateTime);
}

int32_t DateTimeToDateDays(plat::TDateTime value) {
  double whole = std::trunc(value);
  if (!(std::fabs(whole) < 2147483648.0)) throw plat::EIntOverflow();
  return plat::CheckedAdd(static_cast<int32_t>(whole), kDayOfZeroDateTime);
}

plat::TDateTime MillisecondsToTime(int32_t milliseconds) {
  double days = static_cast<double>(milliseconds) / kMillisecondsPerDay;
  return days - std::trunc(days);
}

int32_t TimeToMilliseconds(plat::TDateTime value) {
  if (!std::isfinite(value)) throw plat::EIntOverflow();
  return Split(value - std::trunc(value)).time;
}

plat::TDateTime RZTimeStampToDateTime(const TRZTimeStamp& stamp) {
  int64_t carried_days = stamp.time / kMillisecondsPerDay;
  int32_t time = stamp.time % kMillisecondsPerDay;
  if (time < 0) {
    --carried_days;
    time += kMillisecondsPerDay;
  }
  plat::TDateTime date = DateDaysToDateTime(plat::CheckedCast<int32_t>(stamp.date + carried_days));
  plat::TDateTime time_of_day = MillisecondsToTime(time);
  // Before the zero day the fraction counts away from zero.
  return date < 0 ? date - time_of_day : date + time_of_day;
}

TRZTimeStamp DateTimeToRZTimeStamp(plat::TDateTime value) {
  TRZTimeStamp split = Split(value);
  return {plat::CheckedAdd(split.date, kDayOfZeroDateTime), split.time};
}

}  // namespace rz
