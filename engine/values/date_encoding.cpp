#include "engine/values/date_encoding.h"

#include <cmath>

#include "platform/rtl/checked_math.h"

namespace rz {
namespace {

constexpr int32_t kDayOfZeroDateTime = 693594;

// The whole days (truncated toward zero) and the rounded milliseconds of
// the fraction, with a fraction that rounds to a whole day moved into the
// days.
TRZTimeStamp Split(plat::TDateTime value) {
  double whole = std::trunc(value);
  if (!(std::fabs(whole) < 2147483648.0)) throw plat::EIntOverflow();
  int64_t days = static_cast<int64_t>(whole);
  int64_t ms = static_cast<int64_t>(std::nearbyint((value - whole) * kMillisecondsPerDay));
  if (ms == kMillisecondsPerDay || ms == -kMillisecondsPerDay) {
    days += ms > 0 ? 1 : -1;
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
  return DateDaysToDateTime(stamp.date) + MillisecondsToTime(stamp.time);
}

TRZTimeStamp DateTimeToRZTimeStamp(plat::TDateTime value) {
  TRZTimeStamp split = Split(value);
  return {plat::CheckedAdd(split.date, kDayOfZeroDateTime), split.time};
}

}  // namespace rz
