#pragma once

// A copy's trade-document window worked by a script: each round opens the
// window from the menu (a sale or an intake at random), enters a new document
// for the shop's customer or supplier, saves it, adds one or two lines and
// closes the window. Every save is logged before its click and its outcome
// after the screen answered (action_log.h).

#include <random>
#include <string>

#include "tests/shop_day/action_log.h"
#include "tests/shop_day/shop_day_runner.h"

namespace shop_day {

class TradeScript {
 public:
  TradeScript(ShopDayRunner& day, ActionLog& log, unsigned seed);

  void SaveDocument();

 private:
  void AddLine(QWidget& window, const std::string& kind, const std::string& number,
               const std::string& item, int quantity);
  // Logs the boxes not expected; true when the lock message was among them.
  bool LogOtherBoxes(const std::string& action, const std::vector<std::string>& boxes,
                     const std::vector<std::string>& expected);

  ShopDayRunner& day_;
  ActionLog& log_;
  std::mt19937 random_;
};

}  // namespace shop_day
