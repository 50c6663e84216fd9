// Whole visits at the counter: renting, returning and the slips of a VAT
// shop step by step, and a visit made with the keys alone.
#include <gtest/gtest.h>

#include "app/counter/testing/counter_test_support.h"

namespace app {
namespace {

using plat::report::testing::PdfText;

// One stage of a visit: act works the window as a clerk would, check looks at the outcome. The
// stages share one window and one shop, so each builds on the rows, stock and numbers the earlier
// ones left and cannot be moved alone.
struct Step {
  const char* what;
  std::function<void()> act;
  std::function<void()> check;
};

// Two members use the counter in turn: M0001 rents, M0002 rents in between, then M0001 returns.
// Years are of the Buddhist era, 543 ahead, so 2551 is 2008.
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
         // The tax is contained in the price: 18.00 x 7 / 107 = 1.1776, which leaves 18.00 -
         // 1.1776 = 16.8224 as GRAND_TOTAL.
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
         // The total is both prices and the deposits: 18.00 + 13.50 + 50.00 = 81.50. All of the
         // 50.00 comes from B001, so B002 adds no deposit.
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
         // The answer is queued before the key is pressed, because the question is asked while the
         // key is still being handled.
         dialogs_.QueueAnswer(plat::mrYes);
         driver::PressKey(Edit("Edit2"), Qt::Key_Plus, Qt::NoModifier);
       },
       [&] {
         EXPECT_EQ(DrawerBytes(), std::string(1, '\x30'));
         ASSERT_EQ(slips_.size(), 1u);
         EXPECT_EQ(slips_[0], std::make_pair(std::string("TPrnRent1"), true));
         EXPECT_EQ(rent_bill, "RENT2000001");
         // slips_ records just which slip was offered, so the form is built here a second time to
         // read its words from a PDF.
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
         // Looks in the table rather than the grid: the refused scan must not have written a line.
         EXPECT_EQ(shop_.Column("select AUTO from v_rent where m_code = 'M0002'").size(), 0u);
       }},
      {"quota 2: a third copy of B001 is refused",
       [&] {
         // The first scan asks nothing, as M0002 has not had B001 yet; each later one meets the
         // question and needs its own queued answer.
         Scan("B001");
         dialogs_.QueueAnswer(plat::mrYes);  // rented it before
         Scan("B001");
         dialogs_.QueueAnswer(plat::mrYes);
         Scan("B001");
       },
       [&] {
         EXPECT_TRUE(Shown("หมด โควต้ายืมสินค้านี้แล้ว "));
         EXPECT_EQ(shop_.Column("select AUTO from v_rent where m_code = 'M0002'").size(), 2u);
         // The visit has the number right after M0001's, so the refused scan of B002 left no gap
         // in the slip numbers.
         EXPECT_EQ(Line("B001", "V_BILL"), "RENT2000002");
         dialogs_.QueueAnswer(plat::mrNo);
         ClickButton("Button12");
         EXPECT_EQ(DrawerBytes(), std::string(1, '\x30'));  // also when nothing prints
       }},
      {"return mode on 06/03/2551: B001 two days late",
       [&] {
         // Moves the counter's day on before the mode changes, so that the return is proposed for
         // the 6th.
         today_ = ThaiDay(6, 3, 2551);
         ChooseMode(1);
         Member("M0001");
         Scan("B001");
       },
       [&] {
         EXPECT_TRUE(Widget("Panel_Return").isVisible());
         EXPECT_EQ(Edit("rD_RETURN").text(), "06/03/2551");
         // Due on 04/03 and back on 06/03 makes 2 days late; at 5 baht a day for one copy the fine
         // is 10, and state 3 marks a late return.
         EXPECT_EQ(Edit("rFINE_R").text(), "2");
         EXPECT_EQ(Edit("rFINE_BATH").text(), "10");
         EXPECT_EQ(Edit("rF_END").text(), "3");
         SavePicture(*counter_, "TRent_return");
       }},
      {"saving the return numbers it and puts the copy back in stock",
       [&] { ClickButton("Button_ReturnSave"); },
       [&] {
         // B001 has three lines by now, one of M0001 and two of M0002. The lowest AUTO picks the
         // one rented first, which is M0001's.
         const std::string first = "(select min(AUTO) from v_rent where v_code = 'B001')";
         EXPECT_EQ(shop_.Column("select R_BILL from v_rent where AUTO = " + first)[0],
                   "RETN2000001");
         EXPECT_EQ(shop_.Column("select F_END from v_rent where AUTO = " + first)[0], "3");
         EXPECT_EQ(shop_.Column("select FINE_BATH from v_rent where AUTO = " + first)[0], "10");
         // M0002 still has two copies out, so just the returned one is on hand.
         EXPECT_DOUBLE_EQ(StockOfItem("test_shop", "B001").OnHand(), 1);
         EXPECT_TRUE(Widget("SpeedButton10").isVisible());
       }},
      {"B002 returned on time, then its return cancelled: out again",
       [&] {
         // The day is still 06/03 and B002 is due on 08/03, so no fine arises.
         Scan("B002");
         ClickButton("Button_ReturnSave");
         EXPECT_DOUBLE_EQ(StockOfItem("test_shop", "B002").OnHand(), 1);
         ClickButton("SpeedButton10");
         auto& grid = driver::Find<plat::ui::DataGrid>(*counter_, "DBGrid_ViewReturn");
         // Rows count from 0: row 1 is B002, returned after B001.
         driver::ClickCell(grid, 1, 2);
         ClickButton("Button_CancelReturn");
         ClickButton("Button_CancelSave");
       },
       [&] {
         // Cancelling undoes the whole return: the state is 1, rented, again, the return number is
         // gone, and the stock falls back to 0.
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
         // M0002's visit ended with the print question answered no, so it added no slip: the list
         // holds M0001's rental slip and now the return slip.
         ASSERT_EQ(slips_.size(), 2u);
         EXPECT_EQ(slips_[1].first, "TPrnRent2");
         EXPECT_EQ(retn_bill, "RETN2000001");
         TPrnRent slip(2);
         slip.ExportToPdf(dir.filePath("return.pdf"));
         const QString text = PdfText(dir.filePath("return.pdf"));
         // The refund is B001's deposit less its fine, 50.00 - 10.00 = 40.00. The cancelled return
         // of B002 has no part in it.
         EXPECT_TRUE(text.contains("40.00")) << text.toStdString();
         EXPECT_TRUE(text.contains("RETN2000001")) << text.toStdString();
       }},
  };
  // A failed ASSERT inside a step leaves just that step's lambda, so the later steps still run;
  // the trace names the step each failure belongs to.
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
  // Gives a name even when nothing has the focus, so a lost focus shows up as a readable mismatch.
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
    // The two passes type different deposits, so the check after the loop can tell whose
    // correction was stored last.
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
  // Space clicks the second radio button, return mode, and the click handler puts the focus back
  // in Edit1 for the member code.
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
  // The typed day replaces 06/03: due on 04/03 and back on 05/03 is 1 day late.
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
  // Typing 2 days late changed the fine but not the date, which stays the one entered.
  EXPECT_EQ(LineDate("B001", "D_RETURN"), "05/03/2551");
  EXPECT_EQ(focused(), "Edit2");
  dialogs_.QueueAnswer(plat::mrNo);
  // Plus finishes the visit here because saving the return put the focus back in Edit2, where the
  // command keys work.
  key(Qt::Key_Plus);
  EXPECT_EQ(focused(), "Edit1");
}

}  // namespace
}  // namespace app
