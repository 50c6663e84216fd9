#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/date_time.h"

namespace plat {

// Formats a date-time by a display picture of date and time fields: d, dd
// (day), m, mm (month), yy, yyyy (year), h, hh (hour), n, nn (minute), s, ss
// (second), z, zzz (millisecond); an "m" right after an hour means minutes.
// Text in single or double quotes and every other character is copied as
// it stands. Letters are matched without regard to case.
std::string FormatDateTime(std::string_view picture, TDateTime value);

}  // namespace plat
