#pragma once

#include <string>
#include <string_view>

// Currency amounts <-> text: at most four decimals, "." as the decimal
// separator. Amounts are held in a double.
namespace plat {

// The amount rounded to four decimals, without trailing zeros ("2.5", "-3").
std::string CurrToStr(double amount);
// A decimal number (as StrToFloat) rounded to four decimals. Raises
// EConvertError "'%s' is not a valid floating point value", also for an
// amount beyond the currency range.
double StrToCurr(std::string_view text);

// Rounds to four decimals, an exact half to even.
double RoundCurrency(double amount);

}  // namespace plat
