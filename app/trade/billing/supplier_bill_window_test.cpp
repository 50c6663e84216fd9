// Supplier bills driven as a clerk would: two suppliers' groups of April
// with their names and sums, the year box, the status save of one group,
// the list of received bills read back from its PDF, and a month whose
// unrounded amounts add up past a satang.

#include "app/trade/billing/supplier_bill_window.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include "app/shop/testing/shop_window_test_support.h"
#include "app/trade/testing/billing_test_support.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/test_driver.h"

namespace app {
namespace {

namespace driver = plat::ui::driver;
using plat::ui::DataGrid;

// "ร้านส่งหนังสือ"
const std::string kSecondSupplier = "\xc3\xe9\xd2\xb9\xca\xe8\xa7\xcb\xb9\xd1\xa7\xca\xd7\xcd";

// Fixture with intake documents for April and May 2567, plus rows that the April list has to leave
// out. The third argument of WrittenDocument is the bill group number, which ends in the supplier
// code.
class SupplierBillWindowTest : public ShopWindowTest {
 protected:
  SupplierBillWindowTest() {
    AddScenarioRows(shop_, "0");
    shop_.Exec("INSERT INTO supply (CUST_NO, CUST_NAME) VALUES ('S0002', '" + kSecondSupplier +
               "')");
    // S0001 gets 100 + 50.5 = 150.50 from two documents. With 10 for S0002 and 1 for S0009, the
    // April total is 161.50.
    WrittenDocument(shop_, "order0", "ORDR3000001", "067043S0001", "10/04/2567", 100);
    WrittenDocument(shop_, "order0", "ORDR3000002", "067043S0001", "25/04/2567", 50.5);
    WrittenDocument(shop_, "order0", "ORDR3000003", "067043S0002", "30/04/2567", 10);
    // Neither intake with VAT nor a sale is a supplier bill; a supplier
    // without a register row has no name.
    WrittenDocument(shop_, "order0", "ORDR4000001", "067044S0001", "10/04/2567", 999);
    // The sale carries the same group number as S0001's intake but sits in another table; counting
    // it would turn 150.50 into 927.50.
    WrittenDocument(shop_, "invoice", "SALE3000001", "067043S0001", "10/04/2567", 777);
    WrittenDocument(shop_, "order0", "ORDR3000004", "067043S0009", "30/04/2567", 1);
    // Rounding each 10.004 first would give 30.00, while the plain sum 30.012 shows as 30.01, so
    // these three rows tell the two ways apart.
    for (const char* number : {"ORDR3000011", "ORDR3000012", "ORDR3000013"}) {
      WrittenDocument(shop_, "order0", number, "067053S0001", "20/05/2567", 10.004);
    }
  }

  TR_Bill& Open() {
    // The fixed clock makes 04 and 2567 the starting choice on whatever day the test runs.
    auto* window = new TR_Bill([] { return plat::EncodeDate(2024, 4, 15); });
    frame_.ShowChild(window);
    window->Activate();
    return *window;
  }
  template <typename T = QWidget>
  T& Get(TR_Bill& window, const char* name) {
    return driver::Find<T>(window, name);
  }
  void Choose(TR_Bill& window, const char* box, const QString& text) {
    auto& combo = Get<QComboBox>(window, box);
    combo.setCurrentText(text);
    // Setting the text from code doesn't raise activated, the signal the window listens to, so it
    // is raised by hand as if the user had chosen.
    emit combo.activated(combo.currentIndex());
  }
  QString Shown(TR_Bill& window, const char* name) { return driver::Text(Get(window, name)); }
};

// Follows one session in order: starting state, listing, report, then a status save. Later steps
// rely on the April list opened by the click on ButtonProcess.
TEST_F(SupplierBillWindowTest, AprilGroupsWithNamesSumsAndSave) {
  TR_Bill& window = Open();
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("การรับวางบิล / จ่ายเงิน  ประเภทใบส่งของ"));
  auto& years = Get<QComboBox>(window, "ComboBox2");
  EXPECT_EQ(years.currentText(), "2567");
  EXPECT_EQ(years.itemText(0), "2539");
  EXPECT_EQ(years.itemText(years.count() - 1), "2568");
  EXPECT_EQ(Get<QComboBox>(window, "ComboBox1").currentText(), "04");
  EXPECT_FALSE(Get(window, "ButtonReport").isEnabled());
  EXPECT_TRUE(Get(window, "RadioGroup2").isEnabled());
  // Choosing a month before the first processing lists nothing.
  Choose(window, "ComboBox1", "05");
  auto& groups = Get<DataGrid>(window, "DBGrid1");
  EXPECT_EQ(groups.model()->rowCount(), 0);
  // Back to April before the click, because List reads the boxes as they stand.
  Choose(window, "ComboBox1", "04");

