#pragma once

// A trade document's header and line as the window holds them (columns in
// the trade tables' order). Every header column is kept, so a save writes
// back what it read of the columns no window fills. Beside them, what a
// header save derives from the header and its lines.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/trade/trade_arithmetic.h"

namespace app {

struct TradeHeader {
  // Text columns by upper-case name (INV_NO, P_BILL, CUST_NO, ...) and the
  // numeric ones (TAX_RATE, TOTAL, FG_OK, ...); a missing one is "" or 0.
  std::map<std::string, std::string> texts;
  std::map<std::string, double> numbers;

  std::string Text(const std::string& column) const;
  double Number(const std::string& column) const;
  void Set(const std::string& column, std::string value) { texts[column] = std::move(value); }
  void Set(const std::string& column, double value) { numbers[column] = value; }
};

struct TradeLine {
  int32_t auto_id = 0;  // AUTO; 0 before the line is stored
  std::string inv_no;
  std::string pro_no;
  std::string pro_name;
  std::string attrib;
  std::string attrib2;
  double pro_qty = 0;
  std::string pro_unit;
  double unit_price = 0;
  double earn = 1;
  std::string warn_date;
  double discount = 0;
  std::string v_status;
  double price = 0;
  double s_price = 0;
  int32_t fg_bill = 0;
  std::string p_bill;
  double tax_rate = 7;
  double tax = 0;
  double total = 0;
  std::string cut_stock;
  double stk_post = 0;
};

// The VAT mode a document was created under (kept in its FP column); a
// document stored without one follows the shop's TYPE_VAT.
std::string DocumentVatMode(const TradeHeader& header, const std::string& type_vat);

// The totals of stored lines: the sums of their PRICE, TAX and TOTAL
// (SumOfLines).
DocumentTotals TotalsOfLines(int32_t kind, const std::vector<TradeLine>& lines,
                             double document_discount);

// Fills what a header save derives: DUE_DATE from INV_DATE and the term
// CUST_CRE when none was typed (a typed one is kept), P_BILL, FG_OK,
// TAX_RATE from the document's VAT mode, FG_BILL 0 and the totals. Raises
// plat::EConvertError for a date that DueDateByTerm cannot read.
void CompleteHeader(TradeHeader& header, const DocumentTotals& totals);

}  // namespace app
