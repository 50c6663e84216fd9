// The counter driven as a clerk drives it: keys typed into its fields, the
// boxes answered by the headless dialogs, the clock injected and COM2 on a
// pseudo-terminal.
#include "app/rental/rent_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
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

// Fixture for the counter tests. OpenCounter puts the window on a shop with known data, a settable
// date, a recorded slip sink and a pseudo-terminal drawer. The helpers then type and click as a
// clerk would, and results are read back from v_rent, the dialogs, slips_ and the drawer instead
// of from the window's private state.
class RentCounterTest : public ShopWindowTest {
 protected:
  // Must run first in a test, since the other helpers go through counter_. The shop is filled
  // before the window opens, so the counter starts on finished data; clock, slip sink and port map
  // are set after Activate.
  void OpenCounter(const std::string& type_vat) {
    FillRentalShop(shop_, type_vat);
    OpenRentalCounter(frame_);
    counter_ = dynamic_cast<TRent*>(&Window("TRent"));
    ASSERT_NE(counter_, nullptr);
    counter_->Activate();
    // The lambda reads today_ at the time of the call, so a test moves the counter to another day
    // by assigning today_, even in the middle of a visit.
    counter_->SetClock([this] { return today_; });
    // Takes the place of preview and print: a slip that would be shown becomes a pair in slips_,
    // and no report window opens.
    counter_->SetSlipSink([this](const std::string& layout, bool preview) {
      slips_.push_back({layout, preview});
    });
    // Port 2 leads to the pseudo-terminal, so opening the drawer writes bytes that DrawerBytes can
    // read. A later SetDeviceMap on the same component replaces this map.
    counter_->SerComm1().SetDeviceMap(ser::ComDeviceMap({{2, drawer_.Name()}}));
  }

  QLineEdit& Edit(const char* name) { return driver::Find<QLineEdit>(*counter_, name); }
  QWidget& Widget(const char* name) { return driver::Find<QWidget>(*counter_, name); }
  // Types into whatever the field holds and then presses Return, which is what makes the counter
  // act. A field that may still hold unselected text has to be cleared first.
  void Enter(const char* field, const std::string& text) {
    QLineEdit& edit = Edit(field);
    driver::Type(edit, QString::fromStdString(text));
    driver::PressKey(edit, Qt::Key_Return);
  }
  void Member(const std::string& code) { Enter("Edit1", code); }
  void Scan(const std::string& code) { Enter("Edit2", code); }
  // The index counts from 0, one less than the Mode value: 0 renting, 1 returning, 2 returned.
  void ChooseMode(int index) {
    auto buttons =
        driver::Find<plat::ui::RadioGroup>(*counter_, "RadioGroup1").findChildren<QRadioButton*>();
    driver::Click(*buttons[index]);
  }
  void ClickButton(const char* name) { driver::Click(Widget(name)); }
  // Ends the visit, answering No to the slip.
  void FinishWithoutSlip() {
    // The answer is queued before the click, because the box is answered while the click is still
    // being handled.
    dialogs_.QueueAnswer(plat::mrNo);
    ClickButton("Button12");
  }
  // A visit of M0001 in the mode (0 rent, 1 return) that takes `item`.
  void VisitFor(int mode, const std::string& item) {
    ChooseMode(mode);
    Member("M0001");
    Scan(item);
    // Renting stores the line on the scan itself; a return is stored when its panel is saved.
    if (mode == 1) ClickButton("Button_ReturnSave");
    FinishWithoutSlip();
  }

  // A column of the item's line out (or the last line of the item).
  std::string Line(const std::string& code, const std::string& column) {
    const std::vector<std::string> values = shop_.Column(
        "select " + column + " from v_rent where v_code = '" + code + "' order by AUTO");
    return values.empty() ? std::string("<none>") : values.back();
  }
  double LineNumber(const std::string& code, const std::string& column) {
    return std::stod(Line(code, column));
  }
  // Reads the field as a date and formats it with ThaiDateStr, so that expectations can be written
  // as the screens show them, such as 04/03/2551. Like Line, it takes the newest row.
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
  // The boxes hold their texts in code page 874, hence the conversion. The match is exact, dots
  // and trailing blanks included, and covers all boxes recorded so far, so it stays true once a
  // text has appeared.
  bool Shown(const char* utf8) {
    const std::vector<std::string> texts = dialogs_.Texts();
    return std::find(texts.begin(), texts.end(), Cp874(QString::fromUtf8(utf8))) != texts.end();
  }
  // The title of the last box with the text, as UTF-8.
  std::string TitleOf(const char* utf8) {
    std::string title = "<not shown>";
    // The loop runs on after a match, so a later box with the same text wins.
    for (const plat::HeadlessDialogs::Shown& box : dialogs_.Boxes()) {
      if (box.text == Cp874(QString::fromUtf8(utf8))) title = box.title;
    }
    return plat::ui::ToQString(title).toStdString();
  }
  // The bytes the counter sent to COM2.
  std::string DrawerBytes() { return drawer_.SentBytes(); }

