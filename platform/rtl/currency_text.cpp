/*
 * Rounds amounts to four decimals by scaling to ten-thousandths and back, on top of the double
 * conversions.
 */
#include "platform/rtl/currency_text.h"

#include <cmath>

#include "platform/rtl/convert.h"
#include "platform/rtl/exception.h"

namespace plat {
namespace {

// The largest amount a currency holds: 922337203685477.5807.
constexpr double kCurrencyLimit = 922337203685477.5807;

}  // namespace

double RoundCurrency(double amount) { return std::nearbyint(amount * 10000) / 10000; }

std::string CurrToStr(double amount) { return FloatToStr(RoundCurrency(amount)); }

double StrToCurr(std::string_view text) {
  double amount = StrToFloat(text);
  // The limit is tested before rounding; written as a negated "<=", the test would refuse a NaN as
  // well.
  if (!(std::fabs(amount) <= kCurrencyLimit)) {
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  }
  return RoundCurrency(amount);
}

}  // namespace plat
