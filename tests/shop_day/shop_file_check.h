#pragma once

// What copies of the program left in a shared shop's file, checked against
// their action logs: every line, return, document and document line a
// screen confirmed is stored, and nothing else is, but for the one action a
// killed copy was in the middle of; no slip, return slip or document
// number serves two visits or documents; every document line has its
// header, every header at least one line (a document is stored with its
// first line, and no run deletes lines) and every header's totals are those
// of its stored lines; the stock
// on hand the program reads is the stock rule over the stored lines and
// what the logs say moved, and no item is left below zero; every action either was done, showed the
// window's lock message or the shop's stock refusal, and no other box was
// shown.

#include <map>
#include <string>
#include <vector>

#include "tests/shop_day/action_log.h"

namespace shop_day {

// One run of a copy: its log, and whether it was killed (its last action
// may then be unfinished).
struct CopyRunLog {
  std::string name;
  std::vector<LogEntry> entries;
  bool killed = false;
};

struct ShopFileReport {
  std::vector<std::string> faults;
  // Outcomes per run and action: counts["A"]["rent"]["done"] and so on.
  std::map<std::string, std::map<std::string, std::map<std::string, int>>> counts;
  // The count of one outcome of one action over all runs.
  int Total(const std::string& action, const std::string& outcome) const;
  // Killed runs whose last action was begun and not answered.
  int killed_mid_action = 0;
  // Items whose stock on hand is below zero, and documents stored without
  // a line (faults both; counted for the long runs' figures).
  int oversold_items = 0;
  int documents_without_lines = 0;
};

// Reads the data folder's file through a connection of the checker's own,
// then copies every table into `copy_file` as a repair does: the copy must
// be whole, with nothing in the repair's log.
ShopFileReport CheckShopFile(const std::string& folder, const std::vector<CopyRunLog>& runs,
                             const std::string& copy_file);

}  // namespace shop_day
