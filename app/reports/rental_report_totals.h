#pragma once

// The figures the rental reports add up: quantities count as whole numbers
// (halves to the even neighbour, so 1.5 and 2.5 both count as 2) and money
// is added in ten-thousandths of a baht, so that a long sum never drifts.

#include <cstdint>
#include <string>

namespace app {

int64_t WholeQuantity(double quantity);
// The amount to four decimals (halves away from zero), in ten-thousandths.
int64_t TenThousandths(double amount);
// A sum of ten-thousandths as the panels and reports show money,
// "##,###,###.##".
std::string MoneyText(int64_t ten_thousandths);

}  // namespace app
