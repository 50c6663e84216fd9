// The trade-document window driven as a clerk would: the intake and sale
// scenario through its boxes and buttons, a sale by keys alone, a refused
// delete, the kind and captions per VAT setting and user level, and
// pictures of the window.
#include <gtest/gtest.h>

#include "app/trade/testing/trade_window_test_support.h"
#include "platform/ui/data_aware/data_grid.h"

namespace app {
namespace {

TEST_F(TradeDocumentWindowTest, IntakeThenSaleScenario) {
  Tmobile& intake = Open(3);
  EXPECT_EQ(intake.DocKind(), 4);
  NewDocument(intake, "S0001", QString::fromUtf8("สด"));
  EXPECT_EQ(intake.EditState(), "normal");
  AddLine(intake, "P001", "10");
  EXPECT_EQ(intake.HeldNumber(), "ORDR4000001");
  EXPECT_EQ(Shown(intake, "Label55"), "373.83");
  EXPECT_EQ(Shown(intake, "Label16"), "26.17");
  EXPECT_EQ(Shown(intake, "Panel3"), "400.00");
  EXPECT_EQ(shop_.Column("select FG_OK from order0"), std::vector<std::string>{"1"});
  SavePicture(intake, "trade_intake");
  intake.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  Tmobile& sale = Open(1);
  EXPECT_EQ(sale.DocKind(), 2);
  NewDocument(sale, "C0001", QString::fromUtf8("30 ว."));
  EXPECT_EQ(Shown(sale, "DBEdit4"), "14/04/2567");
  AddLine(sale, "P001", "3");  // the second break's price, 53.50
  EXPECT_EQ(sale.HeldNumber(), "SALE2000001");
  AddLine(sale, "P002", "2", "10");
  EXPECT_EQ(Shown(sale, "Label55"), "240.00");
  EXPECT_EQ(Shown(sale, "Label16"), "16.80");
  EXPECT_EQ(Shown(sale, "Panel3"), "256.80");
  EXPECT_EQ(shop_.Column("select P_BILL from invoice"), std::vector<std::string>{"067042C0001"});
  EXPECT_EQ(shop_.Column("select UNIT_PRICE from invoice1 where PRO_NO = 'P001'"),
            std::vector<std::string>{"53.5"});
  EXPECT_EQ(prn_inv_no, "SALE2000001");

  const size_t boxes = dialogs_.Texts().size();
  AddLine(sale, "P001", "8");  // only 7 are left
  ASSERT_EQ(dialogs_.Texts().size(), boxes + 1);
  EXPECT_EQ(dialogs_.Texts().back(), "\xa8\xd3\xb9\xc7\xb9\xe4\xc1\xe8\xbe\xcd...");
  EXPECT_EQ(shop_.Column("select AUTO from invoice1").size(), 2u);

  // With VIEW1 empty a print button hands the document over and prints nothing.
  shop_.Exec("UPDATE veltosys SET VIEW1 = ''");
  driver::Click(Get(sale, "SpeedButton10"));
  EXPECT_EQ(prn_kind, 2);
  EXPECT_EQ(prn_variant, 2);

  AddLine(sale, "", "1", "0", "107");  // a free-text line keeps the document's VAT
  EXPECT_EQ(Shown(sale, "Label16"), "23.80");
  EXPECT_EQ(shop_.Column("select V_STATUS from invoice1 where STK_POST = 0").size(), 1u);
  SavePicture(sale, "trade_sale");

  driver::Click(Get(sale, "BitBtn1"));  // the line panel over the document
  Enter(sale, "MaskEdit1", "P002");
  EXPECT_EQ(Shown(sale, "Edit1"), "3");  // the stock shown
  SavePicture(sale, "trade_line_panel");
  driver::Click(Get(sale, "Button1"));
}

// A window opened to look at documents reads neither the party list nor the
// item list: each is read when the clerk opens the page or panel that shows it.
TEST_F(TradeDocumentWindowTest, ListsToChooseFromAreReadWhenTheirPageOpens) {
  Tmobile& intake = Open(3);
  const auto listed = [this, &intake](const char* grid) {
    return Get<plat::ui::DataGrid>(intake, grid).DataSource()->DataSet()->Active();
  };
  EXPECT_FALSE(listed("DBGrid4"));
  EXPECT_FALSE(listed("DBGrid3"));
  NewDocument(intake, "S0001", QString::fromUtf8("สด"));
  EXPECT_TRUE(listed("DBGrid4"));
  EXPECT_FALSE(listed("DBGrid3"));
  AddLine(intake, "P001", "10");
  EXPECT_TRUE(listed("DBGrid3"));
  EXPECT_EQ(Shown(intake, "Panel3"), "400.00");
}

// A sale entered without the mouse: every key goes to the control that has
// the focus; Enter walks the party search, the header, the line panel and
// the lines grid in their order and presses the button it reaches.
TEST_F(TradeDocumentWindowTest, ASaleByKeysAlone) {
  Tmobile& sale = Open(1);
  const auto focused = [] {
    QWidget* widget = QApplication::focusWidget();
    return widget == nullptr ? QString("<none>") : widget->objectName();
  };
  const auto key = [](int code) { driver::PressKey(*QApplication::focusWidget(), code); };
  const auto type = [](const QString& text) { driver::Type(*QApplication::focusWidget(), text); };

  driver::PressKey(Get(sale, "SpeedButton1"), Qt::Key_Return);  // a toolbar button reached by Tab
  EXPECT_EQ(focused(), "Edit26");
  key(Qt::Key_Tab);  // into the party list; the row reached with the keys is the one used
  EXPECT_EQ(focused(), "DBGrid4");
  key(Qt::Key_Return);
  EXPECT_EQ(Shown(sale, "Edit26"), plat::ui::ToQString(kCustomerName));
  EXPECT_EQ(focused(), "Button7");
  key(Qt::Key_Return);
  EXPECT_EQ(Shown(sale, "Edit2"), "C0001");
  EXPECT_EQ(focused(), "ComboBox3");
  key(Qt::Key_Down);  // the first sales person
  EXPECT_EQ(Get<QComboBox>(sale, "ComboBox3").currentText(), plat::ui::ToQString(kSalesName));
  key(Qt::Key_Return);  // the discount box is hidden on a VAT sale
  EXPECT_EQ(focused(), "DBEdit3");
  type("PO-77");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "SpeedButton8");
  key(Qt::Key_Return);
  EXPECT_EQ(sale.EditState(), "normal");
  EXPECT_EQ(focused(), "DBEdit2");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "DBGrid2");

