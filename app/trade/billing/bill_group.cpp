/*
 * Turns bill keys, amounts, dates and shop or customer rows into the texts and totals that billing
 * shows. Amounts travel from ColumnAmounts through one of the two totals to BillMoneyText, and
 * both totals share one integer sum that differs only in whether each amount is rounded first. The
 * functions keep no state between calls, but ColumnAmounts moves the cursor of the dataset it is
 * given.
 */
#include "app/trade/billing/bill_group.h"

#include <QString>
#include <cmath>

#include "app/shop/text/thai_date.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/trim.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

constexpr double kTenThousandths = 10000;

std::string Cp874(const char* utf8) { return plat::ui::ToCp874(QString::fromUtf8(utf8)); }

// An empty dataset has no row to read, so it gives blank text without asking for the column.
std::string Trimmed(plat::TDataSet& row, const char* column) {
  if (row.IsEmpty()) return {};
  return std::string(plat::Trim(row.FieldByName(column)->AsString()));
}

// `lead` and the value, or nothing when the value is blank.
std::string Part(const char* lead, const std::string& value) {
  // Leaving out the lead together with a blank value avoids doubled spaces and labels with nothing
  // after them.
  return value.empty() ? std::string() : lead + value;
}

// Whole ten-thousandths keep binary fractions from building up over many rows. Three amounts of
// 10.004 give 3 x 100000 = 300000, or 30.00, when rounded to satang first, and 3 x 100040 =
// 300120, or 30.012, when not.
double SumOfTenThousandths(const std::vector<double>& amounts, bool to_satang) {
  int64_t sum = 0;
  for (double amount : amounts) {
    const double taken =
        to_satang ? plat::StrToFloat(plat::FormatFloat("########0.00", amount)) : amount;
    sum += std::llround(taken * kTenThousandths);
  }
  return static_cast<double>(sum) / kTenThousandths;
}

}  // namespace

std::string PrintedBillNumber(const std::string& p_bill) {
  // Each cut is the count of characters before a "-"; what follows the last cut is printed whole.
  static constexpr size_t kCuts[] = {1, 3, 5, 6};
  std::string printed;
  size_t from = 0;
  for (size_t cut : kCuts) {
    // Stopping when the key ends exactly at a cut prevents a trailing "-": "067" prints "0-67".
    if (p_bill.size() <= cut) break;
    printed += p_bill.substr(from, cut - from) + "-";
    from = cut;
  }
  return printed + p_bill.substr(std::min(from, p_bill.size()));
}

std::string BillMonthHeading(const std::string& p_bill) {
  struct Month {
    const char* code;
    const char* name;
  };
  static constexpr Month kMonths[] = {{"01", "มกราคม"},  {"02", "กุมภาพันธ์"}, {"03", "มีนาคม"},
                                      {"04", "เมษายน"},  {"05", "พฤษภาคม"}, {"06", "มิถุนายน"},
                                      {"07", "กรกฎาคม"}, {"08", "สิงหาคม"},  {"09", "กันยายน"},
                                      {"10", "ตุลาคม"},   {"11", "พฤศจิกายน"}};
  const std::string month = p_bill.size() > 3 ? p_bill.substr(3, 2) : std::string();
  // December is the starting value and has no table row, so blank, short or unknown months keep
  // it.
  const char* name = "ธันวาคม";
  for (const Month& known : kMonths) {
    if (month == known.code) name = known.name;
  }
  const std::string year = p_bill.size() > 1 ? p_bill.substr(1, 2) : std::string();
  return Cp874("เดือน ") + Cp874(name) + Cp874(" พ.ศ. 25") + year;
}

double BillingTotal(const std::vector<double>& amounts) {
  return SumOfTenThousandths(amounts, true);
}

double SupplierBillTotal(const std::vector<double>& amounts) {
  return SumOfTenThousandths(amounts, false);
}

std::vector<double> ColumnAmounts(plat::TDataSet& rows, const char* column) {
  std::vector<double> amounts;
  // A closed dataset gives no amounts, which total 0.
  if (!rows.Active()) return amounts;
  // Without this, attached controls would follow the cursor through every row.
  rows.DisableControls();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    plat::TField* field = rows.FieldByName(column);
    amounts.push_back(field->IsNull() ? 0 : field->AsFloat());
  }
  rows.First();
  rows.EnableControls();
  return amounts;
}

std::string BillMoneyText(double amount) { return plat::FormatFloat("###,###,##0.00", amount); }

std::string DueDateKey(plat::TDateTime date) {
  const std::string text = ThaiDateStr(date);
  // Year first makes text order the same as date order: "09/04/2567" becomes "25670409". The empty
  // date gives eight blanks.
  return text.substr(6, 4) + text.substr(3, 2) + text.substr(0, 2);
}

std::vector<std::string> SupplierBillYears(plat::TDateTime today) {
  // The text already carries the Buddhist-era year, so a day in 2026 reads as 2569 and the list
  // ends at 2570.
  const int32_t last = ReadThaiDateParts(ThaiDateStr(today)).year + 1;
  std::vector<std::string> years;
  for (int32_t year = 2539; year <= last; ++year) years.push_back(std::to_string(year));
  return years;
}

ShopLines ReadShopLines(plat::TDataSet& shop) {
  ShopLines lines;
  lines.name = Trimmed(shop, "OF_NAME") + " ";
  lines.address = Trimmed(shop, "OF_ADD1") + Part(" ", Trimmed(shop, "OF_ADD2")) +
                  Part(" ", Trimmed(shop, "OF_ADD4")) + Part(" ", Trimmed(shop, "OF_ZIP"));
  lines.contact = Part(" Tel. ", Trimmed(shop, "OF_TEL")) +
                  Part(" Fax. ", Trimmed(shop, "OF_FAX")) +
                  Part(" Email : ", Trimmed(shop, "OF_EMAIL"));
  return lines;
}

std::string CustomerAddressLine(plat::TDataSet& customer) {
  return Trimmed(customer, "CUST_ADD1") + Part(" ", Trimmed(customer, "CUST_ADD2")) +
         Part(" ", Trimmed(customer, "CUST_ADD4")) + Part(" ", Trimmed(customer, "CUST_ZIP"));
}

}  // namespace app
