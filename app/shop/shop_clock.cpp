/*
 * Gives the program's current date from one shared clock, which starts empty; while it is empty,
 * the system clock supplies the date.
 */
#include "app/shop/shop_clock.h"

#include <chrono>
#include <cmath>

namespace app {
namespace {

plat::TDateTime SystemDate() {
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const std::chrono::year_month_day date{today};
  return plat::EncodeDate(static_cast<int32_t>(date.year()),
                          static_cast<int32_t>(static_cast<unsigned>(date.month())),
                          static_cast<int32_t>(static_cast<unsigned>(date.day())));
}

ShopClock& ProgramClock() {
  static ShopClock clock;
  return clock;
}

}  // namespace

plat::TDateTime ShopToday() {
  const ShopClock& clock = ProgramClock();
  // The floor drops any time of day a set clock returns: 45000.75 becomes 45000.
  return clock ? std::floor(clock()) : SystemDate();
}

void SetShopClock(ShopClock clock) { ProgramClock() = std::move(clock); }

}  // namespace app
