#pragma once

// The money of a rental line and of a return, as the counter stores it
// (unrounded): screens and slips round only when they print.

#include <string>

#include "platform/rtl/date_time.h"

namespace app {

// The shop's VAT setting (veltosys.TYPE_VAT) as it bears on a line.
inline constexpr char kShopWithVat[] = "1";
inline constexpr char kShopWithoutVat[] = "0";

// Rental price after the member's discount in per cent (none when not
// above 0).
double DiscountedPrice(double list_price, double discount_percent);

struct LineAmounts {
  double total = 0;        // TOTAL, with VAT
  double tax = 0;          // TAX
  double grand_total = 0;  // GRAND_TOTAL = TOTAL - TAX
};

// The amounts of `quantity` at `price`: VAT inside the price in a VAT shop
// ("1") when `price_includes_vat`, on top of it otherwise; no VAT in a shop
// without VAT ("0"). Any other shop setting gives TOTAL and TAX 0.
LineAmounts AmountsOf(double price, double quantity, double tax_rate, bool price_includes_vat,
                      const std::string& type_vat);

// Whole days from `due` to `returned`; 0 when returned by the due date.
double DaysLate(plat::TDateTime returned, plat::TDateTime due);

// The most days late a return takes: more is a mistyped date, not a line
// kept out for centuries.
inline constexpr int kMaxDaysLate = 99999;

// The fine of a return: days late x fine per unit x quantity when late;
// otherwise the fine the line carries already.
double FineOf(double days_late, double fine_per_unit, double quantity, double stored_fine);

// What a return slip settles, with D its deposit total and F its fine
// total: the refund (D - F) or the payment (F - D); the other is none.
struct Settlement {
  double refund = 0;
  double payment = 0;
};
Settlement SettlementOf(double deposits, double fines);

}  // namespace app
