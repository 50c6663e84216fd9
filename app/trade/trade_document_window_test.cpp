// The trade-document window driven as a clerk would: the intake and sale
// scenario through its boxes and buttons, the kind and captions per VAT
// setting and user level, and pictures of the window.

#include "app/trade/trade_document_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>
#include <functional>

#include "app/shop/testing/shop_window_test_support.h"
#include "app/trade/testing/trade_document_test_support.h"
#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/test_driver.h"

namespace app {
namespace {

namespace driver = plat::ui::driver;

class TradeDocumentWindowTest : public ShopWindowTest {
 protected:
  TradeDocumentWindowTest() {
    AddScenarioRows(shop_);
    user_level = 1;
    trade_open = false;
  }

  Tmobile& Open(int32_t mode) {
    trade_mode = mode;
    auto* window = new Tmobile([] { return plat::EncodeDate(2024, 3, 15); });
    frame_.ShowChild(window);
    window->Activate();
    return *window;
  }

  template <typename T = QWidget>
  T& Get(Tmobile& window, const char* name) {
    return driver::Find<T>(window, name);
  }

  void Enter(Tmobile& window, const char* box, const QString& text) {
    auto& edit = Get<QLineEdit>(window, box);
    edit.clear();
    driver::Type(edit, text);
    driver::PressKey(edit, Qt::Key_Return);
  }

  void Choose(Tmobile& window, const char* combo, const QString& text) {
    auto& box = Get<QComboBox>(window, combo);
    box.setCurrentText(text);
    emit box.activated(box.currentIndex());
  }

  // A new document for `party` on `term`, saved.
  void NewDocument(Tmobile& window, const char* party, const QString& term) {
    EnterDocument(window, party, term);
    driver::Click(Get(window, "SpeedButton8"));
  }

  // A new document's header for `party` on `term`, ready to save.
  void EnterDocument(Tmobile& window, const char* party, const QString& term) {
    driver::Click(Get(window, "SpeedButton1"));
    EXPECT_EQ(Get<QStackedWidget>(window, "PageControl1").currentWidget()->objectName(),
              "fine_cust_mobile");
    EXPECT_TRUE(window.HeldNumber().starts_with("TEMP"));
    Get<plat::ui::RadioGroup>(window, "RadioGroup2").SetItemIndex(0);
    Enter(window, "Edit26", party);
    driver::Click(Get(window, "Button7"));
    Choose(window, "ComboBox3", plat::ui::ToQString(kSalesName));
    Choose(window, "ComboBox1", term);
  }

  // Adds a line of `quantity` pieces of `code` (a free-text line for an
  // empty code), at the panel's price unless `price` is given.
  void AddLine(Tmobile& window, const QString& code, const QString& quantity,
               const QString& discount = "0", const QString& price = {}) {
    driver::Click(Get(window, "BitBtn1"));
    Enter(window, "MaskEdit1", code);
    if (code.isEmpty()) {
      Enter(window, "Edit8", QString::fromUtf8("ค่าบริการห่อของขวัญ"));
      Get<QLineEdit>(window, "Edit7").setText(QString::fromUtf8("ครั้ง"));
    }
    Enter(window, "Edit5", quantity);
    if (!price.isEmpty()) Get<QLineEdit>(window, "Edit10").setText(price);
    Get<QLineEdit>(window, "Edit6").setText(discount);
    driver::Click(Get(window, "Button2"));
  }

