#pragma once

// The trade-document window's test fixture: the window opened on a fresh
// shop with the trade scenario's rows and driven as a clerk would, through
// its boxes and buttons.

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
#include "app/trade/trade_document_window.h"
#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/test_driver.h"

namespace app {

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

  // A new document's header for `party` on `term` by the sales person
  // named `sales` (none chosen when empty), ready to save.
  void EnterDocument(Tmobile& window, const char* party, const QString& term,
                     const QString& sales = plat::ui::ToQString(kSalesName)) {
    driver::Click(Get(window, "SpeedButton1"));
    EXPECT_EQ(Get<QStackedWidget>(window, "PageControl1").currentWidget()->objectName(),
              "fine_cust_mobile");
    EXPECT_TRUE(window.HeldNumber().starts_with("TEMP"));
    Get<plat::ui::RadioGroup>(window, "RadioGroup2").SetItemIndex(0);
    Enter(window, "Edit26", party);
    driver::Click(Get(window, "Button7"));
    if (!sales.isEmpty()) Choose(window, "ComboBox3", sales);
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

}  // namespace app