  TRent* counter_ = nullptr;
  // Day, month and Buddhist year: 1 March 2551, the rental day from which the due dates in these
  // tests are counted.
  plat::TDateTime today_ = ThaiDay(1, 3, 2551);
  // Layout name and preview flag of the slips shown, in the order the counter asked for them.
  std::vector<std::pair<std::string, bool>> slips_;
  ser::testing::PseudoTerminal drawer_;
};

using plat::report::testing::PdfText;

// One stage of a long scenario: act drives the counter, check looks at the result, and what names
// the stage in a failure message.
struct Step {
  const char* what;
  std::function<void()> act;
  std::function<void()> check;
};

// A day at the counter in one run: two rentals, refusals for stock and quota, a late return, a
// cancelled return and both slips. The stages build on one another's rows, numbers and date, so
// they can't be reordered or run alone.
TEST_F(RentCounterTest, RentReturnAndSlipsOfAVatShop) {
  OpenCounter("1");
  // Declared before the steps because their lambdas hold it by reference; the exported PDFs go
  // away with it.
  QTemporaryDir dir;
  const std::vector<Step> steps = {
      {"member M0001 found", [&] { Member("M0001"); },
       [&] {
         EXPECT_FALSE(Edit("Edit6").text().isEmpty());
         // An accepted code locks the field, so the member can't change while lines are being
         // added to the visit.
         EXPECT_TRUE(Edit("Edit1").isReadOnly());
       }},
      {"B001 rented on the first slip number with the grade's discount", [&] { Scan("B001"); },
       [&] {
         EXPECT_EQ(Line("B001", "V_BILL"), "RENT2000001");
         EXPECT_NEAR(LineNumber("B001", "PRICE"), 18.00, 1e-9);
         // The tax is contained in the price: 18.00 x 7 / 107 = 1.1776, and GRAND_TOTAL is what
         // remains, 18.00 - 1.1776 = 16.8224.
         EXPECT_NEAR(LineNumber("B001", "TAX"), 1.1776, 1e-4);
         EXPECT_NEAR(LineNumber("B001", "GRAND_TOTAL"), 16.8224, 1e-4);
         EXPECT_NEAR(LineNumber("B001", "EARN"), 50, 1e-9);
         // Rented on 01/03 for 3 days, so due on 04/03. B002 below has 7 days and is due on 08/03,
         // although both are on one slip.
         EXPECT_EQ(LineDate("B001", "D_LIMIT"), "04/03/2551");
       }},
      {"B002 on the same slip; the counter shows the visit's totals", [&] { Scan("B002"); },
       [&] {
         EXPECT_EQ(Line("B002", "V_BILL"), "RENT2000001");
         EXPECT_NEAR(LineNumber("B002", "PRICE"), 13.50, 1e-9);
         EXPECT_EQ(LineDate("B002", "D_LIMIT"), "08/03/2551");
         // The visit's total takes in the deposit: 18.00 + 13.50 for the two lines plus 50.00 is
         // 81.50.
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
         // Expecting exactly one byte here and again after later visits means that a read hands
         // over just what was sent since the read before.
         EXPECT_EQ(DrawerBytes(), std::string(1, '\x30'));
         ASSERT_EQ(slips_.size(), 1u);
         EXPECT_EQ(slips_[0], std::make_pair(std::string("TPrnRent1"), true));
         EXPECT_EQ(rent_bill, "RENT2000001");
         // The sink has merely noted the layout, so the test builds the slip itself to look at its
         // text: 1 is the rental slip, 2 the return slip.
         TPrnRent slip(1);
         slip.ExportToPdf(dir.filePath("rent.pdf"));
         const QString text = PdfText(dir.filePath("rent.pdf"));
         EXPECT_TRUE(text.contains("50.00")) << text.toStdString();
         EXPECT_TRUE(text.contains("81.50")) << text.toStdString();
         EXPECT_TRUE(Edit("Edit1").text().isEmpty());
       }},
      {"another member cannot have the last copy of B002",
       [&] {
         // M0001 still holds the single copy of B002, so nothing is on hand for M0002 and no row
         // may be stored.
         Member("M0002");
         Scan("B002");
       },
       [&] {
         EXPECT_TRUE(Shown("สินค้ามีจำนวนไม่พอ ..."));
         EXPECT_EQ(shop_.Column("select AUTO from v_rent where m_code = 'M0002'").size(), 0u);
       }},
      {"quota 2: a third copy of B001 is refused",
       [&] {
         // M0001 has one of the three copies of B001 and these scans take the other two. At the
         // third scan stock is used up as well, yet the quota message has to appear.
         Scan("B001");
         dialogs_.QueueAnswer(plat::mrYes);  // rented it before
         Scan("B001");
         dialogs_.QueueAnswer(plat::mrYes);
         Scan("B001");
       },
       [&] {
         EXPECT_TRUE(Shown("หมด โควต้ายืมสินค้านี้แล้ว "));
         EXPECT_EQ(shop_.Column("select AUTO from v_rent where m_code = 'M0002'").size(), 2u);
         // The refused scan of B002 used up no number: the member's first stored line gets the one
         // right after RENT2000001.
         EXPECT_EQ(Line("B001", "V_BILL"), "RENT2000002");
         dialogs_.QueueAnswer(plat::mrNo);
         // The visit is ended inside the check so that the next step can change the mode with no
         // member being served.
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
         // Due on 04/03 and back on 06/03 gives 2 days late; 2 days x 5 baht x 1 copy is the fine
         // of 10, and being late proposes state 3.
         EXPECT_EQ(Edit("rFINE_R").text(), "2");
         EXPECT_EQ(Edit("rFINE_BATH").text(), "10");
         EXPECT_EQ(Edit("rF_END").text(), "3");
         SavePicture(*counter_, "TRent_return");
       }},
      {"saving the return numbers it and puts the copy back in stock",
       [&] { ClickButton("Button_ReturnSave"); },
       [&] {
         // M0002 holds newer lines of B001, so Line would read the wrong row; the lowest AUTO is
         // the line that M0001 returned.
         const std::string first = "(select min(AUTO) from v_rent where v_code = 'B001')";
         EXPECT_EQ(shop_.Column("select R_BILL from v_rent where AUTO = " + first)[0],
                   "RETN2000001");
         EXPECT_EQ(shop_.Column("select F_END from v_rent where AUTO = " + first)[0], "3");
         EXPECT_EQ(shop_.Column("select FINE_BATH from v_rent where AUTO = " + first)[0], "10");
         // Of three copies, M0002 still has two out, so this return leaves one on hand.
         EXPECT_DOUBLE_EQ(StockOfItem("test_shop", "B001").OnHand(), 1);
         EXPECT_TRUE(Widget("SpeedButton10").isVisible());
       }},
      {"B002 returned on time, then its return cancelled: out again",
       [&] {
         Scan("B002");
         ClickButton("Button_ReturnSave");
         // Checked in the middle of the action, because the cancellation that follows takes the
         // copy out of stock again.
         EXPECT_DOUBLE_EQ(StockOfItem("test_shop", "B002").OnHand(), 1);
         ClickButton("SpeedButton10");
         auto& grid = driver::Find<plat::ui::DataGrid>(*counter_, "DBGrid_ViewReturn");
         // Row 1 is the second return of this visit, B002; row 0 is B001, whose return must stay.
         driver::ClickCell(grid, 1, 2);
         ClickButton("Button_CancelReturn");
         ClickButton("Button_CancelSave");
       },
       [&] {
         // Cancelling has to undo the state, the return number and the stock together. A leftover
         // number would keep the line on the return slip.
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
         // The deposit of 50.00 less the late fine of 10.00 gives the 40.00 to hand back.
         EXPECT_TRUE(text.contains("40.00")) << text.toStdString();
         EXPECT_TRUE(text.contains("RETN2000001")) << text.toStdString();
       }},
  };
  for (const Step& step : steps) {
    // Puts the step's name on failures inside the lambdas. An ASSERT in a check leaves just that
    // lambda, and the loop goes on with the next step.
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
  // The key goes to whichever widget has the focus at that moment, so a wrong tab order shows up
  // as text in the wrong field. Some widget must have the focus, as the pointer is used unchecked.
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
  // The quantity typed after "*" is used by the scan that follows it, so one line carries both
  // copies.
  EXPECT_DOUBLE_EQ(LineNumber("B001", "QTY"), 2);
  EXPECT_EQ(focused(), "Edit2");

  // "-" and "/" open the correction of the grid's line at the deposit;
  // Enter walks to the save button and presses it.
  for (const int opener : {Qt::Key_Minus, Qt::Key_Slash}) {
    key(opener);
    ASSERT_TRUE(Widget("Panel_Edit").isVisible());
    EXPECT_EQ(focused(), "eEARN");
    // The two rounds type different deposits, so the 30 found after the loop can come only from
    // the second save, the one opened with "/".
    type(opener == Qt::Key_Minus ? "40" : "30");
    key(Qt::Key_Return);
    EXPECT_EQ(focused(), "ePRICE");
    // Enter passes over the price unchanged and moves on to the save button, where another Enter
    // presses it.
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
  // Space selects the focused radio button, so the mode changes without a click; the focus must
  // then land on the member code by itself.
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
  // 05/03 is one day after the due date of 04/03. The days late follow the typed date, not the two
  // days that the clock's 06/03 would give.
  EXPECT_EQ(Edit("rFINE_R").text(), "1");
  // Days late typed by the clerk overrule the count from the date: the fine is worked out from 2,
  // while the stored return date stays 05/03.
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

// Without VAT the slip number begins RENT1 instead of RENT2, and nothing is taken out of the
// price: TOTAL and GRAND_TOTAL are both the discounted 18, where a VAT shop stores 16.8224 as
// GRAND_TOTAL.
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
  // Has to come after OpenCounter, which sets its own map; this one replaces it with a device that
  // can't be opened.
  counter_->SerComm1().SetDeviceMap(ser::ComDeviceMap({{2, "/nonexistent/tty"}}));
  Member("M0001");
  // No answer is queued, because a visit without lines must end without the print question. The
  // drawer is tried all the same, which is how its failure comes to be told.
  driver::PressKey(Edit("Edit2"), Qt::Key_Plus);
  EXPECT_TRUE(Shown("ไม่สามารถเปิดลิ้นชักเก็บเงินได้..."));
  EXPECT_FALSE(Shown("ต้องการพิมพ์ ใบเช่า... หรือไม่"));
  EXPECT_TRUE(slips_.empty());
}

// Two counters work on one line: this one has its return panel open when the row changes
// underneath. The save must find the line no longer out, say so, and leave the other counter's
// number and state alone.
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
  // The panel shows the price before the discount and saving takes the 10 percent off: 20 becomes
  // 18. Were the stored 18 shown here, each save would discount it again, the first to 16.20.
  EXPECT_EQ(Edit("ePRICE").text(), "20");  // before the discount
  Edit("eEARN").setText("40");
  // Moving the rental day moves the due day with it: 02/03 plus B001's 3 days is 05/03. B002's 7
  // days would give 09/03.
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
  // Answers the question whether to delete the line.
  dialogs_.QueueAnswer(plat::mrYes);
  ClickButton("Button17");
  EXPECT_EQ(Line("B001", "V_BILL"), "<none>");
  dialogs_.QueueAnswer(plat::mrYes);  // rented before? no row remains: no box
  Scan("B002");
  // The deleted line was the only one with RENT2000001, so the number is free and the next line
  // takes it, leaving no gap.
  EXPECT_EQ(Line("B002", "V_BILL"), "RENT2000001");
}

TEST_F(RentCounterTest, QuantityUnknownCodesReturnedListAndReprint) {
  OpenCounter("1");
  Member("M9999");
  EXPECT_TRUE(Shown("ไม่พบรหัสนี้.."));
  // The scan field stays disabled until a member is found, so no line can be stored without one.
  EXPECT_FALSE(Edit("Edit2").isEnabled());
  Edit("Edit1").clear();
  Member("M0001");
  Scan("X999");
  // The messages for an unknown item and an unknown member differ in their dots and trailing
  // blank, so this can't be satisfied by the box from M9999.
  EXPECT_TRUE(Shown("ไม่พบรหัสนี้... "));
  driver::PressKey(Edit("Edit2"), Qt::Key_Asterisk);
  EXPECT_FALSE(Edit("Edit8").isReadOnly());
  Edit("Edit8").clear();
  Enter("Edit8", "2");
  Scan("B001");
  EXPECT_DOUBLE_EQ(LineNumber("B001", "QTY"), 2);
  // The deposit is taken per copy: 2 x 50.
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
  // A row pairs the rental number with the return number; column 3 holds 02/03/2551, the day of
  // the return.
  EXPECT_EQ(driver::CellText(slips, 0, 0), "RENT2000001");
  EXPECT_EQ(driver::CellText(slips, 0, 1), "RETN2000001");
  EXPECT_EQ(driver::CellText(slips, 0, 3), "02/03/2551");
  SavePicture(*counter_, "TRent_slips");
  // rent_bill isn't part of the window and may still hold an earlier number. Emptied first, it
  // shows that the reprint sets it from the chosen row.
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

constexpr char kBelowOne[] = "จำนวนต้องตั้งแต่ 1 ขึ้นไป...";

// A quantity below one, typed after "*" or in a correction, is refused with
// a message; nothing of it is stored and the stock stays as it was.
TEST_F(RentCounterTest, QuantityBelowOneIsRefused) {
  OpenCounter("1");
  Member("M0001");
  for (const char* typed : {"0", "-1"}) {
    SCOPED_TRACE(typed);
    driver::PressKey(Edit("Edit2"), Qt::Key_Asterisk);
    Edit("Edit8").clear();
    Enter("Edit8", typed);
    // Stays true from the first round on, so the count of 4 further down is what proves that both
    // entries and both corrections were refused with a message.
    EXPECT_TRUE(Shown(kBelowOne));
    EXPECT_TRUE(Edit("Edit8").hasFocus());  // to be typed again
    EXPECT_FALSE(Edit("Edit8").isReadOnly());
  }
  // The refused entries have left the quantity at 1, so scanning straight away stores one copy
  // with one deposit.
  Scan("B001");  // with the quantity entry it had: 1
  EXPECT_DOUBLE_EQ(LineNumber("B001", "QTY"), 1);
  EXPECT_DOUBLE_EQ(LineNumber("B001", "EARN"), 50);

  for (const char* typed : {"0", "-2"}) {
    SCOPED_TRACE(std::string("correction ") + typed);
    ClickButton("Button10");
    Edit("eQTY").setText(QString::fromUtf8(typed));
    ClickButton("Button_EditSave");
    // A refused correction leaves the panel open for another try; the test cancels it so that the
    // next round starts from the stored line.
    EXPECT_TRUE(Widget("Panel_Edit").isVisible());
    EXPECT_DOUBLE_EQ(LineNumber("B001", "QTY"), 1);
    ClickButton("Button_EditCancel");
  }
  const std::vector<std::string> texts = dialogs_.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), Cp874(QString::fromUtf8(kBelowOne))), 4);
  EXPECT_EQ(shop_.Column("select AUTO from v_rent where QTY < 1").size(), 0u);
  // Of three copies one is out, so two remain. A stored quantity of -2 would have raised the stock
  // instead.
  EXPECT_DOUBLE_EQ(StockOfItem("test_shop", "B001").OnHand(), 2);
}

