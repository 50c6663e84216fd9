#include "app/reports/rental_report_totals.h"

#include <cmath>

#include "platform/rtl/format_float.h"

namespace app {

int64_t WholeQuantity(double quantity) {
  // Under the default rounding mode halves go to the even neighbour.
  return static_cast<int64_t>(std::nearbyint(quantity));
}

int64_t TenThousandths(double amount) { return std::llround(amount * 10000); }

std::string MoneyText(int64_t ten_thousandths) {
  return plat::FormatFloat("##,###,###.##", static_cast<double>(ten_thousandths) / 10000);
}

}  // namespace app