  // A stock line: code, serial, detail, quantity (its break price), price,
  // discount, OK.
  driver::PressKey(Get(sale, "BitBtn1"), Qt::Key_Return);
  ASSERT_TRUE(Get(sale, "Panel8").isVisible());
  EXPECT_EQ(focused(), "MaskEdit1");
  type("P002");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "DBEdit17");
  type("SN-1");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "DBEdit18");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "Edit5");
  type("2");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "Edit10");
  EXPECT_EQ(Shown(sale, "Edit10"), "53.5");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "Edit6");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "Button2");
  key(Qt::Key_Return);
  EXPECT_FALSE(Get(sale, "Panel8").isVisible());
  EXPECT_EQ(sale.HeldNumber(), "SALE2000001");
  EXPECT_EQ(shop_.Column("select REF_ORDER from invoice"), std::vector<std::string>{"PO-77"});
  EXPECT_EQ(shop_.Column("select ATTRIB from invoice1"), std::vector<std::string>{"SN-1"});
  EXPECT_EQ(Shown(sale, "Panel3"), "107.00");

  // Enter in the lines grid steps through the first six columns and back.
  EXPECT_EQ(focused(), "DBGrid2");
  auto& grid = Get<plat::ui::DataGrid>(sale, "DBGrid2");
  EXPECT_EQ(grid.SelectedIndex(), 4);
  for (const int expected : {5, 0, 1, 2, 3, 4, 5, 0}) {
    key(Qt::Key_Return);
    EXPECT_EQ(grid.SelectedIndex(), expected);
  }

  // A free-text line: Enter on an empty code, then name, quantity, unit,
  // price, discount.
  driver::PressKey(Get(sale, "BitBtn1"), Qt::Key_Return);
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "Edit8");
  type(QString::fromUtf8("ค่าห่อของขวัญ"));
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "Edit5");
  type("2");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "Edit7");
  type(QString::fromUtf8("ครั้ง"));
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "Edit10");
  type("10");
  key(Qt::Key_Return);
  key(Qt::Key_Return);
  key(Qt::Key_Return);
  EXPECT_EQ(shop_.Column("select PRO_QTY from invoice1 where STK_POST = 0"),
            std::vector<std::string>{"2"});
  EXPECT_EQ(Shown(sale, "Panel3"), "127.00");

  // Changing the header: from the date through the term and due date to
  // the sales person, and from the party's name down to its telephone.
  driver::PressKey(Get(sale, "SpeedButton4"), Qt::Key_Return);
  EXPECT_EQ(focused(), "ComboBox3");
  driver::PressKey(Get(sale, "DBEdit1"), Qt::Key_Return);
  EXPECT_EQ(focused(), "ComboBox1");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "DBEdit4");
  key(Qt::Key_Return);
  EXPECT_EQ(focused(), "ComboBox3");
  driver::PressKey(Get(sale, "Edit3"), Qt::Key_Return);
  for (const char* next : {"Edit4", "Edit9", "Edit11", "Edit12", "Edit13", "Edit13"}) {
    EXPECT_EQ(focused(), next);
    key(Qt::Key_Return);
  }
  driver::PressKey(Get(sale, "Edit2"), Qt::Key_Return);  // the code again: looked up
  EXPECT_EQ(focused(), "ComboBox3");

  // The next document's search replaces the last one's text.
  driver::PressKey(Get(sale, "SpeedButton6"), Qt::Key_Return);
  driver::PressKey(Get(sale, "SpeedButton1"), Qt::Key_Return);
  type("C0001");
  EXPECT_EQ(Shown(sale, "Edit26"), "C0001");

  // The shop has no business.jpg: told once, and the window worked on.
  const std::vector<std::string> texts = dialogs_.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), Cp874(QString::fromUtf8("ไม่พบรูป business.jpg"))),
            1);
}

