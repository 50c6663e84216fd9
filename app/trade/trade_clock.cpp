/*
 * Makes a callable that reads the system clock anew at each call, so one kept over a change of day
 * gives the new date.
 */
#include "app/trade/trade_clock.h"

#include <chrono>

namespace app {

TradeClock SystemClock() {
  return [] {
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const std::chrono::year_month_day date{today};
    return plat::EncodeDate(static_cast<int32_t>(date.year()),
                            static_cast<int32_t>(static_cast<unsigned>(date.month())),
                            static_cast<int32_t>(static_cast<unsigned>(date.day())));
  };
}

}  // namespace app
