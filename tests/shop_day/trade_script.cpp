#include "tests/shop_day/trade_script.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <algorithm>

#include "app/trade/trade_document_window.h"
#include "platform/ui/test_driver.h"
#include "tests/shop_day/shared_shop.h"

namespace shop_day {
namespace {

namespace driver = plat::ui::driver;

// The trade window's boxes, as it shows them.
constexpr char kLockMessage[] =
    "ยังไม่สามารถบันทึกได้ตอนนี้ USER อื่น กำลัง  LOCK  ข้อมูลอยู่ รอสักครู่.  แล้วลองใหม่อีกครั้ง ... ";
constexpr char kStockShort[] = "จำนวนไม่พอ...";
// A header stored whose list could not be shown again: saved all the same.
constexpr char kSavedNotShown[] = " แล้ว แต่ยังแสดงรายการไม่ได้ ...";

void Enter(QWidget& window, const char* name, const QString& text) {
  ShopDayRunner::Retype(window, name, text);
  driver::PressKey(ShopDayRunner::Control(window, name), Qt::Key_Return);
}

int LineRows(QWidget& window) {
  return driver::Find<QAbstractItemView>(window, "DBGrid2").model()->rowCount();
}

}  // namespace

TradeScript::TradeScript(ShopDayRunner& day, ActionLog& log, unsigned seed)
    : day_(day), log_(log), random_(seed) {}

bool TradeScript::LogOtherBoxes(const std::string& action, const std::vector<std::string>& boxes,
                                const std::vector<std::string>& expected) {
  bool locked = false;
  for (const std::string& box : boxes) {
    if (box == kLockMessage || box == kCannotNumberNow) {
      locked = true;
    } else if (std::find(expected.begin(), expected.end(), box) == expected.end() &&
               box.find(kSavedNotShown) == std::string::npos) {
      log_.Write(kUnexpectedBox, action, {box});
    }
  }
  return locked;
}

void TradeScript::SaveDocument() {
  // Sales and intakes at random, so that the stock neither runs out nor
  // piles up however a run is cut short.
  const bool sale = random_() % 2 == 0;
  day_.ChooseMenu(sale ? "mout_stock" : "m_instock");
  auto& window = dynamic_cast<app::Tmobile&>(day_.Window("Tmobile"));
  LogOtherBoxes(kDocument, day_.NewBoxes(), {});
  const std::string kind = std::to_string(window.DocKind());
  ShopDayRunner::Click(window, "SpeedButton1");
  ShopDayRunner::ChooseItem(window, "RadioGroup2", 0);  // the party by code
  Enter(window, "Edit26", sale ? kCustomer : kSupplier);
  ShopDayRunner::Click(window, "Button7");
  ShopDayRunner::Pick(window, "ComboBox3", QString::fromUtf8(kSalesPersonName));
  ShopDayRunner::Pick(window, "ComboBox1", QString::fromUtf8("สด"));
  log_.Write(kBegin, kDocument, {kind});
  ShopDayRunner::Click(window, "SpeedButton8");
  if (LogOtherBoxes(kDocument, day_.NewBoxes(), {kFirstSerialQuestion})) {
    log_.Write(kLocked, kDocument, {kind});
  } else if (window.EditState() != "add") {
    const std::string number = window.HeldNumber();
    log_.Write(kDone, kDocument, {kind, number});
    std::vector<std::string> items = ShopItems();
    std::shuffle(items.begin(), items.end(), random_);
    const int lines = 1 + static_cast<int>(random_() % 2);
    for (int i = 0; i < lines; ++i) AddLine(window, kind, number, items[i], 1);
  }
  day_.CloseWindow("Tmobile");
  LogOtherBoxes(kDocument, day_.NewBoxes(), {});
}

void TradeScript::AddLine(QWidget& window, const std::string& kind, const std::string& number,
                          const std::string& item, int quantity) {
  const int rows = LineRows(window);
  ShopDayRunner::Click(window, "BitBtn1");
  Enter(window, "MaskEdit1", QString::fromStdString(item));
  Enter(window, "Edit5", QString::number(quantity));
  driver::Find<QLineEdit>(window, "Edit6").setText("0");
  const std::vector<std::string> fields = {kind, number, item, std::to_string(quantity)};
  log_.Write(kBegin, kLine, fields);
  ShopDayRunner::Click(window, "Button2");
  const std::vector<std::string> boxes = day_.NewBoxes();
  if (LogOtherBoxes(kLine, boxes, {kStockShort})) {
    log_.Write(kLocked, kLine, fields);
  } else if (HasBox(boxes, kStockShort)) {
    log_.Write(kRefused, kLine, fields);
  } else if (LineRows(window) == rows + 1) {
    log_.Write(kDone, kLine, fields);
  } else {
    log_.Write(kUnexpectedBox, kLine, {"the line is not listed: " + item});
  }
}

}  // namespace shop_day
