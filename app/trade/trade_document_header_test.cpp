// The trade-document window's saved header: stored only with its first
// line, kept when stored but not shown, held while another document is the
// list's last, and what the clerk chose kept.
#include <gtest/gtest.h>

#include "app/trade/testing/trade_window_test_support.h"

namespace app {
namespace {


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

}  // namespace
}  // namespace app
