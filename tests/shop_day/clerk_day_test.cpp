// A clerk's day on the real program, worked only through its screens: log
// in, set the shop up, register what the counter needs, rent up to a
// member's quota, return late, cancel a return, print the slips to PDF, look
// at the item list and the day's rental reports and a member card, each
// printed to PDF, and log out. The expected values are those of the
// counter's own scenario (a VAT shop, grade A with quota 2 and 10 %, B001
// and B002) carried through the reports of its month.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QMdiArea>
#include <string>
#include <vector>

#include "platform/ui/test_driver.h"
#include "platform/ui/window_registry.h"
#include "tests/shop_day/day_steps.h"

namespace shop_day {
namespace {

namespace driver = plat::ui::driver;

// Adds shorthands for reading report windows, grids and the keyboard focus to the shared day
// fixture. They find windows by class name and controls by object name, so a renamed control shows
// up as a failed lookup here and not as a compile error.
class ClerkDayTest : public DayTest {
 protected:
  // A report window's printout: its button previews it, and the preview is
  // printed to PDF as a slip is; the text pdftotext reads back.
  QString PrintedReport(const char* window_class, const char* button, const QString& pdf) {
    // The click has to leave a preview open, because PrintPreviewedSlip prints the preview that is
    // showing. This is the same path the rental and return slips take.
    ShopDayRunner::Click(Window(window_class), button);
    return PdfText(PrintPreviewedSlip(pdf));
  }

