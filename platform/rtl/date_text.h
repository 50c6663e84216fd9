#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/date_time.h"

// Date and time <-> text in the engine's fixed formats: dates dd/mm/yyyy,
// times hh:nn:ss. No process-wide setting is read or changed.
namespace plat {

std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
// The date, then a blank and the time unless the time is exactly midnight.
std::string DateTimeToStr(TDateTime value);

// d/m/y with one or two digit day and month and a one to four digit year,
// blanks allowed before each number and "/". Raises EConvertError "'%s' is not a valid date".
TDateTime StrToDate(std::string_view text);
// h:n, h:n:s or h:n:s.zzz. Raises EConvertError "'%s' is not a valid time".
TDateTime StrToTime(std::string_view text);
// A date, a time, or a date and a time separated by blanks. Raises
// EConvertError "'%s' is not a valid date and time".
TDateTime StrToDateTime(std::string_view text);

}  // namespace plat
