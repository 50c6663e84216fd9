// The counter's panels one case at a time: numbering, the drawer, returns
// saved elsewhere, corrections, deletes, quantities, the slip list, the
// frame, the print questions, the cancel and return panels, and the grid's
// money columns.
#include <gtest/gtest.h>

#include <QStyle>

#include "app/counter/testing/counter_test_support.h"

namespace app {
namespace {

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
    EXPECT_TRUE(Shown(kBelowOne));
    EXPECT_TRUE(Edit("Edit8").hasFocus());  // to be typed again
    EXPECT_FALSE(Edit("Edit8").isReadOnly());
  }
  Scan("B001");  // with the quantity entry it had: 1
  EXPECT_DOUBLE_EQ(LineNumber("B001", "QTY"), 1);
  EXPECT_DOUBLE_EQ(LineNumber("B001", "EARN"), 50);

  for (const char* typed : {"0", "-2"}) {
    SCOPED_TRACE(std::string("correction ") + typed);
    ClickButton("Button10");
    Edit("eQTY").setText(QString::fromUtf8(typed));
    ClickButton("Button_EditSave");
    EXPECT_TRUE(Widget("Panel_Edit").isVisible());
    EXPECT_DOUBLE_EQ(LineNumber("B001", "QTY"), 1);
    ClickButton("Button_EditCancel");
  }
  const std::vector<std::string> texts = dialogs_.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), Cp874(QString::fromUtf8(kBelowOne))), 4);
  EXPECT_EQ(shop_.Column("select AUTO from v_rent where QTY < 1").size(), 0u);
  EXPECT_DOUBLE_EQ(StockOfItem("test_shop", "B001").OnHand(), 2);
}

// The counter is closed with "เลิก" only: its frame offers minimising and no
// close button, system menu or close key.
TEST_F(RentCounterTest, FrameOffersOnlyMinimising) {
  OpenCounter("1");
  auto* frame = qobject_cast<QMdiSubWindow*>(counter_->parentWidget());
  ASSERT_NE(frame, nullptr);
  const Qt::WindowFlags flags = frame->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  Member("M0001");
  Scan("B001");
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
  for (const Case& c : std::vector<Case>{{"081-2345678", "053-999888",
                                          "  Tel. 081-2345678 Fax. 053-999888"},
                                         {"081-2345678", "", "  Tel. 081-2345678"},
                                         {"", "053-999888", "  Fax. 053-999888"}}) {
    SCOPED_TRACE(c.contact);
    shop_.Exec(std::string("update customer_rent set CUST_TEL = '") + c.tel + "', CUST_FAX = '" +
               c.fax + "' where CUST_NO = 'M0001'");
    Member("M0001");
    const QString address = driver::Find<QPlainTextEdit>(*counter_, "Memo1").toPlainText();
    EXPECT_TRUE(address.endsWith(QString::fromUtf8(c.contact))) << address.toStdString();
    if (*c.tel != '\0' && *c.fax != '\0') SavePicture(*counter_, "TRent_member_contact");
    ClickButton("Button15");
  }
  VisitFor(0, "B001");
  EXPECT_EQ(TitleOf("ต้องการพิมพ์ ใบเช่า... หรือไม่"), "พิมพ์");
  VisitFor(1, "B001");
  EXPECT_EQ(TitleOf("ต้องการพิมพ์ ใบคืน... หรือไม่"), "พิมพ์");
}

// The panel that cancels a return shows the line's due date and fine per
// unit, as the return panel does.
TEST_F(RentCounterTest, CancelReturnPanelShowsDueDateAndFinePerUnit) {
  OpenCounter("1");
  OpenCancelOfLateReturn();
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

// The largest sum the money boxes take, as price and deposit, shows whole
// in the lines grid's money columns.
TEST_F(RentCounterTest, GridShowsTheLargestSumsWhole) {
  FillRentalShop(shop_, "1");
  shop_.Exec("update product set PRO_RPRICE = 999999.99, EARN = 999999.99 where PRO_NO = 'B001'");
  shop_.Exec("update grade set DISC_PER = 0");
  ShowCounter();
  Member("M0001");
  Scan("B001");
  const auto& grid = driver::Find<plat::ui::DataGrid>(*counter_, "DBGrid1");
  // The item view's margin on each side of a cell's text.
  const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
  int money_columns = 0;
  for (int column = 0; column < grid.model()->columnCount(); ++column) {
    const QString title = grid.model()->headerData(column, Qt::Horizontal).toString();
    if (title != QString::fromUtf8("ราคา/หน่วย") && title != QString::fromUtf8("รวมมัดจำ") &&
        title != QString::fromUtf8("รวมราคา")) {
      continue;
    }
    ++money_columns;
    const QString text = driver::CellText(grid, 0, column);
    EXPECT_EQ(QString(text).remove(QLatin1Char(',')), "999999.99") << title.toStdString();
    EXPECT_GE(grid.columnWidth(column), grid.fontMetrics().horizontalAdvance(
                                            driver::CellText(grid, 0, column)) + margins)
        << title.toStdString();
  }
  EXPECT_EQ(money_columns, 3);
  SavePicture(*counter_, "TRent_largest_sums");
}

}  // namespace
}  // namespace app
