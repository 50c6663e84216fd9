#pragma once

#include <string>
#include <string_view>
#include <vector>

// Due dates and period ends from the shop's term keywords: "สด" (cash),
// "<n> ว." (n days), "<n> ด." (n months), "<n> ป." (n years). Dates are
// dd/mm/yyyy texts with the Buddhist-era year, in code page 874.
namespace app {

// The due date of a document dated `date` on a payment term: the date itself
// for "สด" and for any term not offered ("3 ว.", "7 ว.", "15 ว.", "30 ว.",
// "45 ว.", "60 ว.", "90 ว.", "120 ว." add days; "0 ด." to "6 ด." give the end
// of the month that many months on). An empty date, or one of blanks and "/"
// alone such as "  /  /    ", is given back as it is. Raises
// plat::EConvertError when a part of the date is not a whole number, or when
// a month's end falls outside the calendar.
std::string DueDateByTerm(std::string_view date, std::string_view term);

// The 16 terms offered (those DueDateByTerm knows), as term lists show them:
// "สด", the day terms, then the month terms.
const std::vector<std::string>& PaymentTerms();

// The last day of a period that begins on `start` and counts the start day:
// "3 ว." to "180 ว." in days, "1 ด." to "6 ด." in months, "1 ป." to "3 ป." in
// years. An empty or unknown term gives the start itself. Raises
// plat::EConvertError when a part of the start is not a whole number.
std::string PeriodEndByTerm(std::string_view start, std::string_view term);

}  // namespace app
