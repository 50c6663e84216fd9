// The purchase and sale report: nothing listed before processing, a range
// of one day in both modes with the join's "_1" columns and the calculated
// amounts, and the detailed and summary printouts with one footer per
// document.

#include "app/reports/buy_sale_report.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include "app/shop/testing/shop_window_test_support.h"
#include "app/trade/testing/billing_test_support.h"
#include "platform/report/page_model.h"
#include "platform/rtl/format_float.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/test_driver.h"

namespace app {
namespace {

namespace driver = plat::ui::driver;
using plat::report::PageModel;
using plat::ui::DataGrid;

// Gives each test a shop with three purchases and one sale, and opens the window on a fixed day so
// that the default range is known.
class BuySaleReportTest : public ShopWindowTest {
 protected:
  BuySaleReportTest() {
    UseShopDateTexts();
    AddScenarioRows(shop_, "0");
    // Intake: two documents on 05/04/2567, one the day after; a sale on
    // 05/04/2567.
    StoredDocument(shop_, 3, "S0001", "05/04/2567", 0,
                   {BillingLine("", 3, 10.5, 10), BillingLine("", 2, 100, 0)});
    StoredDocument(shop_, 3, "S0001", "05/04/2567", 0, {BillingLine("", 1, 40, 0)});
    // Lies one day outside the range. If the end date let it through, its 7 x 7 = 49 would show up
    // in the row count and the totals.
    StoredDocument(shop_, 3, "S0001", "06/04/2567", 0, {BillingLine("", 7, 7, 0)});
    // 4 x 25 = 100, less 50%, leaves a PRICE of 50.
    StoredDocument(shop_, 1, "C0001", "05/04/2567", 0, {BillingLine("", 4, 25, 50)});
  }

  // `mode` has to be in rep_mode before Activate(), which makes the window read it. Had
  // ShowChild() activated it already, the second activation would change nothing.
  Trbuy_sale& Open(const char* mode) {
    rep_mode = mode;
    // 5 April 2024 is the stored 05/04/2567, as the Buddhist year runs 543 ahead.
    auto* window = new Trbuy_sale([] { return plat::EncodeDate(2024, 4, 5); });
    frame_.ShowChild(window);
    window->Activate();
    return *window;
  }
  // Collects the printed texts of one element in page order. An element that is switched off
  // prints no item, so an empty result means it did not appear.
  static std::vector<QString> Texts(const PageModel& pages, const QString& name) {
    std::vector<QString> texts;
    for (const auto& page : pages.pages) {
      for (const auto& item : page.items) {
        if (item.name == name) texts.push_back(item.text);
      }
    }
    return texts;
  }
};

TEST_F(BuySaleReportTest, PurchasesOfOneDayWithTheirFooters) {
  Trbuy_sale& window = Open("0");
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("รายการซื้อ-นำเข้า"));
  auto& grid = driver::Find<DataGrid>(window, "DBGrid1");
  EXPECT_EQ(grid.model()->rowCount(), 0);
  EXPECT_FALSE(driver::Find(window, "ButtonReport").isVisible());

  driver::Click(driver::Find(window, "ButtonProcess"));
  // Two lines from the first document and one from the second; the purchase of the next day stays
  // out.
  ASSERT_EQ(grid.model()->rowCount(), 3);
  EXPECT_TRUE(driver::Find(window, "ButtonReport").isVisible());
  // Row 0 is 3 at 10.5 with 10% off: 31.5 before the discount and 31.5 - 3.15 = 28.35 after it.
  struct Cell {
    int row;
    int column;
    const char* text;
  };
  // inv_no, PRO_QTY, tt_price (general format), DISCOUNT_1, total_price.
  for (const Cell& cell :
       {Cell{0, 0, "ORDR3000001"}, Cell{0, 3, "3"}, Cell{0, 4, "31.5"}, Cell{0, 5, "10.00"},
        Cell{0, 6, "28.35"}, Cell{1, 4, "200"}, Cell{2, 0, "ORDR3000002"}, Cell{2, 6, "40.00"}}) {
    EXPECT_EQ(driver::CellText(grid, cell.row, cell.column), cell.text)
        << cell.row << "," << cell.column;
  }
  // The expected totals come from the stored rows, so the test does not depend on how a document's
  // tax was worked out.
  const auto sum = [this](const char* sql) {
    return QString::fromStdString(
        plat::FormatFloat("###,###,##0.00", std::stod(shop_.Column(sql).at(0))));
  };
  // Picks the documents by number and not by date, which keeps the expectation independent of the
  // range condition being tested.
  const char* day = " from order1 where INV_NO in ('ORDR3000001', 'ORDR3000002')";
  EXPECT_EQ(driver::Text(driver::Find(window, "LabelNet")),
            sum((std::string("select sum(TOTAL)") + day).c_str()));
  EXPECT_EQ(driver::Text(driver::Find(window, "LabelTotal")),
            sum((std::string("select sum(TOTAL) - sum(TAX)") + day).c_str()));
  SavePicture(window, "purchase_report");

