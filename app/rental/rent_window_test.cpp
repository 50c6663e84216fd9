// The counter driven as a clerk drives it: keys typed into its fields, the
// boxes answered by the headless dialogs, the clock injected and COM2 on a
// pseudo-terminal.
#include "app/rental/rent_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/rental/rental_slip.h"
#include "app/rental/rental_test_support.h"
#include "app/shell/stock_on_hand.h"
#include "app/shell/thai_date.h"
#include "engine/sql/query.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/radio_group.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/ui/test_driver.h"
#include "serial/pseudo_terminal_test_support.h"

namespace app {
namespace {

namespace driver = plat::ui::driver;

class RentCounterTest : public ShopWindowTest {
 protected:
  void OpenCounter(const std::string& type_vat) {
    FillRentalShop(shop_, type_vat);
    OpenRentalCounter(frame_);
    counter_ = dynamic_cast<TRent*>(&Window("TRent"));
    ASSERT_NE(counter_, nullptr);
    counter_->Activate();
    counter_->SetClock([this] { return today_; });
    counter_->SetSlipSink([this](const std::string& layout, bool preview) {
      slips_.push_back({layout, preview});
    });
    counter_->SerComm1().SetDeviceMap(ser::ComDeviceMap({{2, drawer_.Name()}}));
  }

  QLineEdit& Edit(const char* name) { return driver::Find<QLineEdit>(*counter_, name); }
  QWidget& Widget(const char* name) { return driver::Find<QWidget>(*counter_, name); }
  void Enter(const char* field, const std::string& text) {
    QLineEdit& edit = Edit(field);
    driver::Type(edit, QString::fromStdString(text));
    driver::PressKey(edit, Qt::Key_Return);
  }
  void Member(const std::string& code) { Enter("Edit1", code); }
  void Scan(const std::string& code) { Enter("Edit2", code); }
  void ChooseMode(int index) {
    auto buttons =
        driver::Find<plat::ui::RadioGroup>(*counter_, "RadioGroup1").findChildren<QRadioButton*>();
    driver::Click(*buttons[index]);
  }
  void ClickButton(const char* name) { driver::Click(Widget(name)); }

  // A column of the item's line out (or the last line of the item).
  std::string Line(const std::string& code, const std::string& column) {
    const std::vector<std::string> values = shop_.Column(
        "select " + column + " from v_rent where v_code = '" + code + "' order by AUTO");
    return values.empty() ? std::string("<none>") : values.back();
  }
  double LineNumber(const std::string& code, const std::string& column) {
    return std::stod(Line(code, column));
  }
  std::string LineDate(const std::string& code, const std::string& column) {
    rz::TRZQuery query;
    query.SetDatabaseName(shop_.Database().DatabaseName());
    query.SetSQL("select " + column + " from v_rent where v_code = '" + code + "' order by AUTO");
    query.Open();
    query.Last();
    const std::string text = ThaiDateStr(query.Fields()[0]->AsDateTime());
    query.Close();
    return text;
  }
  bool Shown(const char* utf8) {
    const std::vector<std::string> texts = dialogs_.Texts();
    return std::find(texts.begin(), texts.end(), Cp874(QString::fromUtf8(utf8))) != texts.end();
  }
  // The bytes the counter sent to COM2.
  std::string DrawerBytes() { return drawer_.SentBytes(); }