// A sales person added in the staff register while the sale window is
// open (the shop's first): the list reads the staff again as it drops down
// (F4), so the person is chosen with the keys and the sale saved.
TEST_F(TradeDocumentWindowTest, ASalesPersonAddedMeanwhileIsListedWhenTheListDropsDown) {
  shop_.Exec("DELETE FROM sale");
  Tmobile& sale = Open(1);
  auto& staff = Get<QComboBox>(sale, "ComboBox3");
  EXPECT_EQ(staff.count(), 0);
  shop_.Exec("INSERT INTO sale (SALE_NO, SALE_NAME) VALUES ('S07', 'Somsri')");
  EnterDocument(sale, "C0001", QString::fromUtf8("สด"), {});
  driver::PressKey(staff, Qt::Key_F4);
  ASSERT_EQ(staff.count(), 1);
  EXPECT_EQ(staff.itemText(0), "Somsri");
  SavePicture(sale, "trade_staff_dropped_down");
  driver::PressKey(*staff.view(), Qt::Key_Return);
  EXPECT_EQ(staff.currentText(), "Somsri");
  driver::Click(Get(sale, "SpeedButton8"));
  for (const std::string& box : dialogs_.Texts()) {
    EXPECT_FALSE(plat::ui::ToQString(box).startsWith(QString::fromUtf8("ข้อมูล พนักงาน")));
  }
  EXPECT_EQ(sale.EditState(), "normal");
}

