#pragma once

// A copy's trade-document window worked by a script: each round opens the
// window from the menu (a sale or an intake at random), enters a new document
// for the shop's customer or supplier, saves its header, adds one or two
// lines and closes the window. The header's save stores nothing: the first
// line stores the document with it, so that line is logged as the
// document's save (action "document", with the line's item and quantity),
// the others as lines; each before its click and its outcome after the
// screen answered (action_log.h).

#include <random>
#include <string>

#include "tests/shop_day/action_log.h"
#include "tests/shop_day/shop_day_runner.h"

namespace app {
class Tmobile;
}

namespace shop_day {

class TradeScript {
 public:
  TradeScript(ShopDayRunner& day, ActionLog& log, unsigned seed);

  void SaveDocument();
  // A sale's header saved and, when `first_line`, its first line stored;
  // then logs "stalled" (the number the window holds) and waits, the window
  // open, until the copy is killed.
  [[noreturn]] void StallInSale(bool first_line);

 private:
  // Opens the window (sales or intake) and saves a new document's header;
  // null, with the window closed, when the header's save was refused.
  app::Tmobile* SaveHeader(bool sale);
  void AddLine(app::Tmobile& window, const std::string& kind, const std::string& item,
               int quantity);
  // Logs the boxes not expected; true when the lock message was among them.
  bool LogOtherBoxes(const std::string& action, const std::vector<std::string>& boxes,
                     const std::vector<std::string>& expected);

  ShopDayRunner& day_;
  ActionLog& log_;
  std::mt19937 random_;
};

}  // namespace shop_day