  driver::Click(Get(window, "ButtonProcess"));
  EXPECT_TRUE(Get(window, "ButtonReport").isEnabled());
  struct Row {
    const char* p_bill;
    std::string name;
    const char* total;
  };
  // S0009 is billed but has no row in supply, so its group is listed with an empty name.
  const Row rows[] = {{"067043S0001", kSupplierName, "150.50"},
                      {"067043S0002", kSecondSupplier, "10.00"},
                      {"067043S0009", "", "1.00"}};
  ASSERT_EQ(groups.model()->rowCount(), 3);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(driver::CellText(groups, row, 0), rows[row].p_bill);
    EXPECT_EQ(driver::CellText(groups, row, 1), plat::ui::ToQString(rows[row].name));
    EXPECT_EQ(driver::CellText(groups, row, 2), rows[row].total);
  }
  EXPECT_EQ(Shown(window, "LabelListTotal"), "161.50");
  // The first group is current after listing, and its two documents fill the second grid.
  EXPECT_EQ(Get<DataGrid>(window, "DBGrid2").model()->rowCount(), 2);
  SavePicture(window, "supplier_bills_april");

  BillPrintout list(window.PrintRequest());
  const QString text = PrintedText(list.Report(), "supplier_bills_list");
  for (const char* expected : {"รายงานรับ วางบิล", "ชื่อผู้ขาย", "เดือน เมษายน พ.ศ. 2567", "ผู้ขายดี",
                               "ร้านส่งหนังสือ", "150.50", "161.50", "รวมเป็นเงิน"}) {
    EXPECT_TRUE(text.contains(PdfForm(expected))) << expected << "\n" << text.toStdString();
  }
  // 999 is the amount of the VAT intake 067044S0001, which must not reach the printed list either.
  EXPECT_FALSE(text.contains("999"));

  driver::Click(Get(window, "ButtonEdit"));
  Get<plat::ui::RadioGroup>(window, "RadioGroup2").SetItemIndex(1);
  driver::Click(Get(window, "ButtonSave"));
  // Index 1 is stored as "1" in both documents of the current group; the next check shows that
  // S0002's document keeps its "0".
  EXPECT_EQ(shop_.Column("select FG_OK from order0 where P_BILL = '067043S0001' order by INV_NO"),
            (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(shop_.Column("select FG_OK from order0 where INV_NO = 'ORDR3000003'"),
            std::vector<std::string>{"0"});
  EXPECT_FALSE(Get(window, "RadioGroup2").isEnabled());
  EXPECT_TRUE(Get(window, "ButtonEdit").isEnabled());
}

// Covers years typed into the box instead of picked, and a sum with more than two decimals.
TEST_F(SupplierBillWindowTest, TypedYearAndUnroundedSums) {
  TR_Bill& window = Open();
  // This first click sets processed_; without it the choices below would only reset the title.
  driver::Click(Get(window, "ButtonProcess"));
  // Typing lists nothing by itself; the month choice that follows makes List read both boxes.
  Get<QComboBox>(window, "ComboBox2").setEditText("2567");
  Choose(window, "ComboBox1", "05");
  ASSERT_EQ(Get<DataGrid>(window, "DBGrid1").model()->rowCount(), 1);
  EXPECT_EQ(Shown(window, "LabelListTotal"), "30.01");
  // The label is rounded but Total() isn't, so both values are checked.
  EXPECT_EQ(window.Total(), 30.012);
  // A year nobody billed in lists nothing.
  Get<QComboBox>(window, "ComboBox2").setEditText("2599");
  // Choosing 05 again still raises the signal and lists anew. The typed 2599 lies outside the
  // box's entries, which end at 2568, and the total falls back to 0.00.
  Choose(window, "ComboBox1", "05");
  EXPECT_EQ(Get<DataGrid>(window, "DBGrid1").model()->rowCount(), 0);
  EXPECT_EQ(Shown(window, "LabelListTotal"), "0.00");
}

}  // namespace
}  // namespace app
