/*
 * Works one trade window through its controls and judges every save by what the window shows
 * afterwards. SaveHeader opens the window and hands it over only once the header is accepted;
 * AddLine then stores lines and logs a begin entry and an outcome for each. LogOtherBoxes sorts
 * the message boxes gathered after each stage, so a lock is told apart from an expected refusal
 * and from a surprise. One random generator feeds the choices of direction, items and line count.
 */
#include "tests/shop_day/trade_script.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <thread>

#include "app/trade/trade_document_window.h"
#include "platform/ui/test_driver.h"
#include "tests/shop_day/shared_shop.h"

namespace shop_day {
namespace {

namespace driver = plat::ui::driver;

// The trade window's boxes, as it shows them.
constexpr char kLockMessage[] =
    "ยังไม่สามารถบันทึกได้ตอนนี้ USER อื่น กำลัง  LOCK  ข้อมูลอยู่ รอสักครู่.  แล้วลองใหม่อีกครั้ง ... ";
// Matched as a whole text in LogOtherBoxes, unlike kSavedNotShown, which is searched for inside a
// longer box.
constexpr char kStockShort[] = "จำนวนไม่พอ...";
// A header stored whose list could not be shown again: saved all the same.
constexpr char kSavedNotShown[] = " แล้ว แต่ยังแสดงรายการไม่ได้ ...";

void Enter(QWidget& window, const char* name, const QString& text) {
  ShopDayRunner::Retype(window, name, text);
  driver::PressKey(ShopDayRunner::Control(window, name), Qt::Key_Return);
}

// AddLine takes this count before and after a save: a stored further line must make it grow by
// exactly one.
int LineRows(QWidget& window) {
  return driver::Find<QAbstractItemView>(window, "DBGrid2").model()->rowCount();
}

}  // namespace

// Keeps references to the runner and the log, so both must outlive the script.
TradeScript::TradeScript(ShopDayRunner& day, ActionLog& log, unsigned seed)
    : day_(day), log_(log), random_(seed) {}

bool TradeScript::LogOtherBoxes(const std::string& action, const std::vector<std::string>& boxes,
                                const std::vector<std::string>& expected) {
  bool locked = false;
  for (const std::string& box : boxes) {
    // Either text counts as a lock and is left unlogged here, because the caller decides what the
    // lock means for its action.
    if (box == kLockMessage || box == kCannotNumberNow) {
      locked = true;
    } else if (std::find(expected.begin(), expected.end(), box) == expected.end() &&
               box.find(kSavedNotShown) == std::string::npos) {
      log_.Write(kUnexpectedBox, action, {box});
    }
  }
  return locked;
}

app::Tmobile* TradeScript::SaveHeader(bool sale) {
  day_.ChooseMenu(sale ? "mout_stock" : "m_instock");
  auto& window = dynamic_cast<app::Tmobile&>(day_.Window("Tmobile"));
  // Boxes raised by opening are taken here, apart from those that decide the header's save below.
  LogOtherBoxes(kDocument, day_.NewBoxes(), {});
  ShopDayRunner::Click(window, "SpeedButton1");
  ShopDayRunner::ChooseItem(window, "RadioGroup2", 0);  // the party by code
  Enter(window, "Edit26", sale ? kCustomer : kSupplier);
  ShopDayRunner::Click(window, "Button7");
  ShopDayRunner::Pick(window, "ComboBox3", QString::fromUtf8(kSalesPersonName));
  ShopDayRunner::Pick(window, "ComboBox1", QString::fromUtf8("สด"));
  ShopDayRunner::Click(window, "SpeedButton8");
  const bool locked = LogOtherBoxes(kDocument, day_.NewBoxes(), {kFirstSerialQuestion});
  // No lock box is not enough: a window still in "add" has not accepted the header, so it is
  // closed and null returned.
  if (!locked && window.EditState() != "add") return &window;
  day_.CloseWindow("Tmobile");
  LogOtherBoxes(kDocument, day_.NewBoxes(), {});
  return nullptr;
}

void TradeScript::SaveDocument() {
  // Sales and intakes at random, so that the stock neither runs out nor
  // piles up however a run is cut short.
  app::Tmobile* window = SaveHeader(random_() % 2 == 0);
  if (window == nullptr) return;
  const std::string kind = std::to_string(window->DocKind());
  std::vector<std::string> items = ShopItems();
  std::shuffle(items.begin(), items.end(), random_);
  // The draw modulo 2 is 0 or 1, so 7 gives 1 + 1 = 2 lines. Taking them from the front of the
  // shuffled list uses a different entry for each.
  const int lines = 1 + static_cast<int>(random_() % 2);
  for (int i = 0; i < lines; ++i) AddLine(*window, kind, items[i], 1);
  day_.CloseWindow("Tmobile");
  LogOtherBoxes(kDocument, day_.NewBoxes(), {});
}

void TradeScript::StallInSale(bool first_line) {
  app::Tmobile* window = SaveHeader(true);
  if (window != nullptr && first_line) {
    AddLine(*window, std::to_string(window->DocKind()), ShopItems().front(), 1);
  }
  // Written after the header and the optional line, so the entry marks the state the copy rests
  // in. The number is empty when the header was refused and no window is open.
  log_.Write(kDone, kStalled, {window == nullptr ? std::string() : window->HeldNumber()});
  for (;;) {
    // Events still run while waiting, so the open window keeps answering.
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void TradeScript::AddLine(app::Tmobile& window, const std::string& kind, const std::string& item,
                          int quantity) {
  // A header still waiting under its provisional number is stored with
  // this line.
  const bool first = window.HeldNumber().starts_with("TEMP");
  const std::string action = first ? kDocument : kLine;
  const int rows = LineRows(window);
  ShopDayRunner::Click(window, "BitBtn1");
  Enter(window, "MaskEdit1", QString::fromStdString(item));
  Enter(window, "Edit5", QString::number(quantity));
  driver::Find<QLineEdit>(window, "Edit6").setText("0");
  // The number the window holds: provisional until the document is stored.
  const auto fields = [&] {
    // Read afresh at each call: a first line's begin entry carries the TEMP number, its done entry
    // the one that replaced it.
    return std::vector<std::string>{kind, window.HeldNumber(), item, std::to_string(quantity)};
  };
  log_.Write(kBegin, action, fields());
  ShopDayRunner::Click(window, "Button2");
  const std::vector<std::string> boxes = day_.NewBoxes();
  // The lock is tested first, then the shortage, and only then the window's state. A first line
  // succeeded if the TEMP number is gone, a later one if the grid went from, say, 1 row to 2.
  if (LogOtherBoxes(action, boxes, {kStockShort})) {
    log_.Write(kLocked, action, fields());
  } else if (HasBox(boxes, kStockShort)) {
    log_.Write(kRefused, action, fields());
  } else if (first ? !window.HeldNumber().starts_with("TEMP") : LineRows(window) == rows + 1) {
    log_.Write(kDone, action, fields());
  } else {
    log_.Write(kUnexpectedBox, action, {"the line is not stored: " + item});
  }
}

}  // namespace shop_day
