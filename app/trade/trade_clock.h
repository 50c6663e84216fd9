#pragma once

// Today's date for the trade windows; tests give a fixed one.

#include <functional>

#include "platform/rtl/date_time.h"

namespace app {

using TradeClock = std::function<plat::TDateTime()>;

// The date of the system's clock, without time of day.
TradeClock SystemClock();

}  // namespace app
