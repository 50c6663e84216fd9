#pragma once

// The arithmetic of trade documents: quantity-break prices, line amounts,
// document totals with VAT and discount, the bill-group key, the money
// status and the stock test. Nothing is rounded: only printed and shown
// texts are, by their formats.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The VAT rate of every line the trade window writes.
constexpr double kLineTaxRate = 7;

// scale.SCALE1 to SCALE5 and the item's prices for reaching each.
struct PriceBreaks {
  std::array<double, 5> thresholds{};  // 0 when the scale table is empty
};
struct ItemPrices {
  double sprice = 0;  // product.PRO_SPRICE
  double sp2 = 0, sp3 = 0, sp4 = 0, sp5 = 0;
};

// The unit price of a sale line of `quantity`: the price of the highest
// break reached (SP5 at SCALE5 down to SPRICE at SCALE1), none below SCALE1.
// A threshold of 0 above SCALE1 is no break, so an empty scale table sells
// everything at SPRICE.
std::optional<double> PriceForQuantity(const PriceBreaks& breaks, const ItemPrices& prices,
                                       double quantity);

// What a line stores of its amounts, from quantity, unit price and discount
// percent: PRICE the net, TAX and TOTAL by the document kind and the line's
// V_STATUS ("0" VAT on top, "1" VAT inside the price, anything else none).
struct LineAmounts {
  double price = 0;
  double tax = 0;
  double total = 0;
};
LineAmounts LineAmountsFor(int32_t kind, const std::string& v_status, double quantity,
                           double unit_price, double discount_percent);

// A document's TOTAL, DISCOUNT, TAX and SUM_TOTAL.
struct DocumentTotals {
  double total = 0;
  double discount = 0;
  double tax = 0;
  double sum_total = 0;
};

// A document's figures as the sums of its lines' stored ones: on kinds 2
// and 4 TOTAL the amounts before VAT, TAX the lines' VAT and SUM_TOTAL their
// totals; on kinds 1 and 3 TOTAL the nets less the document discount in
// baht. A document without lines sums to 0 whatever its discount.
DocumentTotals SumOfLines(int32_t kind, const std::vector<LineAmounts>& lines,
                          double document_discount);

// What a document's totals took off as its discount, as the window and
// every printout show it: on kinds 1 and 3 TOTAL less SUM_TOTAL (none on a
// document without lines, whose discount found no goods), none on the VAT
// kinds.
double AppliedDiscount(int32_t kind, const DocumentTotals& totals);

// The header's TAX_RATE: 7 unless the VAT mode is "0".
double HeaderTaxRate(const std::string& vat_mode);

// The bill-group key P_BILL: "0", the due year's last two digits, the due
// month, the kind digit of `inv_no` (its 5th character) and the party code.
std::string BillGroup(const std::string& due_date, const std::string& inv_no,
                      const std::string& party_code);

// The payment term that means cash ("สด").
inline constexpr char kCashTerm[] = "\xca\xb4";

// FG_OK of a saved header: 1 (money received) on cash, else 0.
int32_t MoneyStatus(const std::string& term);

// The stock left after a line changes from `previous` to `wanted` pieces of
// an item whose stock shown is `shown`: sales take the difference out,
// intakes put it in.
double RemainingStock(int32_t kind, double shown, double previous, double wanted);

}  // namespace app