  QString Shown(Tmobile& window, const char* name) { return driver::Text(Get(window, name)); }
};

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

// A saved header waits for its first line, which stores both (numbered
// then, after the first-number question asked at the header's save): a
// line refused for stock stores nothing, and a header left before its
// first line, by another document, "เ&พิ่ม", "ไ&ม่บันทึก" or "&ลบ", is
// not stored at all. Nothing unstored can be printed.
TEST_F(TradeDocumentWindowTest, ASavedHeaderIsStoredWithItsFirstLine) {
  const auto headers = [&] { return shop_.Column("select INV_NO from invoice order by INV_NO"); };
  Tmobile& sale = Open(1);
  dialogs_.QueueInput("001007");
  NewDocument(sale, "C0001", QString::fromUtf8("สด"));
  EXPECT_EQ(dialogs_.Boxes().back().buttons, 0);  // the first number asked at the header's save
  EXPECT_EQ(sale.EditState(), "normal");
  EXPECT_TRUE(sale.HeldNumber().starts_with("TEMP"));
  EXPECT_EQ(Shown(sale, "DBEdit2").toStdString(), sale.HeldNumber());
  EXPECT_TRUE(Get(sale, "BitBtn1").isVisible());
  EXPECT_FALSE(Get(sale, "SpeedButton9").isEnabled());
  EXPECT_EQ(Shown(sale, "Panel3"), "0.00");
  EXPECT_TRUE(headers().empty());
  SavePicture(sale, "trade_header_awaiting_first_line");
  AddLine(sale, "P001", "1");  // none in stock
  EXPECT_EQ(dialogs_.Texts().back(), "\xa8\xd3\xb9\xc7\xb9\xe4\xc1\xe8\xbe\xcd...");
  EXPECT_TRUE(headers().empty());
  EXPECT_TRUE(sale.HeldNumber().starts_with("TEMP"));
  AddLine(sale, "P002", "2");
  EXPECT_EQ(sale.HeldNumber(), "SALE2001007");
  EXPECT_EQ(headers(), std::vector<std::string>{"SALE2001007"});
  EXPECT_EQ(shop_.Column("select INV_NO from invoice1"), std::vector<std::string>{"SALE2001007"});
  EXPECT_EQ(Shown(sale, "Panel3"), "107.00");
  EXPECT_TRUE(Get(sale, "SpeedButton9").isEnabled());

  const auto left = [&](const char* how, const std::function<void()>& leave) {
    SCOPED_TRACE(how);
    const std::vector<std::string> before = headers();
    NewDocument(sale, "C0001", QString::fromUtf8("สด"));
    leave();
    EXPECT_EQ(headers(), before);
    EXPECT_FALSE(sale.HeldNumber().starts_with("TEMP"));
  };
  NewDocument(sale, "C0001", QString::fromUtf8("สด"));
  AddLine(sale, "P002", "1");
  ASSERT_EQ(sale.HeldNumber(), "SALE2001008");
  left("another document", [&] {
    driver::Click(Get(sale, "SpeedButton5"));
    driver::ClickCell(Get<plat::ui::DataGrid>(sale, "DBGrid1"), 0, 0);
    driver::Click(Get(sale, "Button3"));
  });
  left("don't save after edit", [&] {
    driver::Click(Get(sale, "SpeedButton4"));
    driver::Click(Get(sale, "SpeedButton6"));
  });
  left("delete", [&] {
    dialogs_.QueueAnswer(plat::mrYes);
    dialogs_.QueueAnswer(plat::mrYes);
    driver::Click(Get(sale, "SpeedButton3"));
  });
  left("add", [&] {
    EnterDocument(sale, "C0001", QString::fromUtf8("สด"));
    driver::Click(Get(sale, "SpeedButton6"));
  });
}

// The document is stored with its first line but the window cannot show it
// (another copy has the customer register to itself): the clerk is told
// the stored number apart from the lock message, and the window goes on
// with that document: its next line and a change of its header go there.
TEST_F(TradeDocumentWindowTest, DocumentStoredButNotShownIsKept) {
  Tmobile& sale = Open(1);
  NewDocument(sale, "C0001", QString::fromUtf8("สด"));
  AddLine(sale, "P002", "1");
  NewDocument(sale, "C0001", QString::fromUtf8("สด"));
  {
    rz::TRZDatabase other_copy;
    shop_.Connect(other_copy, "other_copy");
    rz::TRZTable customers;
    customers.SetDatabaseName("other_copy");
    customers.SetTableName("customer");
    customers.SetExclusive(true);
    customers.Open();
    AddLine(sale, "P002", "1");
    customers.Close();
    other_copy.Close();
  }
  EXPECT_EQ(dialogs_.Texts().back(),
            Cp874(QString::fromUtf8("บันทึกใบสำคัญเลขที่ SALE2000002 แล้ว แต่ยังแสดงรายการไม่ได้ ...")));
  EXPECT_EQ(sale.HeldNumber(), "SALE2000002");
  AddLine(sale, "P002", "1");
  EXPECT_EQ(shop_.Column("select INV_NO from invoice order by INV_NO"),
            (std::vector<std::string>{"SALE2000001", "SALE2000002"}));
  EXPECT_EQ(shop_.Column("select INV_NO from invoice1 where INV_NO = 'SALE2000002'").size(), 2u);
  EXPECT_EQ(Shown(sale, "DBEdit2"), "SALE2000002");
  EXPECT_EQ(Shown(sale, "Edit3"), QString::fromUtf8("ลูกค้าดี จำกัด"));

  driver::Click(Get(sale, "SpeedButton4"));
  Choose(sale, "ComboBox1", QString::fromUtf8("30 ว."));
  driver::Click(Get(sale, "SpeedButton8"));
  EXPECT_EQ(sale.EditState(), "normal");
  EXPECT_EQ(Shown(sale, "DBEdit2"), "SALE2000002");
  EXPECT_EQ(Shown(sale, "DBEdit4"), "14/04/2567");
  EXPECT_EQ(prn_inv_no, "SALE2000002");
  EXPECT_EQ(shop_.Column("select DUE_DATE from invoice where INV_NO = 'SALE2000002'"),
            std::vector<std::string>{"14/04/2567"});
  EXPECT_NEAR(
      std::stod(shop_.Column("select SUM_TOTAL from invoice where INV_NO = 'SALE2000002'").at(0)),
      107, 1e-9);
}

// The list's last row is not always the document just saved: another copy
// may have saved one meanwhile, or an older number sorts after it. The
// window goes on with its own document, and its lines go there.
TEST_F(TradeDocumentWindowTest, ANewDocumentStaysHeldWhenAnotherIsTheListsLast) {
  shop_.Exec("INSERT INTO invoice (INV_NO, INV_TYPE, CUST_NO, FP) VALUES ('SALE2A00001', '2', "
             "'C0001', '1')");
  Tmobile& sale = Open(1);
  NewDocument(sale, "C0001", QString::fromUtf8("สด"));
  AddLine(sale, "P002", "1");
  EXPECT_EQ(sale.HeldNumber(), "SALE2000001");
  EXPECT_EQ(Shown(sale, "DBEdit2"), "SALE2000001");
  AddLine(sale, "P002", "1");
  EXPECT_EQ(shop_.Column("select INV_NO from invoice1"),
            (std::vector<std::string>{"SALE2000001", "SALE2000001"}));
}

// A new document starts with an empty totals bar; "ใช้ข้อมูลนี้" with an
// empty search box takes the highlighted party; a due date the clerk typed
// is stored as typed, one that is no date is refused with its box named.
TEST_F(TradeDocumentWindowTest, NewHeaderKeepsWhatTheClerkChose) {
  Tmobile& sale = Open(1);
  NewDocument(sale, "C0001", QString::fromUtf8("สด"));
  AddLine(sale, "P002", "2");
  EXPECT_EQ(Shown(sale, "Label55"), "100.00");
  driver::Click(Get(sale, "SpeedButton1"));
  for (const char* total : {"Label55", "Label19", "Label16", "Panel3"}) {
    EXPECT_EQ(Shown(sale, total), "") << total;
  }
  Get<QLineEdit>(sale, "Edit26").clear();
  Get<plat::ui::DataGrid>(sale, "DBGrid4").setFocus();  // the first row highlighted
  SavePicture(sale, "trade_party_search");
  const size_t boxes = dialogs_.Texts().size();
  driver::Click(Get(sale, "Button7"));
  EXPECT_EQ(dialogs_.Texts().size(), boxes);
  EXPECT_EQ(Shown(sale, "Edit2"), "C0001");
  Choose(sale, "ComboBox3", plat::ui::ToQString(kSalesName));
  Choose(sale, "ComboBox1", QString::fromUtf8("30 ว."));
  Get<QLineEdit>(sale, "DBEdit4").setText("31/02/2570");
  driver::Click(Get(sale, "SpeedButton8"));
  EXPECT_EQ(dialogs_.Texts().back(), Cp874(QString::fromUtf8("ข้อมูล วันครบชำระ ไม่ถูกต้อง ...")));
  EXPECT_EQ(sale.EditState(), "add");
  Get<QLineEdit>(sale, "DBEdit4").setText("20/01/2570");
  driver::Click(Get(sale, "SpeedButton8"));
  EXPECT_EQ(sale.EditState(), "normal");
  AddLine(sale, "", "1");
  EXPECT_EQ(shop_.Column("select DUE_DATE from invoice where INV_NO = 'SALE2000002'"),
            std::vector<std::string>{"20/01/2570"});
  EXPECT_EQ(Shown(sale, "DBEdit4"), "20/01/2570");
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
  EXPECT_TRUE(Get(sale, "SpeedButton9").isEnabled());
  EXPECT_FALSE(Get(sale, "SpeedButton7").isEnabled());
  driver::Click(Get(sale, "SpeedButton1"));
  EXPECT_FALSE(Get(sale, "SpeedButton9").isEnabled());
  EXPECT_FALSE(Get(sale, "BitBtn1").isVisible());
}

}  // namespace
}  // namespace app
