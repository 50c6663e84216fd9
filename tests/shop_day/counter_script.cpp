/*
 * Plays a clerk at the rental counter by working its controls, reading the boxes that come up and
 * logging what became of each item. Open chooses the menu entry for the window the other methods
 * look up, so it comes before Visit. Returns and rentals both log kBegin before the step that
 * saves, then judge the outcome from the boxes. history_ and visits_ carry over between visits.
 */
#include "tests/shop_day/counter_script.h"

#include <unistd.h>

#include <QAbstractItemView>
#include <algorithm>

#include "app/counter/counter_window.h"
#include "platform/ui/test_driver.h"
#include "tests/shop_day/shared_shop.h"

namespace shop_day {
namespace {

namespace driver = plat::ui::driver;

// The counter's boxes, as the rental counter shows them.
constexpr char kLockMessage[] =
    "ไม่สามารถบันทึกข้อมูล ขณะนี้ได้ อาจเกิดจาก User อื่นกำลัง Lock ข้อมูล อยู่ ";
constexpr char kStockShort[] = "สินค้ามีจำนวนไม่พอ ...";
constexpr char kRentedBefore[] = "เคยเช่า - ยืม สินค้านี้แล้ว... ต้องการเช่าอีก ? ";
constexpr char kNothingOut[] = "ไม่มีรายการคืน...";
constexpr char kPrintRentalSlip[] = "ต้องการพิมพ์ ใบเช่า... หรือไม่";
constexpr char kPrintReturnSlip[] = "ต้องการพิมพ์ ใบคืน... หรือไม่";

constexpr int kRentMode = 0;
constexpr int kReturnMode = 1;

QAbstractItemView& LinesGrid(const QWidget& counter) {
  return driver::Find<QAbstractItemView>(counter, "DBGrid1");
}

}  // namespace

CounterScript::CounterScript(ShopDayRunner& day, ActionLog& log, const std::string& copy,
                             std::set<std::pair<std::string, std::string>> history,
                             unsigned seed)
    : day_(day),
      log_(log),
      copy_(copy),
      members_(MembersOf(copy)),
      items_(ShopItems()),
      history_(std::move(history)),
      random_(seed) {}

void CounterScript::Open() {
  day_.ChooseMenu("m_rent");
  // What a run before this one left out is taken back first.
  for (const std::string& member : members_) ReturnAll(member);
}

QWidget& CounterScript::Counter() const { return day_.Window("TRent"); }

// kCannotNumberNow counts as locked too. An unexpected box is logged but does not change the
// result, so callers that must stop on one check for it themselves.
bool CounterScript::LogOtherBoxes(const std::string& action, const std::vector<std::string>& boxes,
                                  const std::vector<std::string>& expected) {
  bool locked = false;
  for (const std::string& box : boxes) {
    if (box == kLockMessage || box == kCannotNumberNow) {
      locked = true;
    } else if (std::find(expected.begin(), expected.end(), box) == expected.end()) {
      log_.Write(kUnexpectedBox, action, {box});
    }
  }
  return locked;
}

void CounterScript::LookUp(int mode, const std::string& member) {
  ShopDayRunner::ChooseItem(Counter(), "RadioGroup1", mode);
  ShopDayRunner::TypeAndEnter(Counter(), "Edit1", QString::fromStdString(member));
}

// With three members, visit 0 rents to member 0, visit 1 takes back from member 0 and rents to
// member 1, and visit 3 rents to member 0 again. members_ must not be empty, as its size is the
// divisor.
void CounterScript::Visit() {
  // Each member comes back at the next visit with what the last visit lent.
  if (visits_ > 0) ReturnAll(members_[(visits_ - 1) % members_.size()]);
  RentSome(members_[visits_ % members_.size()]);
  ++visits_;
}

void CounterScript::ReturnAll(const std::string& member) {
  LookUp(kReturnMode, member);
  LogOtherBoxes(kReturn, day_.NewBoxes(), {kNothingOut});
  auto& counter = dynamic_cast<app::TRent&>(Counter());
  bool returned = false;
  while (LinesGrid(counter).model()->rowCount() > 0) {
    // Row 0 is read afresh on each pass, so the loop counts on a saved line leaving the grid.
    const QString item = driver::CellText(LinesGrid(counter), 0, 0);
    ShopDayRunner::TypeAndEnter(counter, "Edit2", item);
    log_.Write(kBegin, kReturn, {member, item.toStdString()});
    ShopDayRunner::Click(counter, "Button_ReturnSave");
    const std::vector<std::string> boxes = day_.NewBoxes();
    if (LogOtherBoxes(kReturn, boxes, {kFirstSerialQuestion})) {
      log_.Write(kLocked, kReturn, {member, item.toStdString()});
      // The member's remaining lines are left for a later ReturnAll.
      ShopDayRunner::Click(counter, "Button_ReturnCancel");
      break;
    }
    // Any other box leaves the outcome unclear, so the loop stops without logging kDone.
    if (!boxes.empty() && !HasBox(boxes, kFirstSerialQuestion)) break;
    log_.Write(kDone, kReturn, {counter.ReturnBill(), member, item.toStdString()});
    returned = true;
  }
  // Finishing offers the return slip; left unanswered, it is not printed.
  ShopDayRunner::Click(counter, returned ? "Button12" : "Button15");
  LogOtherBoxes(kReturn, day_.NewBoxes(), {kPrintReturnSlip});
}

void CounterScript::RentSome(const std::string& member) {
  LookUp(kRentMode, member);
  LogOtherBoxes(kRent, day_.NewBoxes(), {});
  auto& counter = dynamic_cast<app::TRent&>(Counter());
  // visits_ is raised only after RentSome, so copy "A" in process 4711 tags its first visit
  // "A-4711-0".
  const std::string visit = copy_ + "-" + std::to_string(::getpid()) + "-" +
                            std::to_string(visits_);
  std::vector<std::string> choice = items_;
  std::shuffle(choice.begin(), choice.end(), random_);
  // One or two picks come from the front of the shuffled copy, so items_ needs at least two
  // entries.
  const int wanted = 1 + static_cast<int>(random_() % 2);
  bool rented = false;
  for (int i = 0; i < wanted; ++i) {
    const std::string& item = choice[i];
    const bool before = history_.count({member, item}) > 0;
    // The answer must be queued before the item is typed, because the question comes up while
    // TypeAndEnter runs.
    if (before) day_.Dialogs().QueueAnswer(plat::mrYes);
    // The bill is logged empty until an item of this visit has gone through; the second then
    // carries the current bill.
    log_.Write(kBegin, kRent, {rented ? counter.RentBill() : "", member, item, visit});
    ShopDayRunner::TypeAndEnter(counter, "Edit2", QString::fromStdString(item));
    std::vector<std::string> boxes = day_.NewBoxes();
    const bool asked = HasBox(boxes, kRentedBefore);
    // Catches a missing question as well as one asked for a pair not in history_.
    if (asked != before) log_.Write(kUnexpectedBox, kRent, {"history question " + item});
    if (LogOtherBoxes(kRent, boxes, {kRentedBefore, kFirstSerialQuestion, kStockShort})) {
      log_.Write(kLocked, kRent, {member, item, visit});
    } else if (HasBox(boxes, kStockShort)) {
      log_.Write(kRefused, kRent, {member, item, visit});
    } else {
      log_.Write(kDone, kRent, {counter.RentBill(), member, item, visit});
      // Only a completed rental is added, so a later visit expects the question for this pair.
      history_.insert({member, item});
      rented = true;
    }
  }
  // One completed rental is enough to finish with a slip, even if the other item was locked or
  // refused.
  if (rented) {
    // "+" finishes; the rental slip offered is left unprinted.
    driver::PressKey(ShopDayRunner::Control(counter, "Edit2"), Qt::Key_Plus);
  } else {
    ShopDayRunner::Click(counter, "Button15");
  }
  LogOtherBoxes(kRent, day_.NewBoxes(), {kPrintRentalSlip});
}

}  // namespace shop_day
