// What the billing windows and printouts work out of a bill group: the
// printed number and month heading of keys, the two ways of totalling, the
// supplier years and the shop's lines.

#include "app/trade/billing/bill_group.h"

#include <gtest/gtest.h>

#include "platform/ui/qt_text.h"

namespace app {
namespace {

std::string Cp874(const char* utf8) { return plat::ui::ToCp874(QString::fromUtf8(utf8)); }

TEST(BillFiguresTest, PrintedNumberAndMonthHeading) {
  struct Case {
    const char* p_bill;
    const char* number;
    const char* heading;
  };
  const Case cases[] = {
      {"04204100000", "0-42-04-1-00000", "เดือน เมษายน พ.ศ. 2542"},
      {"067041C0001", "0-67-04-1-C0001", "เดือน เมษายน พ.ศ. 2567"},
      {"06701300017", "0-67-01-3-00017", "เดือน มกราคม พ.ศ. 2567"},
      {"06711300017", "0-67-11-3-00017", "เดือน พฤศจิกายน พ.ศ. 2567"},
      {"06713100017", "0-67-13-1-00017", "เดือน ธันวาคม พ.ศ. 2567"},
      {"067  100017", "0-67-  -1-00017", "เดือน ธันวาคม พ.ศ. 2567"},
      {"", "", "เดือน ธันวาคม พ.ศ. 25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintedBillNumber(c.p_bill), c.number) << c.p_bill;
    EXPECT_EQ(BillMonthHeading(c.p_bill), Cp874(c.heading)) << c.p_bill;
  }
}

TEST(BillFiguresTest, BillingRoundsEachAmountSupplierBillsAddThemAsTheyAre) {
  const std::vector<double> amounts = {10.004, 10.004, 10.004};
  EXPECT_EQ(BillMoneyText(BillingTotal(amounts)), "30.00");
  EXPECT_EQ(BillMoneyText(SupplierBillTotal(amounts)), "30.01");
  EXPECT_EQ(BillMoneyText(BillingTotal({507, 93})), "600.00");
  EXPECT_EQ(BillMoneyText(BillingTotal({1250.5})), "1,250.50");
  EXPECT_EQ(BillMoneyText(BillingTotal({})), "0.00");
  // Half a satang rounds up per document before the sum.
  EXPECT_EQ(BillMoneyText(BillingTotal({0.125, 0.125})), "0.26");
}

TEST(BillFiguresTest, SupplierYearsRunToTheYearAfterToday) {
  const std::vector<std::string> years = SupplierBillYears(plat::EncodeDate(2026, 12, 13));
  EXPECT_EQ(years.front(), "2539");
  EXPECT_EQ(years.back(), "2570");
  EXPECT_EQ(years.size(), 32u);
  EXPECT_EQ(DueDateKey(plat::EncodeDate(2024, 4, 9)), "25670409");
}

}  // namespace
}  // namespace app
