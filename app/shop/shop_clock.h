#pragma once

// Today's date as every window of the program sees it. Outside tests it is
// the system's date; a run of the whole program sets a day of its own, so the
// counter, the trade documents, billing and the reports all work on one day.

#include <functional>

#include "platform/rtl/date_time.h"

namespace app {

using ShopClock = std::function<plat::TDateTime()>;

// The program's date, without time of day.
plat::TDateTime ShopToday();

// Replaces the program's clock; an empty clock brings back the system's.
void SetShopClock(ShopClock clock);

}  // namespace app
