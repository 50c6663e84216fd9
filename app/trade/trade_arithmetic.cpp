/*
 * Works out trade amounts from the arguments alone, with no shared state. Each line's price, tax
 * and total come first, then are summed into the document's totals, from which the applied
 * discount is read back. The document kind decides whether VAT counts or a document discount comes
 * off.
 */
#include "app/trade/trade_arithmetic.h"

#include "app/trade/trade_kind.h"

namespace app {
namespace {

// The VAT contained in a VAT-inclusive amount.
double VatInside(double amount, double rate) { return amount - amount / ((rate + 100) / 100); }

}  // namespace

std::optional<double> PriceForQuantity(const PriceBreaks& breaks, const ItemPrices& prices,
                                       double quantity) {
  const std::array<double, 5> price_at{prices.sprice, prices.sp2, prices.sp3, prices.sp4,
                                       prices.sp5};
  // Highest column first, so equal thresholds give the later price: with breaks 1, 5, 5, 0, 0 a
  // quantity of 5 gets sp3.
  for (int i = 4; i >= 1; --i) {
    if (breaks.thresholds[i] > 0 && quantity >= breaks.thresholds[i]) return price_at[i];
  }
  if (quantity >= breaks.thresholds[0]) return prices.sprice;
  return std::nullopt;
}

LineAmounts LineAmountsFor(int32_t kind, const std::string& v_status, double quantity,
                           double unit_price, double discount_percent) {
  LineAmounts amounts;
  const double gross = quantity * unit_price;
  amounts.price = gross - discount_percent / 100 * gross;
  amounts.total = amounts.price;
  if (!IsVatKind(kind)) return amounts;
  if (v_status == "0") {
    amounts.tax = amounts.price * kLineTaxRate / 100;
    amounts.total = amounts.price + amounts.tax;
  } else if (v_status == "1") {
    // The total stays at the price, which already holds the VAT: 107 at 7 percent contains 7.
    amounts.tax = VatInside(amounts.price, kLineTaxRate);
  }
  return amounts;
}

DocumentTotals SumOfLines(int32_t kind, const std::vector<LineAmounts>& lines,
                          double document_discount) {
  DocumentTotals totals;
  for (const LineAmounts& line : lines) {
    // Gives the amount before VAT in both modes: 107 less 7, or 114.49 less 7.49.
    totals.total += line.total - line.tax;
    totals.tax += line.tax;
    totals.sum_total += line.total;
  }
  if (!IsVatKind(kind)) {
    totals.tax = 0;
    totals.discount = document_discount;
    // A discount is taken off goods; without any there is nothing to owe.
    totals.sum_total = lines.empty() ? 0 : totals.total - document_discount;
  }
  return totals;
}

double AppliedDiscount(int32_t kind, const DocumentTotals& totals) {
  // Taken from the difference, as totals.discount keeps the given discount even without lines.
  return IsVatKind(kind) ? 0 : totals.total - totals.sum_total;
}

double HeaderTaxRate(const std::string& vat_mode) { return vat_mode == "0" ? 0 : kLineTaxRate; }

std::string BillGroup(const std::string& due_date, const std::string& inv_no,
                      const std::string& party_code) {
  const auto part = [](const std::string& text, size_t from, size_t count) {
    // substr throws when the start lies past the end, so a short text gives an empty part.
    return from < text.size() ? text.substr(from, count) : std::string();
  };
  return "0" + part(due_date, 8, 2) + part(due_date, 3, 2) + part(inv_no, 4, 1) + party_code;
}

int32_t MoneyStatus(const std::string& term) { return term == kCashTerm ? 1 : 0; }

double RemainingStock(int32_t kind, double shown, double previous, double wanted) {
  // A sale line raised from 3 to 5 with 2 shown leaves 2 + (3 - 5) = 0.
  return IsSaleKind(kind) ? shown + (previous - wanted) : shown - (previous - wanted);
}

}  // namespace app
