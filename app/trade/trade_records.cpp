/*
 * Answers for a trade document's columns by name and works out what a save stores beside the typed
 * ones. The lines' amounts are summed into totals first, since CompleteHeader takes them ready
 * made and writes them into the caller's header together with the values it derives from other
 * columns.
 */
#include "app/trade/trade_records.h"

#include "app/shop/text/payment_term.h"

namespace app {

std::string TradeHeader::Text(const std::string& column) const {
  const auto found = texts.find(column);
  return found == texts.end() ? std::string() : found->second;
}

double TradeHeader::Number(const std::string& column) const {
  const auto found = numbers.find(column);
  return found == numbers.end() ? 0 : found->second;
}

std::string DocumentVatMode(const TradeHeader& header, const std::string& type_vat) {
  // A missing FP and one stored empty both read as empty here, so both fall back to the shop's
  // mode.
  const std::string stored = header.Text("FP");
  return stored.empty() ? type_vat : stored;
}

DocumentTotals TotalsOfLines(int32_t kind, const std::vector<TradeLine>& lines,
                             double document_discount) {
  std::vector<LineAmounts> amounts;
  amounts.reserve(lines.size());
  for (const TradeLine& line : lines) amounts.push_back({line.price, line.tax, line.total});
  return SumOfLines(kind, amounts, document_discount);
}

void CompleteHeader(TradeHeader& header, const DocumentTotals& totals) {
  // The due date is settled first because BillGroup below takes it; if DueDateByTerm raises, no
  // column has been changed yet.
  std::string due = header.Text("DUE_DATE");
  if (due.empty()) due = DueDateByTerm(header.Text("INV_DATE"), header.Text("CUST_CRE"));
  header.Set("DUE_DATE", due);
  header.Set("P_BILL", BillGroup(due, header.Text("INV_NO"), header.Text("CUST_NO")));
  header.Set("FG_OK", static_cast<double>(MoneyStatus(header.Text("CUST_CRE"))));
  header.Set("TAX_RATE", HeaderTaxRate(header.Text("FP")));
  header.Set("FG_BILL", 0.0);
  header.Set("TOTAL", totals.total);
  header.Set("DISCOUNT", totals.discount);
  header.Set("TAX", totals.tax);
  header.Set("SUM_TOTAL", totals.sum_total);
}

}  // namespace app