  TRent* counter_ = nullptr;
  plat::TDateTime today_ = ThaiDay(1, 3, 2551);
  std::vector<std::pair<std::string, bool>> slips_;
  ser::testing::PseudoTerminal drawer_;
};

using plat::report::testing::PdfText;

struct Step {
  const char* what;
  std::function<void()> act;
  std::function<void()> check;
};

TEST_F(RentCounterTest, RentReturnAndSlipsOfAVatShop) {
  OpenCounter("1");
  QTemporaryDir dir;
  const std::vector<Step> steps = {
      {"member M0001 found", [&] { Member("M0001"); },
       [&] {
         EXPECT_FALSE(Edit("Edit6").text().isEmpty());
         EXPECT_TRUE(Edit("Edit1").isReadOnly());
       }},
      {"B001 rented on the first slip number with the grade's discount", [&] { Scan("B001"); },
       [&] {
         EXPECT_EQ(Line("B001", "V_BILL"), "RENT2000001");
         EXPECT_NEAR(LineNumber("B001", "PRICE"), 18.00, 1e-9);
         EXPECT_NEAR(LineNumber("B001", "TAX"), 1.1776, 1e-4);
         EXPECT_NEAR(LineNumber("B001", "GRAND_TOTAL"), 16.8224, 1e-4);
         EXPECT_NEAR(LineNumber("B001", "EARN"), 50, 1e-9);
         EXPECT_EQ(LineDate("B001", "D_LIMIT"), "04/03/2551");
       }},
      {"B002 on the same slip; the counter shows the visit's totals", [&] { Scan("B002"); },
       [&] {
         EXPECT_EQ(Line("B002", "V_BILL"), "RENT2000001");
         EXPECT_NEAR(LineNumber("B002", "PRICE"), 13.50, 1e-9);
         EXPECT_EQ(LineDate("B002", "D_LIMIT"), "08/03/2551");
         EXPECT_EQ(driver::Text(Widget("ledit5")), "81.50");
         EXPECT_EQ(driver::Text(Widget("Label21")), "50.00");
         EXPECT_EQ(driver::Text(Widget("ledit7")), "2");
         auto& grid = driver::Find<plat::ui::DataGrid>(*counter_, "DBGrid1");
         EXPECT_EQ(driver::CellText(grid, 0, 5), "01/03/2551");
         EXPECT_EQ(driver::CellText(grid, 0, 6), "04/03/2551");
         SavePicture(*counter_, "TRent_rent");
       }},
      {"+ finishes: the drawer gets one byte, then the rental slip is offered",
       [&] {
         dialogs_.QueueAnswer(plat::mrYes);
         driver::PressKey(Edit("Edit2"), Qt::Key_Plus, Qt::NoModifier);
       },
       [&] {
         EXPECT_EQ(DrawerBytes(), std::string(1, '\x30'));
         ASSERT_EQ(slips_.size(), 1u);
         EXPECT_EQ(slips_[0], std::make_pair(std::string("TPrnRent1"), true));
         EXPECT_EQ(rent_bill, "RENT2000001");
         TPrnRent slip(1);
         slip.ExportToPdf(dir.filePath("rent.pdf"));
         const QString text = PdfText(dir.filePath("rent.pdf"));
         EXPECT_TRUE(text.contains("50.00")) << text.toStdString();
         EXPECT_TRUE(text.contains("81.50")) << text.toStdString();
         EXPECT_TRUE(Edit("Edit1").text().isEmpty());
       }},
      {"another member cannot have the last copy of B002",
       [&] {
         Member("M0002");
         Scan("B002");
       },
       [&] {
         EXPECT_TRUE(Shown("สินค้ามีจำนวนไม่พอ ..."));
         EXPECT_EQ(shop_.Column("select AUTO from v_rent where m_code = 'M0002'").size(), 0u);
       }},
      {"quota 2: a third copy of B001 is refused",
       [&] {
         Scan("B001");
         dialogs_.QueueAnswer(plat::mrYes);  // rented it before
         Scan("B001");
         dialogs_.QueueAnswer(plat::mrYes);
         Scan("B001");
       },
       [&] {
         EXPECT_TRUE(Shown("หมด โควต้ายืมสินค้านี้แล้ว "));
         EXPECT_EQ(shop_.Column("select AUTO from v_rent where m_code = 'M0002'").size(), 2u);
         EXPECT_EQ(Line("B001", "V_BILL"), "RENT2000002");
         dialogs_.QueueAnswer(plat::mrNo);
         ClickButton("Button12");
         EXPECT_EQ(DrawerBytes(), std::string(1, '\x30'));  // also when nothing prints
       }},
      {"return mode on 06/03/2551: B001 two days late",
       [&] {
         today_ = ThaiDay(6, 3, 2551);
         ChooseMode(1);
         Member("M0001");
         Scan("B001");
       },
       [&] {
         EXPECT_TRUE(Widget("Panel_Return").isVisible());
         EXPECT_EQ(Edit("rD_RETURN").text(), "06/03/2551");
         EXPECT_EQ(Edit("rFINE_R").text(), "2");
         EXPECT_EQ(Edit("rFINE_BATH").text(), "10");
         EXPECT_EQ(Edit("rF_END").text(), "3");
         SavePicture(*counter_, "TRent_return");
       }},
      {"saving the return numbers it and puts the copy back in stock",
       [&] { ClickButton("Button_ReturnSave"); },
       [&] {
         const std::string first = "(select min(AUTO) from v_rent where v_code = 'B001')";
         EXPECT_EQ(shop_.Column("select R_BILL from v_rent where AUTO = " + first)[0],
                   "RETN2000001");
         EXPECT_EQ(shop_.Column("select F_END from v_rent where AUTO = " + first)[0], "3");
         EXPECT_EQ(shop_.Column("select FINE_BATH from v_rent where AUTO = " + first)[0], "10");
         EXPECT_DOUBLE_EQ(StockOfItem("test_shop", "B001").OnHand(), 1);
         EXPECT_TRUE(Widget("SpeedButton10").isVisible());
       }},
      {"B002 returned on time, then its return cancelled: out again",
       [&] {
         Scan("B002");
         ClickButton("Button_ReturnSave");
         EXPECT_DOUBLE_EQ(StockOfItem("test_shop", "B002").OnHand(), 1);
         ClickButton("SpeedButton10");
         auto& grid = driver::Find<plat::ui::DataGrid>(*counter_, "DBGrid_ViewReturn");
         driver::ClickCell(grid, 1, 2);
         ClickButton("Button_CancelReturn");
         ClickButton("Button_CancelSave");
       },
       [&] {
         EXPECT_EQ(Line("B002", "F_END"), "1");
         EXPECT_EQ(Line("B002", "R_BILL"), "");
         EXPECT_DOUBLE_EQ(StockOfItem("test_shop", "B002").OnHand(), 0);
         ClickButton("Button_Back");
       }},
      {"finishing the return offers the return slip: refund 40.00",
       [&] {
         dialogs_.QueueAnswer(plat::mrYes);
         ClickButton("Button12");
       },
       [&] {
         EXPECT_EQ(DrawerBytes(), std::string(1, '\x30'));
         ASSERT_EQ(slips_.size(), 2u);
         EXPECT_EQ(slips_[1].first, "TPrnRent2");
         EXPECT_EQ(retn_bill, "RETN2000001");
         TPrnRent slip(2);
         slip.ExportToPdf(dir.filePath("return.pdf"));
         const QString text = PdfText(dir.filePath("return.pdf"));
         EXPECT_TRUE(text.contains("40.00")) << text.toStdString();
         EXPECT_TRUE(text.contains("RETN2000001")) << text.toStdString();
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    step.check();
  }
}

// A whole visit without the mouse: every key goes to the control that has
// the focus, as a keyboard and a barcode scanner deliver it.
TEST_F(RentCounterTest, AVisitByKeysAlone) {
  OpenCounter("1");
  const auto focused = [] {
    QWidget* widget = QApplication::focusWidget();
    return widget == nullptr ? QString("<none>") : widget->objectName();
  };
  const auto key = [](int code) { driver::PressKey(*QApplication::focusWidget(), code); };
  const auto type = [](const char* text) {
    driver::Type(*QApplication::focusWidget(), QString::fromUtf8(text));
  };
  driver::PressKey(Edit("Edit1"), Qt::Key_Return);  // an empty member code does nothing
  EXPECT_EQ(focused(), "Edit1");
  type("M0001");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "Edit2");

  key(Qt::Key_Asterisk);  // "*": the quantity, its "1" replaced by what is typed
  EXPECT_EQ(focused(), "Edit8");
  type("2");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "Edit2");
  type("B001");
  key(Qt::Key_Return);
  EXPECT_DOUBLE_EQ(LineNumber("B001", "QTY"), 2);
  EXPECT_EQ(focused(), "Edit2");

  // "-" and "/" open the correction of the grid's line at the deposit;
  // Enter walks to the save button and presses it.
  for (const int opener : {Qt::Key_Minus, Qt::Key_Slash}) {
    key(opener);
    ASSERT_TRUE(Widget("Panel_Edit").isVisible());
    EXPECT_EQ(focused(), "eEARN");
    type(opener == Qt::Key_Minus ? "40" : "30");
    key(Qt::Key_Return);
    EXPECT_EQ(focused(), "ePRICE");
    key(Qt::Key_Return);
    EXPECT_EQ(focused(), "Button_EditSave");
    key(Qt::Key_Return);
    EXPECT_FALSE(Widget("Panel_Edit").isVisible());
    EXPECT_EQ(focused(), "Edit2");
  }
  EXPECT_NEAR(LineNumber("B001", "EARN"), 30, 1e-9);

  dialogs_.QueueAnswer(plat::mrNo);
  key(Qt::Key_Plus);  // "+": finished, the drawer opened, no slip
  EXPECT_EQ(DrawerBytes(), std::string(1, '\x30'));
  EXPECT_TRUE(slips_.empty());
  EXPECT_EQ(focused(), "Edit1");

  // Two days late: Enter goes from the return date through the days late
  // (the fine recomputed) and the state to the save button.
  today_ = ThaiDay(6, 3, 2551);
  auto radios =
      driver::Find<plat::ui::RadioGroup>(*counter_, "RadioGroup1").findChildren<QRadioButton*>();
  driver::PressKey(*radios[1], Qt::Key_Space);
  EXPECT_EQ(focused(), "Edit1");
  type("M0001");
  key(Qt::Key_Return);
  type("B001");
  key(Qt::Key_Return);
  ASSERT_TRUE(Widget("Panel_Return").isVisible());
  EXPECT_EQ(focused(), "rD_RETURN");
  type("05/03/2551");  // replaces the proposed day
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "rFINE_R");
  EXPECT_EQ(Edit("rFINE_R").text(), "1");
  type("2");
  key(Qt::Key_Return);
  EXPECT_EQ(Edit("rFINE_BATH").text(), "20");  // 2 days x 5 baht x 2 copies
  EXPECT_EQ(focused(), "rF_END");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "Button_ReturnSave");
  key(Qt::Key_Return);
  EXPECT_EQ(Line("B001", "R_BILL"), "RETN2000001");
  EXPECT_EQ(Line("B001", "FINE_BATH"), "20");
  EXPECT_EQ(LineDate("B001", "D_RETURN"), "05/03/2551");
  EXPECT_EQ(focused(), "Edit2");
  dialogs_.QueueAnswer(plat::mrNo);
  key(Qt::Key_Plus);
  EXPECT_EQ(focused(), "Edit1");
}

