// The line panel's refusals and the totals bar: an unknown item code, a
// quantity that is no number, a save refused after another copy changed
// the document, and what the window offers to print and shows as discount
// when there is nothing to print or take off.
#include <gtest/gtest.h>

#include "app/trade/testing/trade_store_test_support.h"
#include "app/trade/testing/trade_window_test_support.h"

namespace app {
namespace {

using plat::ui::ToQString;

class TradeLinePanelTest : public TradeDocumentWindowTest {
 protected:
  // What the boxes said since `from`, in UTF-8.
  std::vector<QString> SaidSince(size_t from) {
    std::vector<QString> said;
    const std::vector<std::string> texts = dialogs_.Texts();
    for (size_t i = from; i < texts.size(); ++i) said.push_back(ToQString(texts[i]));
    return said;
  }
};

// An item code no item has is refused, on an intake and on a sale, at
// Enter and at "ตกลง": nothing is stored, not even the new document.
TEST_F(TradeLinePanelTest, AnUnknownItemCodeIsRefusedAsNotFound) {
  const QString not_found = QString::fromUtf8("ไม่พบรหัสสินค้านี้... ");
  for (int32_t mode : {3, 1}) {
    SCOPED_TRACE(mode);
    Tmobile& window = Open(mode);
    NewDocument(window, mode == 3 ? "S0001" : "C0001", QString::fromUtf8("สด"));
    const size_t said = dialogs_.Texts().size();
    AddLine(window, "NOSUCHCODE-12345678", "1");
    EXPECT_EQ(SaidSince(said), (std::vector<QString>{not_found, not_found}));
    EXPECT_TRUE(Get(window, "Panel8").isVisible());  // open on the code to correct
    EXPECT_EQ(QApplication::focusWidget(), &Get(window, "MaskEdit1"));
    const std::vector<std::string> tables = mode == 3 ? std::vector<std::string>{"order0", "order1"}
                                                      : std::vector<std::string>{"invoice", "invoice1"};
    for (const std::string& table : tables) {
      EXPECT_EQ(shop_.Column("select INV_NO from " + table).size(), 0u) << table;
    }
    // The code corrected, the line goes in.
    Enter(window, "MaskEdit1", "P002");
    driver::Click(Get(window, "Button2"));
    EXPECT_FALSE(Get(window, "Panel8").isVisible());
    EXPECT_EQ(shop_.Column(mode == 3 ? "select PRO_NO from order1" : "select PRO_NO from invoice1"),
              std::vector<std::string>{"P002"});
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A quantity that is no number: the clerk is told in Thai which box holds
// it, at Enter and at "ตกลง", and nothing is stored.
TEST_F(TradeLinePanelTest, AQuantityThatIsNoNumberIsNamedInThai) {
  Tmobile& intake = Open(3);
  NewDocument(intake, "S0001", QString::fromUtf8("สด"));
  const size_t said = dialogs_.Texts().size();
  AddLine(intake, "P002", "abc");
  const QString told = QString::fromUtf8("ข้อมูลช่อง \"จำนวนซื้อ\" ไม่ถูกต้อง: \"abc\" ไม่ใช่ตัวเลข");
  EXPECT_EQ(SaidSince(said), (std::vector<QString>{told, told}));
  EXPECT_TRUE(Get(intake, "Panel8").isVisible());
  EXPECT_EQ(QApplication::focusWidget(), &Get(intake, "Edit5"));
  EXPECT_EQ(shop_.Column("select INV_NO from order1").size(), 0u);
}

// Another copy sells the pieces this window's line panel still shows to
// the same document: the line is refused for stock, and the window shows
// the other copy's line with the totals stored with it.
TEST_F(TradeLinePanelTest, ARefusedSaveShowsTheStoredLinesWithTheirTotals) {
  Tmobile& sale = Open(1);
  NewDocument(sale, "C0001", QString::fromUtf8("สด"));
  AddLine(sale, "P002", "2");
  ASSERT_EQ(sale.HeldNumber(), "SALE2000001");
  driver::Click(Get(sale, "BitBtn1"));
  Enter(sale, "MaskEdit1", "P002");
  Enter(sale, "Edit5", "2");
  ASSERT_EQ(Shown(sale, "Edit1"), "3");  // the stock shown
  {
    rz::TRZDatabase other_copy;
    shop_.Connect(other_copy, "other_copy");
    TradeDocumentStore other(other_copy, 2);
    other.SaveLine(ItemLine("SALE2000001", "P002", 3, 53.5, 0, 1), "1", 0);
    other_copy.Close();
  }
  driver::Click(Get(sale, "Button2"));
  EXPECT_EQ(dialogs_.Texts().back(), Cp874(QString::fromUtf8("จำนวนไม่พอ...")));
  EXPECT_EQ(shop_.Column("select AUTO from invoice1").size(), 2u);
  EXPECT_EQ(Shown(sale, "Label55"), "250.00");
  EXPECT_EQ(Shown(sale, "Label16"), "17.50");
  EXPECT_EQ(Shown(sale, "Panel3"), "267.50");
}

// Nothing to print: no print button is on. A kind-1 document without goods
// shows the discount the printouts print: none.
TEST_F(TradeLinePanelTest, NothingToPrintOrTakeOff) {
  shop_.Exec("UPDATE veltosys SET TYPE_VAT = '0'");
  Tmobile& sale = Open(1);
  ASSERT_EQ(sale.DocKind(), 1);
  const auto print_buttons_on = [&] {
    return Get(sale, "SpeedButton9").isEnabled() || Get(sale, "SpeedButton10").isEnabled();
  };
  EXPECT_FALSE(print_buttons_on());  // no document at all
  EnterDocument(sale, "C0001", QString::fromUtf8("สด"));
  Get<QLineEdit>(sale, "DBEdit6").setText("15");
  driver::Click(Get(sale, "SpeedButton8"));
  EXPECT_FALSE(print_buttons_on());  // waiting for its first line
  EXPECT_EQ(Shown(sale, "Label55"), "0.00");
  EXPECT_EQ(Shown(sale, "Label19"), "0.00");
  EXPECT_EQ(Shown(sale, "Panel3"), "0.00");
  AddLine(sale, "P002", "2");
  EXPECT_TRUE(print_buttons_on());
  EXPECT_EQ(Shown(sale, "Label19"), "15.00");
  EXPECT_EQ(Shown(sale, "Panel3"), "92.00");
  dialogs_.QueueAnswer(plat::mrYes);
  driver::Click(Get(sale, "BitBtn2"));  // its one line deleted
  EXPECT_EQ(Shown(sale, "Label55"), "0.00");
  EXPECT_EQ(Shown(sale, "Label19"), "0.00");
  EXPECT_EQ(Shown(sale, "Panel3"), "0.00");
  SavePicture(sale, "trade_empty_kind1");
}

}  // namespace
}  // namespace app