// The counter is closed with "เลิก" only: its frame offers minimising and no
// close button, system menu or close key.
TEST_F(RentCounterTest, FrameOffersOnlyMinimising) {
  OpenCounter("1");
  // The counter sits inside an MDI subwindow, and the buttons and the system menu belong to that
  // frame, not to the counter.
  auto* frame = qobject_cast<QMdiSubWindow*>(counter_->parentWidget());
  ASSERT_NE(frame, nullptr);
  const Qt::WindowFlags flags = frame->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  Member("M0001");
  Scan("B001");
  // Ctrl+F4 is the usual key for closing an MDI child. It is sent with a line already rented, and
  // the counter must stay open.
  driver::PressKey(*frame, Qt::Key_F4, Qt::ControlModifier);
  EXPECT_TRUE(counter_->isVisible());
  EXPECT_TRUE(plat::ui::driver::SavePicture(*frame, plat::ui::testing::PictureDir() +
                                                        "/TRent_frame.png"));
}

// The questions whether to print are titled "พิมพ์"; the member's address
// keeps a blank between telephone and fax.
TEST_F(RentCounterTest, PrintQuestionsAreTitledAndTheContactIsSpaced) {
  OpenCounter("1");
  struct Case {
    const char* tel;
    const char* fax;
    const char* contact;  // how the address ends
  };
  // Both numbers, telephone alone, fax alone: an empty number drops its label too, and the blank
  // before "Fax." stays in both cases that have one.
  for (const Case& c : std::vector<Case>{{"081-2345678", "053-999888",
                                          "  Tel. 081-2345678 Fax. 053-999888"},
                                         {"081-2345678", "", "  Tel. 081-2345678"},
                                         {"", "053-999888", "  Fax. 053-999888"}}) {
    SCOPED_TRACE(c.contact);
    // Changed before the member is entered, because the address is put together when the code is
    // looked up.
    shop_.Exec(std::string("update customer_rent set CUST_TEL = '") + c.tel + "', CUST_FAX = '" +
               c.fax + "' where CUST_NO = 'M0001'");
    Member("M0001");
    const QString address = driver::Find<QPlainTextEdit>(*counter_, "Memo1").toPlainText();
    EXPECT_TRUE(address.endsWith(QString::fromUtf8(c.contact))) << address.toStdString();
    if (*c.tel != '\0' && *c.fax != '\0') SavePicture(*counter_, "TRent_member_contact");
    // Lets the member go without finishing a visit, so that the next round can enter the code
    // again.
    ClickButton("Button15");
  }
  VisitFor(0, "B001");
  EXPECT_EQ(TitleOf("ต้องการพิมพ์ ใบเช่า... หรือไม่"), "พิมพ์");
  // Returns the line rented by the visit before it, so the return question has something to print.
  VisitFor(1, "B001");
  EXPECT_EQ(TitleOf("ต้องการพิมพ์ ใบคืน... หรือไม่"), "พิมพ์");
}