TEST_F(RentCounterTest, ShopWithoutVatNumbersKindOneAndStoresNoTax) {
  OpenCounter("0");
  Member("M0001");
  Scan("B001");
  EXPECT_EQ(Line("B001", "V_BILL"), "RENT1000001");
  EXPECT_DOUBLE_EQ(LineNumber("B001", "TAX"), 0);
  EXPECT_DOUBLE_EQ(LineNumber("B001", "TOTAL"), 18);
  EXPECT_DOUBLE_EQ(LineNumber("B001", "GRAND_TOTAL"), 18);
}

TEST_F(RentCounterTest, EmptyVisitOffersNoSlipAndDrawerFailureIsTold) {
  OpenCounter("1");
  counter_->SerComm1().SetDeviceMap(ser::ComDeviceMap({{2, "/nonexistent/tty"}}));
  Member("M0001");
  driver::PressKey(Edit("Edit2"), Qt::Key_Plus);
  EXPECT_TRUE(Shown("ไม่สามารถเปิดลิ้นชักเก็บเงินได้..."));
  EXPECT_FALSE(Shown("ต้องการพิมพ์ ใบเช่า... หรือไม่"));
  EXPECT_TRUE(slips_.empty());
}

TEST_F(RentCounterTest, ReturnSavedElsewhereFirstIsNotOverwritten) {
  OpenCounter("1");
  Member("M0001");
  Scan("B001");
  dialogs_.QueueAnswer(plat::mrNo);
  ClickButton("Button12");
  ChooseMode(1);
  Member("M0001");
  Scan("B001");
  // Another counter takes the line back meanwhile.
  shop_.Exec("update v_rent set R_BILL = 'RETN2000077', STK_POST = 0, F_END = '2'");
  ClickButton("Button_ReturnSave");
  EXPECT_TRUE(Shown("รายการนี้ถูกคืนไปแล้วจากเครื่องอื่น... กรุณาตรวจสอบรายการใหม่ "));
  EXPECT_EQ(Line("B001", "R_BILL"), "RETN2000077");
  EXPECT_EQ(Line("B001", "F_END"), "2");
}

