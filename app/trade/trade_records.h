#pragma once

// A trade document's header and line as the window holds them (columns in
// the trade tables' order). Every header column is kept, so a save writes
// back what it read of the columns no window fills.

#include <cstdint>
#include <map>
#include <string>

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

}  // namespace app
