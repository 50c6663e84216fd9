/*
 * Works out discount, VAT split, days late, fine and settlement as stateless functions on plain
 * doubles, so a caller passes one result on to the next: DaysLate feeds FineOf, and summed fines
 * feed SettlementOf.
 */
#include "app/counter/rental_money.h"

#include <cmath>

namespace app {

double DiscountedPrice(double list_price, double discount_percent) {
  if (discount_percent > 0) return list_price - discount_percent * list_price / 100;
  return list_price;
}

LineAmounts AmountsOf(double price, double quantity, double tax_rate, bool price_includes_vat,
                      const std::string& type_vat) {
  const double amount = price * quantity;
  LineAmounts line;
  if (type_vat == kShopWithVat) {
    if (price_includes_vat) {
      // Takes the VAT out of the price: 18 at 7 per cent gives 18 - 18 / 1.07, about 1.18.
      line.tax = amount - amount / ((tax_rate + 100) / 100);
      line.total = amount;
    } else {
      line.tax = amount * tax_rate / 100;
      line.total = amount + line.tax;
    }
  } else if (type_vat == kShopWithoutVat) {
    line.total = amount;
  }
  line.grand_total = line.total - line.tax;
  return line;
}

double DaysLate(plat::TDateTime returned, plat::TDateTime due) {
  // Flooring drops the time of day first: 100.2 against 99.9 is 1 day late, not 0.
  const double days = std::floor(returned) - std::floor(due);
  return days > 0 ? days : 0;
}

double FineOf(double days_late, double fine_per_unit, double quantity, double stored_fine) {
  return days_late > 0 ? days_late * fine_per_unit * quantity : stored_fine;
}

Settlement SettlementOf(double deposits, double fines) {
  Settlement settlement;
  if (fines < deposits) settlement.refund = deposits - fines;
  if (fines > deposits) settlement.payment = fines - deposits;
  return settlement;
}

}  // namespace app