TEST_F(RentCounterTest, CorrectionKeepsDepositAppliesDiscountOnceAndDueByItsOwnItem) {
  OpenCounter("1");
  Member("M0001");
  Scan("B002");  // the item scanned last: 7 days
  Scan("B001");
  auto& grid = driver::Find<plat::ui::DataGrid>(*counter_, "DBGrid1");
  driver::ClickCell(grid, 1, 0);  // the B001 line
  ClickButton("Button10");
  ASSERT_TRUE(Widget("Panel_Edit").isVisible());
  EXPECT_EQ(Edit("ePRICE").text(), "20");  // before the discount
  Edit("eEARN").setText("40");
  Edit("eD_BORROW").setText("02/03/2551");
  ClickButton("Button_EditSave");
  EXPECT_NEAR(LineNumber("B001", "PRICE"), 18, 1e-9);
  EXPECT_NEAR(LineNumber("B001", "EARN"), 40, 1e-9);
  EXPECT_EQ(LineDate("B001", "D_LIMIT"), "05/03/2551");  // B001's 3 days
  EXPECT_FALSE(Widget("Panel_Edit").isVisible());

  dialogs_.QueueAnswer(plat::mrNo);
  ClickButton("Button12");
  ChooseMode(1);
  Member("M0001");
  driver::PressKey(grid, Qt::Key_Return);
  EXPECT_FALSE(Widget("Panel_Edit").isVisible());  // only while renting
}