// A customer added by another connection while the sale window is open:
// the party list is read again as its page opens (Enter in the empty party
// code box), with the customer the clerk had reached in it still the
// current one, and the new one is chosen with the keys.
TEST_F(TradeDocumentWindowTest, APartyAddedMeanwhileIsListedWhenItsPageOpens) {
  shop_.Exec("INSERT INTO customer (CUST_NO, CUST_NAME) VALUES ('C0002', '" +
             Cp874(QString::fromUtf8("สมใจการค้า")) + "')");
  Tmobile& sale = Open(1);
  auto& parties = Get<plat::ui::DataGrid>(sale, "DBGrid4");
  const auto key = [](int code) { driver::PressKey(*QApplication::focusWidget(), code); };
  const auto current = [&parties] {
    return parties.DataSource()->DataSet()->FieldByName("cust_no")->AsString();
  };
  driver::PressKey(Get(sale, "SpeedButton1"), Qt::Key_Return);
  key(Qt::Key_Tab);
  key(Qt::Key_Down);
  EXPECT_EQ(current(), "C0002");  // ลูกค้าดี, สมใจการค้า
  driver::PressKey(Get(sale, "Button8"), Qt::Key_Return);  // back to the header
  ASSERT_EQ(QApplication::focusWidget(), &Get(sale, "Edit2"));

  shop_.Exec("INSERT INTO customer (CUST_NO, CUST_NAME) VALUES ('C0003', '" +
             Cp874(QString::fromUtf8("กิจเจริญ")) + "')");
  key(Qt::Key_Return);
  ASSERT_EQ(Get<QStackedWidget>(sale, "PageControl1").currentWidget()->objectName(),
            "fine_cust_mobile");
  EXPECT_EQ(driver::CellText(parties, 0, 0), "C0003");
  EXPECT_EQ(current(), "C0002");
  SavePicture(sale, "trade_party_added_meanwhile");
  key(Qt::Key_Tab);
  key(Qt::Key_Up);
  key(Qt::Key_Up);
  key(Qt::Key_Return);
  EXPECT_EQ(Shown(sale, "Edit26"), QString::fromUtf8("กิจเจริญ"));
  key(Qt::Key_Return);
  EXPECT_EQ(Shown(sale, "Edit2"), "C0003");
}

// An item added by another connection while the sale window is open: the
// item list is read again as the line panel opens, still standing on the
// item the clerk took last, and the new one is picked from the list with
// the keys and sold.
TEST_F(TradeDocumentWindowTest, AnItemAddedMeanwhileIsListedWhenTheLinePanelOpens) {
  Tmobile& sale = Open(1);
  NewDocument(sale, "C0001", QString::fromUtf8("สด"));
  AddLine(sale, "P002", "1");
  auto& items = Get<plat::ui::DataGrid>(sale, "DBGrid3");
  const auto key = [](int code) { driver::PressKey(*QApplication::focusWidget(), code); };
  const auto current = [&items] {
    return items.DataSource()->DataSet()->FieldByName("pro_no")->AsString();
  };
  EXPECT_EQ(current(), "P002");

  const QString notebook = QString::fromUtf8("สมุดวาดเขียน");
  shop_.Exec(
      "INSERT INTO product (PRO_NO, PRO_NAME, PRO_TOTAL, PRO_BPRICE, PRO_SPRICE, PRO_UNIT, "
      "F_VAT, TAX_RATE, CUT_STOCK) VALUES ('A001', '" +
      Cp874(notebook) + "', 4, 20, 35, '" + kPieces + "', '1', 7, '1')");
  driver::PressKey(Get(sale, "BitBtn1"), Qt::Key_Return);
  ASSERT_TRUE(Get(sale, "Panel8").isVisible());
  EXPECT_EQ(driver::CellText(items, 0, 0), "A001");
  EXPECT_EQ(current(), "P002");
  SavePicture(sale, "trade_item_added_meanwhile");
  for (int tabs = 0; tabs < 20 && QApplication::focusWidget() != &items; ++tabs) key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), &items);
  key(Qt::Key_Up);
  key(Qt::Key_Up);
  key(Qt::Key_Return);
  EXPECT_EQ(Shown(sale, "MaskEdit1"), "A001");
  EXPECT_EQ(Shown(sale, "Edit8"), notebook);
  EXPECT_EQ(Shown(sale, "Edit10"), "35");
  for (int box = 0; box < 6; ++box) key(Qt::Key_Return);  // through to "ตกลง"
  EXPECT_FALSE(Get(sale, "Panel8").isVisible());
  EXPECT_EQ(shop_.Column("select PRO_NO from invoice1 where PRO_NO = 'A001'"),
            std::vector<std::string>{"A001"});
}

