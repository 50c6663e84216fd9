// One copy of the program on a shop's shared data folder, worked by a
// script through its screens for a while: the program's main window and
// menus (as shop_day_runner.h starts them) on the existing folder, logged in
// as the first user, the rental counter and the trade-document window
// worked in turn. What the screens confirmed goes to the action log.
//
//   shop_day_copy <data folder> <log file> <copy letter> <role> <seconds>
//
// role: "counter", "trade", "both", "open" (log in, open both windows,
// log the document the sale window shows and end: the check that a copy
// starts cleanly on the folder), "windows" (open every window the menu
// opens and keep them all open for the seconds), "header" or "first-line"
// (save a sale's header, and its first line, then wait to be killed). A
// file named as the log with ".stop" appended ends the copy before its
// time.

#include <unistd.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "app/trade/trade_document_window.h"
#include "platform/ui/test_driver.h"
#include "tests/shop_day/action_log.h"
#include "tests/shop_day/counter_script.h"
#include "tests/shop_day/shared_shop.h"
#include "tests/shop_day/shop_day_runner.h"
#include "tests/shop_day/shop_file.h"
#include "tests/shop_day/trade_script.h"

namespace {

using namespace shop_day;

// The menu items that open a window of their own (besides the counter),
// one of each kind: the registers, searches and lists, the reports, the
// trade, billing and label windows and the shop's settings and data tools.
constexpr const char* kWindowItems[] = {
    "N5",  "N25", "N37", "N39",        "N57",      "N36",      "N43", "N61",
    "N71", "N15", "N12", "N16",        "N32",      "VDO1",     "N4",  "N7",
    "N29", "N44", "N20", "mout_stock", "m_R_Bill", "m_P_Bill", "N42", "m_barcode"};

// The (member, item) pairs the copy's members rented before, as stored.
std::set<std::pair<std::string, std::string>> RentedBefore(const std::string& folder,
                                                            const std::string& copy) {
  ShopFile shop(folder + "/dat_rent.abs");
  std::set<std::pair<std::string, std::string>> history;
  for (const auto& row : shop.Rows("select M_CODE, V_CODE from v_rent")) {
    if (row.at(0).compare(0, copy.size(), copy) == 0) history.insert({row[0], row[1]});
  }
  return history;
}

int Work(const std::string& folder, const std::string& log_file, ActionLog& log,
         const std::string& copy, const std::string& role, int seconds) {
  ShopDayRunner day(ShopDayRunner::ExistingFolder{folder});
  // Read with the dialog service in place: a question on opening the file
  // is seen there.
  const unsigned seed = static_cast<unsigned>(::getpid());
  CounterScript counter(day, log, copy, RentedBefore(folder, copy), seed);
  TradeScript trade(day, log, seed + 1);
  day.LogIn("admin", "6538");
  ShopDayRunner::Click(day.Window("Tpasswd"), "Button2");  // to work
  counter.Open();
  for (const std::string& box : day.NewBoxes()) log.Write(kUnexpectedBox, kStart, {box});
  log.Write(kDone, kStart, {std::to_string(::getpid())});
  if (role == "header" || role == "first-line") trade.StallInSale(role == "first-line");
  if (role == "open") {
    day.ChooseMenu("mout_stock");
    auto& sale = dynamic_cast<app::Tmobile&>(day.Window("Tmobile"));
    const int lines =
        plat::ui::driver::Find<QAbstractItemView>(sale, "DBGrid2").model()->rowCount();
    log.Write(kDone, kShown, {sale.HeldNumber(), std::to_string(lines)});
    day.CloseWindow("Tmobile");
    for (const std::string& box : day.NewBoxes()) log.Write(kUnexpectedBox, kStart, {box});
    return 0;
  }
  const std::string stop = log_file + ".stop";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  if (role == "windows") {
    for (const char* item : kWindowItems) {
      day.ChooseMenu(item);
      for (const std::string& box : day.NewBoxes()) log.Write(kUnexpectedBox, item, {box});
    }
    log.Write(kDone, kWindows, {std::to_string(std::size(kWindowItems) + 1)});
    while (std::chrono::steady_clock::now() < end && !std::filesystem::exists(stop)) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
  }
  const bool counting = role == "counter" || role == "both";
  const bool trading = role == "trade" || role == "both";
  // The log's name with ".stop" appended, once made, ends the copy early
  // (after the visit or document at hand).
  while (std::chrono::steady_clock::now() < end && !std::filesystem::exists(stop)) {
    if (counting) counter.Visit();
    if (trading) trade.SaveDocument();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <data folder> <log file> <copy letter> <role> <seconds>\n",
                 argv[0]);
    return 64;
  }
  shop_day::ActionLog log(argv[2]);
  try {
    return Work(argv[1], argv[2], log, argv[3], argv[4], std::atoi(argv[5]));
  } catch (const std::exception& error) {
    log.Write(shop_day::kUnexpectedBox, "exception", {error.what()});
    return 2;
  }
}