TEST_F(RentCounterTest, DeletingTheOnlyLineNumbersTheNextLineAgain) {
  OpenCounter("1");
  Member("M0001");
  Scan("B001");
  dialogs_.QueueAnswer(plat::mrYes);
  ClickButton("Button17");
  EXPECT_EQ(Line("B001", "V_BILL"), "<none>");
  dialogs_.QueueAnswer(plat::mrYes);  // rented before? no row remains: no box
  Scan("B002");
  EXPECT_EQ(Line("B002", "V_BILL"), "RENT2000001");
}

TEST_F(RentCounterTest, QuantityUnknownCodesReturnedListAndReprint) {
  OpenCounter("1");
  Member("M9999");
  EXPECT_TRUE(Shown("ไม่พบรหัสนี้.."));
  EXPECT_FALSE(Edit("Edit2").isEnabled());
  Edit("Edit1").clear();
  Member("M0001");
  Scan("X999");
  EXPECT_TRUE(Shown("ไม่พบรหัสนี้... "));
  driver::PressKey(Edit("Edit2"), Qt::Key_Asterisk);
  EXPECT_FALSE(Edit("Edit8").isReadOnly());
  Edit("Edit8").clear();
  Enter("Edit8", "2");
  Scan("B001");
  EXPECT_DOUBLE_EQ(LineNumber("B001", "QTY"), 2);
  EXPECT_DOUBLE_EQ(LineNumber("B001", "EARN"), 100);
  EXPECT_EQ(Edit("Edit8").text(), "1");  // back to one for the next line
  dialogs_.QueueAnswer(plat::mrNo);
  ClickButton("Button12");

  // Returned the next day; the returned mode lists the line.
  today_ = ThaiDay(2, 3, 2551);
  ChooseMode(1);
  Member("M0001");
  Scan("B001");
  ClickButton("Button_ReturnSave");
  dialogs_.QueueAnswer(plat::mrNo);
  ClickButton("Button12");
  ChooseMode(2);
  Member("M0001");
  auto& grid = driver::Find<plat::ui::DataGrid>(*counter_, "DBGrid1");
  EXPECT_EQ(driver::CellText(grid, 0, 0), "B001");
  EXPECT_EQ(driver::Text(Widget("Label22")), QString::fromUtf8("คืนแล้ว"));
  ClickButton("Button15");

  // Any slip printed again from the list of all slips.
  ClickButton("Button13");
  auto& slips = driver::Find<plat::ui::DataGrid>(*counter_, "DBGrid_Print");
  EXPECT_EQ(driver::CellText(slips, 0, 0), "RENT2000001");
  EXPECT_EQ(driver::CellText(slips, 0, 1), "RETN2000001");
  EXPECT_EQ(driver::CellText(slips, 0, 3), "02/03/2551");
  SavePicture(*counter_, "TRent_slips");
  rent_bill.clear();
  ClickButton("Button_PrintRent");
  ClickButton("Button_PrintReturn");
  ASSERT_EQ(slips_.size(), 2u);
  EXPECT_EQ(slips_[0].first, "TPrnRent1");
  EXPECT_EQ(slips_[1].first, "TPrnRent2");
  EXPECT_EQ(rent_bill, "RENT2000001");
  EXPECT_EQ(retn_bill, "RETN2000001");
  ClickButton("Button_Home");
  EXPECT_TRUE(Edit("Edit1").isVisible());
}

}  // namespace
}  // namespace app