// Another copy holds the line: the delete is refused, the clerk is told and
// the line and the totals stay.
TEST_F(TradeDocumentWindowTest, RefusedLineDeleteIsTold) {
  Tmobile& sale = Open(1);
  NewDocument(sale, "C0001", QString::fromUtf8("สด"));
  AddLine(sale, "P002", "2");
  ASSERT_EQ(sale.HeldNumber(), "SALE2000001");
  {
    const HeldDocumentLine held(shop_);
    dialogs_.QueueAnswer(plat::mrYes);
    driver::Click(Get(sale, "BitBtn2"));
  }
  EXPECT_EQ(dialogs_.Texts().back(),
            Cp874(QString::fromUtf8("ยังไม่สามารถบันทึกได้ตอนนี้ USER อื่น กำลัง  LOCK  ข้อมูลอยู่ "
                                    "รอสักครู่.  แล้วลองใหม่อีกครั้ง ... ")));
  EXPECT_EQ(shop_.Column("select AUTO from invoice1").size(), 1u);
  EXPECT_EQ(Shown(sale, "Panel3"), "107.00");
}


TEST_F(TradeDocumentWindowTest, KindCaptionsAndLevels) {
  shop_.Exec("UPDATE veltosys SET TYPE_VAT = '0'");
  user_level = 4;
  Tmobile& intake = Open(3);
  EXPECT_EQ(intake.DocKind(), 3);
  EXPECT_EQ(Shown(intake, "Label8"), QString::fromUtf8("รหัสผู้ขาย"));
  EXPECT_FALSE(Get(intake, "SpeedButton9").isVisible());
  EXPECT_FALSE(Get(intake, "SpeedButton4").isVisible());
  EXPECT_FALSE(Get(intake, "SpeedButton3").isVisible());
  EXPECT_TRUE(Get(intake, "BitBtn1").isVisible());
  EXPECT_TRUE(Get(intake, "DBEdit6").isVisible());
  EXPECT_FALSE(Get(intake, "Label16").isVisible());
  EXPECT_FALSE(Get(intake, "SpeedButton4").isEnabled());  // no document yet
  EXPECT_TRUE(intake.windowTitle().startsWith(QString::fromUtf8("นำเข้าโดยภาษีเหมาจ่าย..")));
  intake.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  Tmobile& sale = Open(1);
  EXPECT_EQ(sale.DocKind(), 1);
  EXPECT_EQ(Shown(sale, "SpeedButton9"), QString::fromUtf8("ใบส่งของ"));
  EXPECT_FALSE(Get(sale, "SpeedButton9").isEnabled());  // no document to print yet
  EXPECT_FALSE(Get(sale, "SpeedButton7").isEnabled());
  driver::Click(Get(sale, "SpeedButton1"));
  EXPECT_FALSE(Get(sale, "SpeedButton9").isEnabled());
  EXPECT_FALSE(Get(sale, "BitBtn1").isVisible());
}

}  // namespace
}  // namespace app