  const PageModel detailed = window.ReportIn("1").Prepare();
  EXPECT_EQ(Texts(detailed, "Title"), std::vector<QString>{QString::fromUtf8("รายการซื้อ-นำเข้า")});
  EXPECT_EQ(Texts(detailed, "PRO_NAME").size(), 3u);
  // The grid shows the first amount as "31.5"; the printout gives it two decimals.
  EXPECT_EQ(Texts(detailed, "tt_price"), (std::vector<QString>{"31.50", "200.00", "40.00"}));
  // One footer for each document: 31.50 + 200.00 = 231.50, then the single line of 40.00.
  EXPECT_EQ(Texts(detailed, "FootTtPrice"), (std::vector<QString>{"231.50", "40.00"}));
  // The same groups after discount: 28.35 + 200.00 = 228.35, and with 40.00 the grand total is
  // 268.35.
  EXPECT_EQ(Texts(detailed, "FootTotal"), (std::vector<QString>{"228.35", "40.00"}));
  EXPECT_EQ(Texts(detailed, "SumTotal"), std::vector<QString>{"268.35"});
  EXPECT_TRUE(Texts(detailed, "FootInvNo").empty());
  EXPECT_TRUE(PrintedText(window.ReportIn("1"), "purchase_report").contains(PdfForm("รวมทั้งสิ้น")));

  // Reuses the printout just prepared in detail, so this also checks that ReportIn() switches the
  // detailed parts off again.
  const PageModel summary = window.ReportIn("2").Prepare();
  EXPECT_TRUE(Texts(summary, "PRO_NAME").empty());
  EXPECT_TRUE(Texts(summary, "HeadAmount").empty());
  EXPECT_EQ(Texts(summary, "HeadTotal").size(), 1u);
  EXPECT_EQ(Texts(summary, "FootInvNo"), (std::vector<QString>{"ORDR3000001", "ORDR3000002"}));
  EXPECT_EQ(Texts(summary, "FootDate"), (std::vector<QString>{"05/04/2567", "05/04/2567"}));
  // Equal to the detailed footers, which shows that the hidden lines still count in the sums.
  EXPECT_EQ(Texts(summary, "FootTotal"), (std::vector<QString>{"228.35", "40.00"}));
  EXPECT_TRUE(Texts(summary, "FootTtPrice").empty());
  EXPECT_EQ(Texts(summary, "SumTotal"), std::vector<QString>{"268.35"});
  EXPECT_TRUE(PrintedText(window.ReportIn("2"), "purchase_summary").contains("ORDR3000002"));
}

// Runs the other mode over invoice and invoice1. Just one row may appear, since the purchases of
// that day are in other tables.
TEST_F(BuySaleReportTest, SalesReadTheJoinsUnderscoreColumns) {
  Trbuy_sale& window = Open("1");
  EXPECT_EQ(window.Mode(), 1);
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("รายการขาย-จำหน่าย"));
  driver::Click(driver::Find(window, "ButtonProcess"));
  auto& grid = driver::Find<DataGrid>(window, "DBGrid1");
  ASSERT_EQ(grid.model()->rowCount(), 1);
  EXPECT_EQ(driver::CellText(grid, 0, 0), "SALE1000001");
  EXPECT_EQ(driver::CellText(grid, 0, 5), "50.00");  // DISCOUNT_1
  EXPECT_EQ(driver::CellText(grid, 0, 6), "50.00");  // PRICE
  const PageModel pages = window.ReportIn("1").Prepare();
  EXPECT_EQ(Texts(pages, "DISCOUNT_1"), std::vector<QString>{"50.00"});
  EXPECT_EQ(Texts(pages, "Title"), std::vector<QString>{QString::fromUtf8("รายการขาย-จำหน่าย")});
  // A from date after the to date lists nothing and hides the reports.
  // Closing a calendar lists again.
  auto& from = driver::Find<plat::ui::DatePicker>(window, "DateTimePicker1");
  // The end date stays at the 5th, so the range runs from 25670406 to 25670405 and no document can
  // match.
  from.SetDate(plat::EncodeDate(2024, 4, 6));
  // Setting the date does not list by itself; the window listens for closeUp, so the test sends
  // that signal.
  emit from.closeUp();
  EXPECT_EQ(grid.model()->rowCount(), 0);
  EXPECT_FALSE(driver::Find(window, "ButtonReport").isVisible());
}

}  // namespace
}  // namespace app
