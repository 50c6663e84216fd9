#pragma once

// The shop at its full size, one year of it up to today (15/03/2567): the
// rows the generator writes into a data folder and its SQLite copy, and
// what the shop-scale benchmark derives from the same numbers (the codes it
// types, the lines still out, the items nobody has rented yet). Every row is
// made from its number, so both sides hold the same rows. Benchmark-only.
//
// A shop of `lines` rental lines (1 000 000) has an item for every ten
// lines, a member for every fifty and a trade document for every five
// (seven in ten sales, half of them on credit; the rest goods taken in),
// each document with three lines. Slips hold four lines each, spread
// evenly over the year; the lines of the last week are still out, one
// returned line in ten came back late with a fine. The last hundredth of
// the items has never been rented, for the counter's new rentals.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/shop_bench_data.h"
#include "platform/rtl/date_time.h"

namespace shop_scale {

using shop::Cell;
using shop::Day;
using shop::Padded;
using shop::TableFill;

inline Day DayOf(int year, int month, int day) {
  return Day{static_cast<int>(plat::EncodeDate(year, month, day) - plat::EncodeDate(2026, 1, 1))};
}
inline Day Today() { return DayOf(2024, 3, 15); }

// A trade date as the trade side stores it: dd/mm/yyyy in the Buddhist era.
inline std::string ThaiDate(Day day) {
  int32_t year = 0, month = 0, date = 0;
  plat::DecodeDate(shop::DateOf(day), year, month, date);
  char text[40];
  std::snprintf(text, sizeof(text), "%02d/%02d/%04d", date, month, year + 543);
  return text;
}

constexpr int kLinesPerSlip = 4;
constexpr int kLinesPerDocument = 3;
constexpr int kDaysOut = 7;

struct Sizes {
  int lines;
  int items() const { return std::max(100, lines / 10); }
  int members() const { return std::max(10, lines / 50); }
  int documents() const { return std::max(10, lines / 5); }
  int sales() const { return documents() * 7 / 10; }
  int intakes() const { return documents() - sales(); }
  int customers() const { return std::clamp(documents() / 100, 10, 2000); }
  int suppliers() const { return std::max(5, customers() / 5); }
  int slips() const { return (lines + kLinesPerSlip - 1) / kLinesPerSlip; }
  // Items from this one on are never rented by the year's lines.
  int rented_items() const { return items() - items() / 100; }
  // Slips from this one on are still out.
  int first_out_slip() const {
    return static_cast<int>((int64_t{365 - kDaysOut} * slips() + 364) / 365);
  }
};

// The codes: items P00000000, members five digits (the member register's
// code edit takes five characters), customers C0000, suppliers S0000.
inline std::string ItemCode(int n) { return shop::ItemCode(n); }
inline std::string MemberCode(int n) { return Padded("", 5, n); }
inline std::string CustomerCode(int n) { return Padded("C", 4, n); }
inline std::string SupplierCode(int n) { return Padded("S", 4, n); }

inline int SlipDay(const Sizes& sizes, int slip) {
  return Today().offset - 365 + static_cast<int>(int64_t{slip} * 365 / sizes.slips());
}
inline int SlipMember(const Sizes& sizes, int slip) {
  return static_cast<int>(int64_t{slip} * 31 % sizes.members());
}
inline int LineItem(const Sizes& sizes, int line) {
  return static_cast<int>(int64_t{line} * 7919 % sizes.rented_items());
}

// A VAT shop: slips RENT2 and RETN2, sales SALE1 (credit) and SALE2 (cash),
// intakes PURC3 and PURC4.
inline std::string Slip(const char* head, int slip) { return Padded(head, 6, slip + 1); }

const std::string kCash = "\xca\xb4";                // "สด"
const std::string kThirtyDays = "30 \xc7.";          // "30 ว."

// Sale document i: kind 1 (credit) for odd i, kind 2 (cash) for even i,
// each kind numbered on its own; intake document j likewise PURC3 / PURC4.
inline std::string SaleNumber(int i) { return Padded(i % 2 ? "SALE1" : "SALE2", 6, i / 2 + 1); }
inline std::string IntakeNumber(int j) { return Padded(j % 2 ? "PURC3" : "PURC4", 6, j / 2 + 1); }
inline Day DocumentDay(int document, int documents) {
  return Day{Today().offset - 365 + static_cast<int>(int64_t{document} * 365 / documents)};
}
inline std::string SaleCustomer(const Sizes& sizes, int i) {
  return CustomerCode(static_cast<int>(int64_t{i} * 31 % sizes.customers()));
}
// The sale documents of kind 2 (those the sale window lists), numbered from 0.
inline int CashSales(const Sizes& sizes) { return (sizes.sales() + 1) / 2; }

// The bill group: "0", the due date's year (two digits) and month, the kind
// digit and the party.
inline std::string BillGroup(const std::string& due, const std::string& number,
                             const std::string& party) {
  return "0" + due.substr(8, 2) + due.substr(3, 2) + number.substr(4, 1) + party;
}

inline std::vector<TableFill> Fills(const Sizes& sizes) {
  const Day today = Today();
  std::vector<TableFill> fills = {
      {"type", {"TYPE_NO", "TYPE_NAME"}, 4,
       [](int n) {
         return std::vector<Cell>{Padded("", 2, n), std::string(shop::kGenres[n])};
       }},
      {"grade", {"GRADE", "OTHER_UNIT", "DISC_PER"}, 2,
       [](int n) {
         return std::vector<Cell>{std::string(n ? "B" : "A"), 20.0, double(n ? 0 : 10)};
       }},
      {"sale", {"SALE_NO", "SALE_NAME"}, 3,
       [](int n) {
         return std::vector<Cell>{Padded("S", 2, n + 1), "Staff " + std::to_string(n + 1)};
       }},
      {"scale", {"AUTO", "SCALE1", "SCALE2", "SCALE3", "SCALE4", "SCALE5"}, 1,
       [](int) { return std::vector<Cell>{std::string("1"), 1.0, 3.0, 50.0, 100.0, 500.0}; }},
      {"product",
       {"PRO_NO", "PRO_NAME", "PRO_TYPE", "PRO_GROUP", "PRO_UNIT", "PRO_BPRICE", "PRO_SPRICE",
        "PRO_SP2", "PRO_RPRICE", "FINE", "F_VAT", "TAX_RATE", "CUT_STOCK", "PRO_TOTAL", "RENT_D",
        "FINE_C", "EARN"},
       sizes.items(),
       [](int n) {
         return std::vector<Cell>{ItemCode(n),
                                  shop::ItemName(n),
                                  Padded("", 2, n % 4),
                                  Padded("G", 2, n % 40),
                                  std::string("pc"),
                                  40.0,
                                  60.0,
                                  53.5,
                                  double(20 + n % 5 * 5),
                                  10.0,
                                  std::string("1"),
                                  7.0,
                                  std::string("1"),
                                  1000.0,
                                  3.0,
                                  5.0,
                                  double(n % 2 * 50)};
       }},
      {"customer_rent",
       {"CUST_NO", "CUST_NAME", "CUST_SEX", "CUST_ADD1", "CUST_ADD4", "CUST_ZIP", "CUST_TEL",
        "CUST_GROUP"},
       sizes.members(),
       [](int n) {
         return std::vector<Cell>{MemberCode(n),
                                  shop::MemberName(n),
                                  std::string(n % 2 ? "1" : "2"),
                                  std::to_string(n) + " Sukhumvit Rd.",
                                  std::string("Bangkok"),
                                  std::string("10110"),
                                  Padded("08", 8, n),
                                  std::string(n % 3 ? "A" : "B")};
       }},
      {"v_rent",
       shop::kRentalLineColumns,
       sizes.lines,
       [sizes](int n) {
         const int slip = n / kLinesPerSlip;
         const int item = LineItem(sizes, n);
         const bool out = slip >= sizes.first_out_slip();
         return shop::RentalLineCells({.bill = Slip("RENT2", slip),
                                       .return_bill = Slip("RETN2", slip),
                                       .item_code = ItemCode(item),
                                       .item = item,
                                       .member = MemberCode(SlipMember(sizes, slip)),
                                       .day = SlipDay(sizes, slip),
                                       .out = out,
                                       .late = !out && n % 10 == 0});
       }},
      {"customer",
       {"CUST_NO", "CUST_NAME", "CUST_ADD1", "CUST_TEL", "CUST_CRE", "CUST_DISC"},
       sizes.customers(),
       [](int n) {
         return std::vector<Cell>{CustomerCode(n), "Customer " + std::to_string(n),
                                  std::to_string(n) + " Rama IV Rd.", Padded("02", 7, n),
                                  n % 2 ? kThirtyDays : kCash, 0.0};
       }},
      {"supply",
       {"CUST_NO", "CUST_NAME", "CUST_ADD1", "CUST_TEL", "CUST_CRE", "CUST_DISC"},
       sizes.suppliers(),
       [](int n) {
         return std::vector<Cell>{SupplierCode(n), "Supplier " + std::to_string(n),
                                  std::to_string(n) + " Charoen Krung Rd.", Padded("02", 7, n),
                                  kThirtyDays, 0.0};
       }},
  };
  // The headers: three lines of three pieces at 53.50 (VAT taken out of the
  // price) on a sale, of ten pieces at 40.00 on an intake.
  const auto header = [today](const std::string& number, Day day, const std::string& party,
                              bool credit, double amount) {
    const std::string date = ThaiDate(day);
    const std::string due = credit ? ThaiDate(Day{day.offset + 30}) : date;
    // Credit older than two months has been paid.
    const int64_t paid = !credit || day.offset + 30 < today.offset - 60 ? 1 : 0;
    const double net = amount / 1.07;
    return std::vector<Cell>{number,        number.substr(4, 1), date, party,
                             "Party " + party, credit ? kThirtyDays : kCash, due,
                             std::string("S01"), std::string("Staff 1"), 7.0, net, 0.0,
                             amount - net, amount, int64_t{0}, paid,
                             BillGroup(due, number, party), std::string("1")};
  };
  const std::vector<const char*> header_columns = {
      "INV_NO",    "INV_TYPE", "INV_DATE", "CUST_NO", "CUST_NAME", "CUST_CRE",
      "DUE_DATE",  "SALE_NO",  "SALE_NAME", "TAX_RATE", "TOTAL",   "DISCOUNT",
      "TAX",       "SUM_TOTAL", "FG_BILL", "FG_OK",    "P_BILL",  "FP"};
  const auto line = [](const std::string& number, const std::string& item, double quantity,
                       double price, double stock_post) {
    const double amount = quantity * price;
    return std::vector<Cell>{number,     item,       std::string("Title"), quantity,
                             std::string("pc"), price, 0.0, std::string("1"), amount, 7.0,
                             amount - amount / 1.07, amount, int64_t{0}, std::string("1"),
                             stock_post};
  };
  const std::vector<const char*> line_columns = {
      "INV_NO", "PRO_NO", "PRO_NAME", "PRO_QTY", "PRO_UNIT", "UNIT_PRICE", "DISCOUNT", "V_STATUS",
      "PRICE",  "TAX_RATE", "TAX",    "TOTAL",   "FG_BILL",  "CUT_STOCK",  "STK_POST"};
  const auto item_of = [sizes](int line_number) { return ItemCode(LineItem(sizes, line_number)); };
  fills.push_back({"invoice", header_columns, sizes.sales(), [sizes, header](int i) {
                     return header(SaleNumber(i), DocumentDay(i, sizes.sales()),
                                   SaleCustomer(sizes, i), i % 2 == 1, 3 * 3 * 53.5);
                   }});
  fills.push_back({"invoice1", line_columns, sizes.sales() * kLinesPerDocument,
                   [line, item_of](int n) {
                     return line(SaleNumber(n / kLinesPerDocument), item_of(n), 3.0, 53.5, 1.0);
                   }});
  fills.push_back({"order0", header_columns, sizes.intakes(), [sizes, header](int j) {
                     return header(IntakeNumber(j), DocumentDay(j, sizes.intakes()),
                                   SupplierCode(static_cast<int>(int64_t{j} * 17 % sizes.suppliers())),
                                   true, 3 * 10 * 40.0);
                   }});
  fills.push_back({"order1", line_columns, sizes.intakes() * kLinesPerDocument,
                   [line, item_of](int n) {
                     return line(IntakeNumber(n / kLinesPerDocument), item_of(n * 3 + 1), 10.0,
                                 40.0, 2.0);
                   }});
  return fills;
}

// Every table the SQLite copy holds.
inline const std::vector<const char*> kTables = {
    "type",     "grade",    "sale",     "scale",  "product", "customer_rent", "v_rent",
    "customer", "supply",   "invoice",  "invoice1", "order0", "order1"};

// The settings rows of the data folder changed to the shop's: a VAT shop,
// its rental slips printed without preview.
inline const std::vector<const char*> kSettings = {
    "update veltosys set TYPE_VAT = '1', LINE5 = '1'",
    "update rent_sys set VIEW1 = '1'"};

// The file in the data folder that records the size it was made at.
constexpr char kSizeFile[] = "shop_scale_lines.txt";
// The SQLite copy in the data folder.
constexpr char kPeerFile[] = "shop.sqlite";

}  // namespace shop_scale
