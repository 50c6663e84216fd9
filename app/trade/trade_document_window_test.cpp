// The trade-document window driven as a clerk would: the intake and sale
// scenario through its boxes and buttons, the kind and captions per VAT
// setting and user level, and pictures of the window.

#include "app/trade/trade_document_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "app/shell/shop_window_test_support.h"
#include "app/trade/trade_document_test_support.h"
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
    driver::Click(Get(window, "SpeedButton1"));
    EXPECT_EQ(Get<QStackedWidget>(window, "PageControl1").currentWidget()->objectName(),
              "fine_cust_mobile");
    EXPECT_TRUE(window.HeldNumber().starts_with("TEMP"));
    Get<plat::ui::RadioGroup>(window, "RadioGroup2").SetItemIndex(0);
    Enter(window, "Edit26", party);
    driver::Click(Get(window, "Button7"));
    Choose(window, "ComboBox3", plat::ui::ToQString(kSalesName));
    Choose(window, "ComboBox1", term);
    driver::Click(Get(window, "SpeedButton8"));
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
  EXPECT_EQ(intake.HeldNumber(), "ORDR4000001");
  EXPECT_EQ(intake.EditState(), "normal");
  AddLine(intake, "P001", "10");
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
  EXPECT_EQ(sale.HeldNumber(), "SALE2000001");
  EXPECT_EQ(Shown(sale, "DBEdit4"), "14/04/2567");
  AddLine(sale, "P001", "3");  // the second break's price, 53.50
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
