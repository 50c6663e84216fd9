#pragma once

// A copy's rental counter worked by a script: each visit takes back every
// line the last visit's member has out (return mode, one return slip), then
// rents one or two items to the next of the copy's members (rent mode, one
// rental slip) and finishes. Every write is logged before its last
// click and its outcome after the screen answered (action_log.h).

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/shop_day/action_log.h"
#include "tests/shop_day/shop_day_runner.h"

namespace shop_day {

class CounterScript {
 public:
  // `history` holds the (member, item) pairs rented before, in any state:
  // renting one again asks the clerk first.
  CounterScript(ShopDayRunner& day, ActionLog& log, const std::string& copy,
                std::set<std::pair<std::string, std::string>> history, unsigned seed);

  // Opens the counter from the menu and takes back whatever the copy's
  // members have out.
  void Open();
  void Visit();

 private:
  QWidget& Counter() const;
  void LookUp(int mode, const std::string& member);
  void ReturnAll(const std::string& member);
  void RentSome(const std::string& member);
  // Logs the boxes an action showed beside the expected ones; true when the
  // lock message was among them.
  bool LogOtherBoxes(const std::string& action, const std::vector<std::string>& boxes,
                     const std::vector<std::string>& expected);

  ShopDayRunner& day_;
  ActionLog& log_;
  std::string copy_;
  std::vector<std::string> members_;
  std::vector<std::string> items_;
  std::set<std::pair<std::string, std::string>> history_;
  std::mt19937 random_;
  int visits_ = 0;
};

}  // namespace shop_day
