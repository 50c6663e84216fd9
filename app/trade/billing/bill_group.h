#pragma once

// What the billing windows and the bill printouts work out of a bill group:
// the printed bill number and month heading of a P_BILL key, the totals of
// amounts, the yyyymmdd key of a due date, the years offered for supplier
// bills and the shop's lines on a billing note or receipt. Texts are code
// page 874.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/data/dataset.h"
#include "platform/rtl/date_time.h"

namespace app {

// The key's characters 1, 2-3, 4-5, 6 and 7-11 joined by "-"
// ("06704100017" prints "0-67-04-1-00017"); a shorter key gives what it has.
std::string PrintedBillNumber(const std::string& p_bill);

// "เดือน ", the month name of the key's characters 4-5, " พ.ศ. 25" and its
// characters 2-3; a month other than "01" to "11" is "ธันวาคม".
std::string BillMonthHeading(const std::string& p_bill);

// Billing's total: each amount rounded to satang (as "########0.00" prints
// it), added in ten-thousandths of a baht.
double BillingTotal(const std::vector<double>& amounts);
// Supplier bills' total: the amounts as they are, added in ten-thousandths.
double SupplierBillTotal(const std::vector<double>& amounts);

// The values of a numeric column over all rows of an open dataset (Null as
// 0); the dataset is left on its first row, its controls not following.
std::vector<double> ColumnAmounts(plat::TDataSet& rows, const char* column);

// Totals as the billing windows show and print them ("###,###,##0.00").
std::string BillMoneyText(double amount);

// The date's Buddhist-era yyyymmdd, which due dates stored as dd/mm/yyyy
// are compared with.
std::string DueDateKey(plat::TDateTime date);

// The years of the supplier bills' year box: "2539" up to the year after
// the one of `today`.
std::vector<std::string> SupplierBillYears(plat::TDateTime today);

// The shop's lines from the veltosys row `shop` stands on (all empty for an
// empty dataset): the name followed by " "; OF_ADD1 and " " with each of
// OF_ADD2, OF_ADD4, OF_ZIP that is not blank; " Tel. ", " Fax. " and
// " Email : " with each contact that is not blank. Values are trimmed.
struct ShopLines {
  std::string name;
  std::string address;
  std::string contact;
};
ShopLines ReadShopLines(plat::TDataSet& shop);

// The receipt's address of the customer row `customer` stands on:
// CUST_ADD1, then " " with each of CUST_ADD2, CUST_ADD4, CUST_ZIP that is
// not empty.
std::string CustomerAddressLine(plat::TDataSet& customer);

}  // namespace app