  // The cells of a grid's row, column by column, as the grid shows them.
  std::vector<QString> Row(const char* window_class, const char* grid, int row,
                           const std::vector<int>& columns) {
    // Columns are numbered from 0 and may be picked in any order, so a check can leave out those
    // it has no expectation for.
    auto& view = driver::Find<QAbstractItemView>(Window(window_class), QString::fromUtf8(grid));
    std::vector<QString> cells;
    for (int column : columns) cells.push_back(driver::CellText(view, row, column));
    return cells;
  }
  // Counts the model's rows, including those scrolled out of view.
  int Rows(const char* window_class, const char* grid) {
    return driver::Find<QAbstractItemView>(Window(window_class), QString::fromUtf8(grid))
        .model()
        ->rowCount();
  }
  // Types into whatever has the focus, as a clerk at the keyboard or a
  // scanner does, and presses the key given (Enter by default).
  static void KeyIn(const QString& text, int key = Qt::Key_Return) {
    // Going through the focus widget, not a named control, makes the program's own focus moves
    // part of what is tested: if the focus lands elsewhere, the text does too.
    QWidget* focus = QApplication::focusWidget();
    // A fatal assertion returns from KeyIn alone, and the calling step carries on. It also
    // requires a function that returns void.
    ASSERT_NE(focus, nullptr);
    driver::Type(*focus, text);
    driver::PressKey(*focus, key);
  }
  QString Shows(const char* window_class, const char* control) {
    return driver::Text(ShopDayRunner::Control(Window(window_class), control));
  }
};

// Each step has a name, what the clerk does and what must then hold. The steps share one shop and
// one database, so they cannot be reordered or dropped singly: the amounts and counts in the
// reports at the end add up the rentals and returns made earlier.
TEST_F(ClerkDayTest, LoginSettingsRegistersRentReturnLateSlipsAndLogout) {
  const std::vector<Step> steps = {
      {"admin logs in with the first password",
       [&] { LogIn(); },
       [&] {
         EXPECT_TRUE(day_.Main().MenuAction("m_rent")->isEnabled());
         EXPECT_TRUE(day_.Main().MenuAction("N20")->isEnabled());
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         // Part of the check rather than the action: the password window has to be closed by this
         // click before the next step uses the menu.
         ShopDayRunner::Click(Window("Tpasswd"), "Button2");  // to work
         EXPECT_FALSE(plat::ui::Windows().IsOpen("Tpasswd"));
       }},
      {"the shop's settings: VAT, heads, short rental slip previewed, cash drawer on COM2",
       [&] {
         day_.ChooseMenu("N20");
         QWidget& settings = Window("TRef_rent_sys");
         ShopDayRunner::Click(settings, "btnEdit");
         ShopDayRunner::Retype(settings, "eOF_NAME", U("ร้านหนังสือใบไม้"));
         ShopDayRunner::Retype(settings, "eOF_ADD1", U("12 ถนนสุขุมวิท"));
         ShopDayRunner::Retype(settings, "eOF_TAXID", "1234567890123");
         // Slip numbers begin with these prefixes. With RENT and the typed 000001, the first
         // rental slip becomes RENT2000001; the returns start with RETN in the same way.
         ShopDayRunner::Retype(settings, "ePREFIX1", "RENT");
         ShopDayRunner::Retype(settings, "ePREFIX2", "RETN");
         ShopDayRunner::Retype(settings, "eHEAD1", U("ใบเช่าหนังสือ"));
         ShopDayRunner::Retype(settings, "eHEAD2", U("ใบคืนหนังสือ"));
         ShopDayRunner::Retype(settings, "eFOOT1", U("กรุณาคืนตามกำหนด ขอบคุณค่ะ"));
         ShopDayRunner::ChooseItem(settings, "rgPrint", 1);       // blank paper, full layout
         ShopDayRunner::ChooseItem(settings, "rgRentSlip", 0);    // rent, short paper
         ShopDayRunner::ChooseItem(settings, "rgReturnSlip", 0);  // return, short paper
         ShopDayRunner::ChooseItem(settings, "rgRentPrint", 0);   // preview first
         // Later steps depend on these choices: the drawer byte is checked whenever a visit is
         // finished, and the slips can be printed to PDF only from a preview.
         ShopDayRunner::ChooseItem(settings, "rgCashDrawer", 1);  // a cash drawer
         ShopDayRunner::ChooseItem(settings, "rgTypeVat", 1);    // VAT
         ShopDayRunner::ChooseItem(settings, "rgComPort", 1);    // COM2
         ShopDayRunner::Click(settings, "btnSave");
         ShopDayRunner::Click(settings, "btnClose");
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         EXPECT_EQ(Text("select TYPE_VAT from veltosys"), "1");
         EXPECT_EQ(Text("select PREFIX1 from rent_sys"), "RENT");
         EXPECT_EQ(Text("select PREFIX2 from rent_sys"), "RETN");
         EXPECT_EQ(Text("select LINE3 from rent_sys"), "0");
         EXPECT_EQ(Text("select VIEW1 from rent_sys"), "0");
         EXPECT_EQ(Text("select CASH_DRAWER from rent_sys"), "1");
         // The port is stored as its number, one above the item index: item 1 is COM2 and gives 2.
         // The drawer and VAT choices above are stored as the index itself.
         EXPECT_EQ(Text("select COM_PORT from rent_sys"), "2");
       }},
      {"a book type, grade A (quota 2, 10 %) and members M0001 and M0002",
       [&] {
         // The type and the grade are registered before what refers to them: members pick grade A
         // from a list, and the items of the next step pick the book type.
         day_.ChooseMenu("N5");
         AddRow("TRef_Book_Type", {{"EditTypeNo", "01"}, {"EditTypeName", U("นวนิยาย")}});
         day_.CloseWindow("TRef_Book_Type");
         day_.ChooseMenu("N25");
         // The 10 % discount lowers every rent charged below, and the quota of 2 is what M0002
         // runs into at the counter.
         AddRow("TRef_Grade", {{"EditGrade", "A"}, {"EditUnits", "2"}, {"EditDiscount", "10"}});
         day_.CloseWindow("TRef_Grade");
         day_.ChooseMenu("N37");
         for (const char* member : {"M0001", "M0002"}) {
           // Both members get the same name on purpose of the data below: the member list is later
           // expected to show it exactly twice.
           AddRow("TRef_Cust", {{"EditCustNo", member}, {"EditCustName", U("สมชาย ใจดี")}},
                  [](QWidget& window) { ShopDayRunner::Pick(window, "ComboGrade", "A"); });
         }
         day_.CloseWindow("TRef_Cust");
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         EXPECT_EQ(Text("select TYPE_NO from type"), "01");
         EXPECT_EQ(Text("select OTHER_UNIT from grade where GRADE = 'A'"), "2");
         EXPECT_EQ(Text("select DISC_PER from grade where GRADE = 'A'"), "10");
         EXPECT_EQ(day_.Column("select CUST_NO from customer_rent where CUST_GROUP = 'A'").size(),
                   2u);
       }},
      {"items B001 (20, deposit 50, 3 days, fine 5, 3 copies) and B002 (15, 0, 7, 2, 1)",
       [&] {
         day_.ChooseMenu("N39");
         const auto novel = [](QWidget& window) {
           ShopDayRunner::Pick(window, "ComboProType", U("นวนิยาย"));
         };
         // Rent 20 with a deposit of 50, due after 3 days, a fine of 5 a day and 3 copies. The
         // counter amounts below all follow from these figures and those of B002.
         AddRow("TRef_Part_Rent",
                {{"EditProNo", "B001"},
                 {"EditProName", U("แฮร์รี่ พอตเตอร์ เล่ม ๑")},
                 {"EditRPrice", "20"},
                 {"EditEarn", "50"},
                 {"EditRentD", "3"},
                 {"EditFineC", "5"},
                 {"EditProTotal", "3"}},
                novel);
         AddRow("TRef_Part_Rent",
                {{"EditProNo", "B002"},
                 {"EditProName", U("การ์ตูนขายหัวเราะ")},
                 {"EditRPrice", "15"},
                 {"EditEarn", "0"},
                 {"EditRentD", "7"},
                 {"EditFineC", "2"},
                 {"EditProTotal", "1"}},
                novel);
         day_.CloseWindow("TRef_Part_Rent");
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         // The form picks the type by its name, while the product stores the type's number.
         EXPECT_EQ(Text("select PRO_TYPE from product where PRO_NO = 'B001'"), "01");
         EXPECT_DOUBLE_EQ(Number("select PRO_RPRICE from product where PRO_NO = 'B001'"), 20);
         EXPECT_DOUBLE_EQ(Number("select EARN from product where PRO_NO = 'B001'"), 50);
         EXPECT_DOUBLE_EQ(Number("select PRO_TOTAL from product where PRO_NO = 'B001'"), 3);
         EXPECT_DOUBLE_EQ(Number("select RENT_D from product where PRO_NO = 'B002'"), 7);
         EXPECT_DOUBLE_EQ(Number("select FINE_C from product where PRO_NO = 'B002'"), 2);
       }},
      {"01/03/2551: M0001 rents B001 and B002 on RENT2000001",
       [&] {
         // The program's day is set before the counter opens. Years are Buddhist era, so 2551 is
         // 2008.
         day_.SetToday(ThaiDay(1, 3, 2551));
         day_.ChooseMenu("m_rent");
         QWidget& counter = Window("TRent");
         // Queued before the typing, because the prompt for the first number comes up while the
         // entries below are handled and has to find its answer waiting.
         day_.Dialogs().QueueInput("000001");  // the shop's first slip number
         ShopDayRunner::TypeAndEnter(counter, "Edit1", "M0001");
         ShopDayRunner::TypeAndEnter(counter, "Edit2", "B001");
         ShopDayRunner::TypeAndEnter(counter, "Edit2", "B002");
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kFirstNumberPrompt);
         const std::string b001 = " from v_rent where V_CODE = 'B001'";
         const std::string b002 = " from v_rent where V_CODE = 'B002'";
         EXPECT_EQ(Text("select V_BILL" + b001), "RENT2000001");
         EXPECT_EQ(Text("select V_BILL" + b002), "RENT2000001");
         // 20 less 10 % is 18.00. The price includes 7 % VAT, so the tax is 18 x 7 / 107 = 1.1776
         // and the amount before tax 18 - 1.1776 = 16.8224. B002 is 15 less 10 %, 13.50.
         EXPECT_NEAR(Number("select PRICE" + b001), 18.00, 1e-9);
         EXPECT_NEAR(Number("select TAX" + b001), 1.1776, 1e-4);
         EXPECT_NEAR(Number("select GRAND_TOTAL" + b001), 16.8224, 1e-4);
         EXPECT_NEAR(Number("select EARN" + b001), 50, 1e-9);
         EXPECT_NEAR(Number("select PRICE" + b002), 13.50, 1e-9);
         QWidget& counter = Window("TRent");
         // Rents and deposit together: 18.00 + 13.50 + 50.00 = 81.50. The deposit is not
         // discounted, and B002 has none.
         EXPECT_EQ(driver::Text(ShopDayRunner::Control(counter, "ledit5")), "81.50");
         EXPECT_EQ(driver::Text(ShopDayRunner::Control(counter, "Label21")), "50.00");
         EXPECT_TRUE(day_.SavePicture("shop_day_counter"));
       }},
      {"the due dates the grid shows: 04/03/2551 and 08/03/2551",
       [] {},
       [&] {
         // The action is empty because the grid still shows the lines just rented. Column 5 is the
         // rental day and column 6 the due day: 1 March plus 3 days for B001, plus 7 for B002.
         auto& grid = driver::Find<QAbstractItemView>(Window("TRent"), "DBGrid1");
         EXPECT_EQ(driver::CellText(grid, 0, 5), "01/03/2551");
         EXPECT_EQ(driver::CellText(grid, 0, 6), "04/03/2551");
         EXPECT_EQ(driver::CellText(grid, 1, 6), "08/03/2551");
       }},
      {"+ finishes: one byte 0x30 to the drawer, the slip previewed and printed to PDF",
       [&] {
         // The print question appears while the key press is handled, so the answer has to be
         // queued first.
         day_.Dialogs().QueueAnswer(plat::mrYes);  // print the rental slip
         driver::PressKey(ShopDayRunner::Control(Window("TRent"), "Edit2"), Qt::Key_Plus);
       },
       [&] {
         // Exactly one byte is expected, so a drawer opened twice fails as well as one not opened.
         EXPECT_EQ(day_.DrawerBytes(), std::string(1, '\x30'));
         const std::vector<std::string> boxes = day_.NewBoxes();
         ASSERT_EQ(boxes.size(), 1u);
         EXPECT_EQ(boxes[0], "ต้องการพิมพ์ ใบเช่า... หรือไม่");
         const QString text = PdfText(PrintPreviewedSlip("rental_slip.pdf"));
         EXPECT_TRUE(text.contains("RENT2000001")) << text.toStdString();
         EXPECT_TRUE(text.contains(Printed("มัดจำ 50.00"))) << text.toStdString();
         EXPECT_TRUE(text.contains(Printed("รวมเงิน 81.50"))) << text.toStdString();
       }},
      {"M0002 cannot have B002: its one copy is out",
       [&] {
         QWidget& counter = Window("TRent");
         ShopDayRunner::TypeAndEnter(counter, "Edit1", "M0002");
         ShopDayRunner::TypeAndEnter(counter, "Edit2", "B002");
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), std::vector<std::string>{"สินค้ามีจำนวนไม่พอ ..."});
         // The refused item must leave no rental line behind.
         EXPECT_TRUE(day_.Column("select AUTO from v_rent where M_CODE = 'M0002'").empty());
         // Finished without a slip: a box left unanswered says no.
         driver::PressKey(ShopDayRunner::Control(Window("TRent"), "Edit2"), Qt::Key_Plus);
         // The drawer opens on finishing even though nothing was rented and no slip is printed.
         EXPECT_EQ(day_.DrawerBytes(), std::string(1, '\x30'));
         // The result is dropped on purpose: reading the boxes clears the print question of this
         // finish, so the next step's list holds its own boxes alone.
         day_.NewBoxes();
       }},
      {"M0002 rents B001 twice within grade A's quota of 2; two more at once or a third refused",
       [&] {
         // Keys only: the focus moves from the member to the item code,
         // to the quantity and back.
         ShopDayRunner::TypeAndEnter(Window("TRent"), "Edit1", "M0002");
         KeyIn("B001");
         KeyIn("", Qt::Key_Asterisk);
         KeyIn("2");  // the next line two at once
         // Three scans, each asking whether to rent the item again. The first wants two copies on
         // top of the one held, 1 + 2 = 3, over the quota of 2, and is refused. The second takes
         // one, 1 + 1 = 2, and is accepted. The third would make 3 and is refused. One yes is
         // queued per scan, for the question.
         for (int scan = 0; scan < 3; ++scan) {
           day_.Dialogs().QueueAnswer(plat::mrYes);  // rent it again
           KeyIn("B001");
         }
       },
       [&] {
         const char* again = "เคยเช่า - ยืม สินค้านี้แล้ว... ต้องการเช่าอีก ? ";
         const char* quota = "หมด โควต้ายืมสินค้านี้แล้ว ";
         // The order matters: question and refusal for the first scan, question alone for the
         // second, question and refusal for the third. The very first B001 raised no box, since
         // M0002 had not rented it before.
         EXPECT_EQ(day_.NewBoxes(), (std::vector<std::string>{again, quota, again, again, quota}));
         // The refusal put the quantity back to 1: the second line is one copy.
         EXPECT_EQ(day_.Column("select QTY from v_rent where M_CODE = 'M0002'"),
                   (std::vector<std::string>{"1", "1"}));
         EXPECT_EQ(day_.Column("select V_BILL from v_rent where M_CODE = 'M0002'"),
                   (std::vector<std::string>{"RENT2000002", "RENT2000002"}));
         QWidget& counter = Window("TRent");
         EXPECT_EQ(driver::Text(ShopDayRunner::Control(counter, "ledit7")), "2");
         // Two copies at 18.00 plus two deposits of 50.00: 36 + 100 = 136.00.
         EXPECT_EQ(driver::Text(ShopDayRunner::Control(counter, "ledit5")), "136.00");
         EXPECT_EQ(driver::Text(ShopDayRunner::Control(counter, "Edit2")), "");
         // The quantity box is back to 1 and hidden again, so an ordinary scan after this one
         // takes a single copy.
         EXPECT_EQ(driver::Text(ShopDayRunner::Control(counter, "Edit8")), "1");
         EXPECT_FALSE(ShopDayRunner::Control(counter, "Edit8").isVisible());
         // No answer is queued for the print question, so it counts as no: the drawer opens but no
         // slip is previewed. The boxes are then cleared for the next step.
         driver::PressKey(ShopDayRunner::Control(counter, "Edit2"), Qt::Key_Plus);
         EXPECT_EQ(day_.DrawerBytes(), std::string(1, '\x30'));
         day_.NewBoxes();
       }},
      {"06/03/2551: B001 comes back two days late, fine 10.00, state 3, RETN2000001",
       [&] {
         day_.SetToday(ThaiDay(6, 3, 2551));
         QWidget& counter = Window("TRent");
         ShopDayRunner::ChooseItem(counter, "RadioGroup1", 1);  // returning
         ShopDayRunner::TypeAndEnter(counter, "Edit1", "M0001");
         ShopDayRunner::TypeAndEnter(counter, "Edit2", "B001");
         // Read before saving, so the clerk sees the fine in advance: due on 4 March, back on the
         // 6th, 2 days at 5 make 10.
         EXPECT_EQ(driver::Text(ShopDayRunner::Control(counter, "rFINE_R")), "2");
         EXPECT_EQ(driver::Text(ShopDayRunner::Control(counter, "rFINE_BATH")), "10");
         // Returns have a number series of their own, so the first one prompts again, although
         // rental slips are already numbered.
         day_.Dialogs().QueueInput("000001");  // the shop's first return number
         ShopDayRunner::Click(counter, "Button_ReturnSave");
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kFirstNumberPrompt);
         const std::string b001 = " from v_rent where V_CODE = 'B001'";
         EXPECT_EQ(Text("select R_BILL" + b001), "RETN2000001");
         // F_END is the state of the line: 3 here for returned late. The next step sees 2 for
         // returned on time and 1 for still out.
         EXPECT_EQ(Text("select F_END" + b001), "3");
         EXPECT_NEAR(Number("select FINE_BATH" + b001), 10.00, 1e-9);
       }},
      {"B002 returned on time, then its return cancelled: out again",
       [&] {
         QWidget& counter = Window("TRent");
         // No member is typed: the visit of M0001 is still open. B002 is due on 8 March, so on the
         // 6th it is in time and carries no fine.
         ShopDayRunner::TypeAndEnter(counter, "Edit2", "B002");
         ShopDayRunner::Click(counter, "Button_ReturnSave");
         // Checked in the middle of the action, because the cancellation below puts the state back
         // to 1 and the step's own check could no longer see it.
         EXPECT_EQ(Text("select F_END from v_rent where V_CODE = 'B002'"), "2");
         ShopDayRunner::Click(counter, "SpeedButton10");  // the visit's returns
         // Row 1 is the second return of the visit, B002. The checks below confirm that the right
         // line was picked: B002 loses its return number and B001 keeps its own.
         driver::ClickCell(driver::Find<QAbstractItemView>(counter, "DBGrid_ViewReturn"), 1, 2);
         ShopDayRunner::Click(counter, "Button_CancelReturn");
         ShopDayRunner::Click(counter, "Button_CancelSave");
         ShopDayRunner::Click(counter, "Button_Back");
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         EXPECT_EQ(Text("select F_END from v_rent where V_CODE = 'B002'"), "1");
         // A cancelled return gives up its slip number as well as its state, so the line looks as
         // it did while rented.
         EXPECT_EQ(Text("select R_BILL from v_rent where V_CODE = 'B002'"), "");
         EXPECT_EQ(Text("select R_BILL from v_rent where V_CODE = 'B001'"), "RETN2000001");
       }},
      {"finishing the return: the drawer opens, the return slip refunds 40.00",
       [&] {
         day_.Dialogs().QueueAnswer(plat::mrYes);  // print the return slip
         ShopDayRunner::Click(Window("TRent"), "Button12");
       },
       [&] {
         EXPECT_EQ(day_.DrawerBytes(), std::string(1, '\x30'));
         EXPECT_EQ(day_.NewBoxes(), std::vector<std::string>{"ต้องการพิมพ์ ใบคืน... หรือไม่"});
         const QString text = PdfText(PrintPreviewedSlip("return_slip.pdf"));
         EXPECT_TRUE(text.contains("RETN2000001")) << text.toStdString();
         // The deposit of 50 less the fine of 10 leaves 40.00. B002 adds nothing: it has no
         // deposit and its return was cancelled.
         EXPECT_TRUE(text.contains(Printed("รับเงินคืน 40.00"))) << text.toStdString();
       }},
      {"the item list, all items: B001 3 on hand and 1 after the two copies out, B002 1 and 0",
       [&] {
         day_.ChooseMenu("N36");
         ShopDayRunner::ChooseItem(Window("Tfind_product_code"), "RadioSearchBy", 5);  // all
       },
       [&] {
         ASSERT_EQ(Rows("Tfind_product_code", "Grid"), 2);
         // The shop owns one B002, and it is out again after the cancelled return, so 0 are left.
         // Of the three B001, M0001's is back and M0002 holds two, so 1 is left.
         EXPECT_EQ(Row("Tfind_product_code", "Grid", 0, {0, 2, 3}),
                   (std::vector<QString>{"B002", "1", "0"}));
         EXPECT_EQ(Row("Tfind_product_code", "Grid", 1, {0, 2, 3}),
                   (std::vector<QString>{"B001", "3", "1"}));
         const QString text = PrintedReport("Tfind_product_code", "PrintButton", "item_list.pdf");
         EXPECT_TRUE(text.contains(Printed("ทะเบียนหนังสือ 06/03/2551"))) << text.toStdString();
         EXPECT_TRUE(text.contains(Printed("แฮร์รี่ พอตเตอร์ เล่ม ๑"))) << text.toStdString();
         // The total adds the copies on hand before rentals, 3 + 1, not the copies left.
         EXPECT_TRUE(text.contains(Printed("รวม 4.00"))) << text.toStdString();
         day_.CloseWindow("Tfind_product_code");
       }},
      {"items out in March: B002 of M0001 and the two B001 of M0002, 3 items, 49.5 baht",
       [&] {
         day_.ChooseMenu("N15");
         ShopDayRunner::Click(Window("TRflag1"), "ProcessButton");
       },
       [&] {
         EXPECT_EQ(Shows("TRflag1", "CountTotal"), "3");
         // Rent alone, without deposits: 13.5 for B002 and 18 for each of the two B001 make 49.5.
         // M0001's B001 is back and no longer counts.
         EXPECT_EQ(Shows("TRflag1", "MoneyTotal"), "49.5");
         ASSERT_EQ(Rows("TRflag1", "Grid"), 3);
         EXPECT_EQ(Row("TRflag1", "Grid", 0, {0, 2, 3, 4}),
                   (std::vector<QString>{"RENT2000001", "M0001", "01/03/2551", "08/03/2551"}));
         const QString text = PrintedReport("TRflag1", "ReportButton", "items_out.pdf");
         EXPECT_TRUE(text.contains(Printed("รายการระหว่างเช่า / ยืม"))) << text.toStdString();
         EXPECT_TRUE(text.contains("RENT2000002")) << text.toStdString();
         EXPECT_TRUE(text.contains(Printed("รวม 3"))) << text.toStdString();
         EXPECT_TRUE(text.contains(Printed("รวมเงิน 49.5 บาท"))) << text.toStdString();
         day_.CloseWindow("TRflag1");
       }},
      {"returned on time in March: none, the return of B002 was cancelled; an empty list printed",
       [&] {
         day_.ChooseMenu("N12");
         ShopDayRunner::Click(Window("TRflag2"), "ProcessButton");
       },
       [&] {
         // B002 was in the on-time state for a moment, so a count of 1 here would mean that the
         // cancellation left something behind. The report has to print with no rows too.
         EXPECT_EQ(Shows("TRflag2", "CountTotal"), "0");
         EXPECT_EQ(Rows("TRflag2", "Grid"), 0);
         const QString text = PrintedReport("TRflag2", "ReportButton", "returned_on_time.pdf");
         EXPECT_TRUE(text.contains(Printed("สินค้าคืน กรณีปกติ"))) << text.toStdString();
         EXPECT_TRUE(text.contains(Printed("รวม 0"))) << text.toStdString();
         day_.CloseWindow("TRflag2");
       }},
      {"returned late in March: B001 of M0001, due 04/03/2551, back 06/03/2551",
       [&] {
         day_.ChooseMenu("N16");
         ShopDayRunner::Click(Window("TRflag3"), "ProcessButton");
       },
       [&] {
         EXPECT_EQ(Shows("TRflag3", "CountTotal"), "1");
         ASSERT_EQ(Rows("TRflag3", "Grid"), 1);
         // The two dates are the due day and the day of return, the pair that made the fine of 10.
         EXPECT_EQ(Row("TRflag3", "Grid", 0, {0, 2, 3, 4, 5}),
                   (std::vector<QString>{"RENT2000001", "M0001", "04/03/2551", "06/03/2551", "1"}));
         const QString text = PrintedReport("TRflag3", "ReportButton", "returned_late.pdf");
         EXPECT_TRUE(text.contains(Printed("สินค้าส่งคืนเกินกำหนด เสียค่าปรับ"))) << text.toStdString();
         EXPECT_TRUE(text.contains("06/03/2551")) << text.toStdString();
         day_.CloseWindow("TRflag3");
       }},
      {"overdue on 06/03/2551: the two B001 of M0002, due 04/03/2551, 2 days over",
       [&] {
         day_.ChooseMenu("N32");
         ShopDayRunner::Click(Window("TRflag4"), "ProcessButton");
       },
       [&] {
         // Opened beside the counter, the report is shown whole.
         const QRect area(QPoint(), day_.Main().MdiArea().viewport()->size());
         // The parent widget is the frame the MDI area puts around the report, and its geometry is
         // in the viewport's coordinates, which is why the area starts at the origin.
         EXPECT_TRUE(area.contains(Window("TRflag4").parentWidget()->geometry()));
         EXPECT_EQ(Shows("TRflag4", "TodayDate"), "06/03/2551");
         // Three copies are out, but B002 is due on 8 March and is not overdue on the 6th, so 2
         // remain.
         EXPECT_EQ(Shows("TRflag4", "CountTotal"), "2");
         ASSERT_EQ(Rows("TRflag4", "Grid"), 2);
         // Both lines belong to the same slip, member and due day, so the check holds whichever
         // comes first.
         for (int row : {0, 1}) {
           EXPECT_EQ(Row("TRflag4", "Grid", row, {0, 2, 4, 6}),
                     (std::vector<QString>{"RENT2000002", "M0002", "04/03/2551", "2"}));
         }
         const QString text = PrintedReport("TRflag4", "ReportButton", "overdue.pdf");
         EXPECT_TRUE(text.contains(Printed("สินค้าเกินกำหนดแล้ว ยังไม่ส่งคืน"))) << text.toStdString();
         EXPECT_TRUE(text.contains("M0002")) << text.toStdString();
         day_.CloseWindow("TRflag4");
       }},
      {"popular items, least popular first: B002 rented once, B001 three times",
       [&] {
         day_.ChooseMenu("VDO1");
         ShopDayRunner::Click(Window("TRproduct2"), "ProcessButton");
       },
       [&] {
         ASSERT_EQ(Rows("TRproduct2", "Grid"), 2);
         EXPECT_EQ(Row("TRproduct2", "Grid", 0, {0, 1, 2}),
                   (std::vector<QString>{"B002", U("การ์ตูนขายหัวเราะ"), "1"}));
         // Rentals are counted whether or not the item came back: once for M0001, who has returned
         // it, and twice for M0002. The returns and the cancellation do not change the count.
         EXPECT_EQ(Row("TRproduct2", "Grid", 1, {0, 2}), (std::vector<QString>{"B001", "3"}));
         const QString text = PrintedReport("TRproduct2", "ReportButton", "popular_items.pdf");
         EXPECT_TRUE(text.contains(Printed("รายชื่อสินค้าทีได้รับความนิยม"))) << text.toStdString();
         EXPECT_TRUE(text.contains(Printed("การ์ตูนขายหัวเราะ"))) << text.toStdString();
         day_.CloseWindow("TRproduct2");
       }},
      {"the member list of every grade: M0001 and M0002 of grade A",
       [&] {
         day_.ChooseMenu("N4");
         ShopDayRunner::Click(Window("TRmember1"), "ProcessButton");
       },
       [&] {
         EXPECT_EQ(Shows("TRmember1", "CountTotal"), "2");
         const QString text = PrintedReport("TRmember1", "ReportButton", "member_list.pdf");
         EXPECT_TRUE(text.contains(Printed("รายงานทะเบียนสมาชิก"))) << text.toStdString();
         EXPECT_TRUE(text.contains("M0001")) << text.toStdString();
         EXPECT_TRUE(text.contains("M0002")) << text.toStdString();
         // Both members were registered under this name, so two occurrences show that neither row
         // is missing from the printout.
         EXPECT_EQ(text.count(Printed("สมชาย ใจดี")), 2) << text.toStdString();
         day_.CloseWindow("TRmember1");
       }},
      {"rental income of March: 4 items, rent 67.5, fines 10, together 77.5 baht",
       [&] {
         // The desktop gives the main window back the keyboard once the last
         // preview has closed; the report is then worked with Enter alone:
         // from-date, to-date, "&ประมวลผล" pressed.
         day_.Main().activateWindow();
         // Activation reaches the window through the event queue. Without this the application may
         // have no focus widget yet, and KeyIn would fail.
         QCoreApplication::processEvents();
         day_.ChooseMenu("N7");
         for (int key = 0; key < 3; ++key) KeyIn("");
       },
       [&] {
         EXPECT_EQ(Shows("TRdebit1", "CountTotal"), "4");
         // The four rentals: 18 + 13.5 + 18 + 18 = 67.5. Items still out are included, deposits
         // are not. With the fine of 10 the grand total is 77.5.
         EXPECT_EQ(Shows("TRdebit1", "RentTotal"), "67.5");
         EXPECT_EQ(Shows("TRdebit1", "FineTotal"), "10");
         EXPECT_EQ(Shows("TRdebit1", "GrandTotal"), "77.5");
         EXPECT_EQ(Rows("TRdebit1", "Grid"), 4);
         const QString text = PrintedReport("TRdebit1", "ReportButton", "rental_income.pdf");
         EXPECT_TRUE(text.contains(Printed("รายงานแสดงรายรับ"))) << text.toStdString();
         EXPECT_TRUE(text.contains("RENT2000002")) << text.toStdString();
         EXPECT_TRUE(text.contains(Printed("รวมเงิน 77.5 บาท"))) << text.toStdString();
         // The printed total line gives the item count, then the fines, then the rent, an order
         // different from that of the window's fields above.
         EXPECT_TRUE(text.contains(Printed("รวม 4 10 67.5"))) << text.toStdString();
         day_.CloseWindow("TRdebit1");
       }},
      {"the member card of M0002, the member the register opens on: the shop, code and name",
       [&] { day_.ChooseMenu("N37"); },
       [&] {
         // The action opens the register without choosing anyone, so the card is printed for
         // whichever member it shows first. If that changes, the card checks below change with it.
         EXPECT_EQ(Shows("TRef_Cust", "EditCustNo"), "M0002");
         const QString text = PrintedReport("TRef_Cust", "CardButton", "member_card.pdf");
         // The shop's name comes from the settings step at the start of the day.
         EXPECT_TRUE(text.contains(Printed("ร้านหนังสือใบไม้"))) << text.toStdString();
         EXPECT_TRUE(text.contains(Printed("เลขที่สมาชิก"))) << text.toStdString();
         EXPECT_TRUE(text.contains("M0002")) << text.toStdString();
         EXPECT_TRUE(text.contains(Printed("สมชาย ใจดี"))) << text.toStdString();
         day_.CloseWindow("TRef_Cust");
         // The boxes were last read at the return slip, so this also covers the reports in
         // between: none of them may have raised a box.
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
       }},
      {"the clerk closes the counter and logs out",
       [&] {
         // The counter has been open since the first rental, beside the reports, and is closed
         // before logging out.
         day_.CloseWindow("TRent");
         LogOut();
       },
       [&] {
         EXPECT_EQ(day_.NewBoxes(), kNoBoxes);
         EXPECT_FALSE(day_.Main().MenuAction("m_rent")->isEnabled());
         EXPECT_FALSE(day_.Main().MenuAction("m_ref")->isEnabled());
         // Logging out disables the menus without bringing the password window back up.
         EXPECT_FALSE(plat::ui::Windows().IsOpen("Tpasswd"));
       }},
  };
  // The steps hold lambdas that capture by reference, so they are run here, while the fixture and
  // the list are alive.
  Run(steps);
}

}  // namespace
}  // namespace shop_day