// The panel that cancels a return shows the line's due date and fine per
// unit, as the return panel does.
TEST_F(RentCounterTest, CancelReturnPanelShowsDueDateAndFinePerUnit) {
  OpenCounter("1");
  VisitFor(0, "B001");
  // One day after the due date of 04/03, so the line carries a fine when its return is cancelled.
  today_ = ThaiDay(5, 3, 2551);
  ChooseMode(1);
  Member("M0001");
  Scan("B001");
  ClickButton("Button_ReturnSave");
  ClickButton("SpeedButton10");
  // No row is clicked first: the visit has a single return, and the panel opens for it.
  ClickButton("Button_CancelReturn");
  ASSERT_TRUE(Widget("Panel_Cancel").isVisible());
  EXPECT_EQ(Edit("cD_LIMIT").text(), "04/03/2551");
  EXPECT_EQ(Edit("cFINE_C").text(), "5");
  EXPECT_TRUE(Edit("cFINE_C").isReadOnly());
  SavePicture(*counter_, "TRent_cancel_return");
}

// The state of a return follows the return date that the days late and the
// fine are counted from, whatever day the shop's date is.
TEST_F(RentCounterTest, ReturnStateFollowsTheReturnDateTyped) {
  OpenCounter("1");
  VisitFor(0, "B001");  // due 04/03/2551, fine 5 a day
  struct Case {
    plat::TDateTime today;
    const char* returned;
    const char* days_late;
    const char* fine;
    const char* state;
  };
  // In both cases the clock's day and the typed day fall on different sides of the due date, so a
  // state taken from the clock would be wrong. Typed 08/03 is 4 days late, 4 x 5 = 20, state 3;
  // typed 04/03 is 0 days late, no fine, state 2.
  const std::vector<Case> cases = {
      {ThaiDay(2, 3, 2551), "08/03/2551", "4", "20", "3"},  // typed late before the due day
      {ThaiDay(6, 3, 2551), "04/03/2551", "0", "0", "2"},   // typed on time after it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.returned);
    today_ = c.today;
    ChooseMode(1);
    Member("M0001");
    Scan("B001");
    ASSERT_TRUE(Widget("Panel_Return").isVisible());
    Edit("rD_RETURN").clear();
    Enter("rD_RETURN", c.returned);
    EXPECT_EQ(Edit("rFINE_R").text(), c.days_late);
    EXPECT_EQ(Edit("rF_END").text(), c.state);
    // Enter in the days late works out the fine again from the number shown there.
    driver::PressKey(Edit("rFINE_R"), Qt::Key_Return);
    EXPECT_EQ(Edit("rFINE_BATH").text(), c.fine);
    ClickButton("Button_ReturnSave");
    EXPECT_EQ(Line("B001", "F_END"), c.state);
    EXPECT_EQ(Line("B001", "FINE_BATH"), c.fine);
    // Taken back out for the next case.
    shop_.Exec("update v_rent set F_END = '1', STK_POST = 1, R_BILL = '', FINE_BATH = 0");
    FinishWithoutSlip();
  }
}

}  // namespace
}  // namespace app
