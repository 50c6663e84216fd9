#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/date_time.h"

// Dates as the shop writes them: dd/mm/yyyy with the Buddhist-era year
// (Gregorian year + 543), in code page 874 text.
namespace app {

constexpr int32_t kBuddhistEraOffset = 543;

// The text of the empty date, the date value 0.
constexpr char kEmptyThaiDate[] = "  /  /    ";

struct ThaiDateParts {
  int32_t day;
  int32_t month;
  int32_t year;  // Buddhist era
};

// Characters 1-2, 4-5 and 7-10 of a date text as whole numbers; neither the
// separators nor the date itself are tested. Raises plat::EConvertError for
// a part that is not a whole number.
ThaiDateParts ReadThaiDateParts(std::string_view text);

// Raises plat::EConvertError for a month outside 1-12.
void RequireMonth(int32_t month);

// Days of a month of a Buddhist-era year, February by the Gregorian leap
// rule of the Christian year (be_year - 543), as the run-time calendar counts
// them. Raises plat::EConvertError for a month outside 1-12 and for a year
// outside the calendar (544-10542, Christian years 1-9999).
int32_t DaysInMonth(int32_t month, int32_t be_year);

// Two-digit day "/" two-digit month "/" the year as given.
std::string ThaiDateText(int32_t day, int32_t month, int32_t year);

// The date's text; the date value 0 gives kEmptyThaiDate.
std::string ThaiDateStr(plat::TDateTime date);

// The date of a date text. A text that is not 10 characters long without its
// outer blanks, or that does not give an existing date, is reported in an
// information box and gives the empty date (0).
plat::TDateTime ThaiStrToDate(std::string_view text);

// Whether a 10-character date text names month 1-12 of a year of the
// calendar and a day not above the month's length (a day is not tested from
// below). Raises plat::EConvertError for a part that is not a whole number.
bool IsValidThaiDate(std::string_view text);

// The text of the last day of a month (1-12) of a Buddhist-era year; raises
// as DaysInMonth does.
std::string MonthEndStr(int32_t month, int32_t be_year);

// The text of the first day of a month of a year, the year as given.
std::string MonthStartStr(int32_t month, int32_t year);

}  // namespace app
