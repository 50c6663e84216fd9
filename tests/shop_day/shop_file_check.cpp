/*
 * Checks a shop's stored file against the action logs of the copies that worked on it, and gathers
 * what disagrees as fault texts. The logs are first turned into a list of expected records, from
 * which the rental and document checks strike out what they find stored; what remains is missing
 * from the file. An action a kill left unanswered may explain one stored record, and its stock
 * change is then added to the expected movement. The stock check therefore has to run last, on the
 * corrected movements.
 */
#include "tests/shop_day/shop_file_check.h"

#include <cmath>
#include <set>
#include <tuple>

#include "app/shop/stock_on_hand.h"
#include "app/trade/trade_document_store.h"
#include "tests/shop_day/shared_shop.h"
#include "tests/shop_day/shop_file.h"

namespace shop_day {
namespace {

using Key = std::tuple<std::string, std::string, std::string>;

// What the logs say, gathered from every run.
struct Confirmed {
  // Multisets, because equal keys count separately: a member who rents two copies of one item on
  // one slip gives two equal keys, and two stored lines must answer them.
  std::multiset<Key> rents;    // slip, member, item
  std::multiset<Key> returns;  // return slip, member, item
  std::map<std::pair<std::string, std::string>, int> documents;  // kind, number
  std::multiset<std::tuple<std::string, std::string, std::string, double>> lines;
  // Filled from the fourth field of a confirmed rent; a slip whose set grows beyond one entry has
  // been given to two visits.
  std::map<std::string, std::set<std::string>> visits_of_slip;
  std::map<std::string, double> moved;  // stock change per item
  std::vector<LogEntry> in_flight;      // unanswered actions of killed runs
};

bool IsWrite(const std::string& action) {
  return action == kRent || action == kReturn || action == kDocument || action == kLine;
}

// The stock change of a trade line of `kind` ("4" intake, else sale).
double LineMove(const std::string& kind, double quantity) {
  return kind == "4" ? quantity : -quantity;
}

// Walks each log with `open` on the latest begun action. The answer to a write clears it, so what
// is still set at the end of the log is the action that got no answer. That is expected of a
// killed run, at most one per run, and a fault in any other.
Confirmed Gather(const std::vector<CopyRunLog>& runs, ShopFileReport& report) {
  Confirmed confirmed;
  for (const CopyRunLog& run : runs) {
    const LogEntry* open = nullptr;
    for (const LogEntry& entry : run.entries) {
      if (entry.entry == kBegin) {
        open = &entry;
        continue;
      }
      // An unexpected box is a fault but no answer: it is left out of the counts and `open` stays
      // set.
      if (entry.entry == kUnexpectedBox) {
        report.faults.push_back(run.name + ": " + entry.action + " showed \"" + entry.Field(0) +
                                "\"");
        continue;
      }
      ++report.counts[run.name][entry.action][entry.entry];
      if (IsWrite(entry.action)) open = nullptr;
      // Other outcomes are counted above but add nothing to the expected records or to the stock
      // movement.
      if (entry.entry != kDone) continue;
      const auto& f = entry.fields;
      if (entry.action == kRent) {
        confirmed.rents.insert({f.at(0), f.at(1), f.at(2)});
        confirmed.visits_of_slip[f.at(0)].insert(f.at(3));
        confirmed.moved[f.at(2)] -= 1;
      } else if (entry.action == kReturn) {
        confirmed.returns.insert({f.at(0), f.at(1), f.at(2)});
        confirmed.moved[f.at(2)] += 1;
      } else if (entry.action == kDocument) {
        // Stored with its first line.
        ++confirmed.documents[{f.at(0), f.at(1)}];
        confirmed.lines.insert({f.at(0), f.at(1), f.at(2), std::stod(f.at(3))});
        // Kind "4" with quantity 10 adds 10 to the item, while kind "2" with quantity 3 takes 3
        // away.
        confirmed.moved[f.at(2)] += LineMove(f.at(0), std::stod(f.at(3)));
      } else if (entry.action == kLine) {
        confirmed.lines.insert({f.at(0), f.at(1), f.at(2), std::stod(f.at(3))});
        confirmed.moved[f.at(2)] += LineMove(f.at(0), std::stod(f.at(3)));
      }
    }
    if (open == nullptr) continue;
    if (run.killed) {
      confirmed.in_flight.push_back(*open);
      ++report.killed_mid_action;
    } else {
      report.faults.push_back(run.name + ": " + open->action + " begun and never answered");
    }
  }
  return confirmed;
}

// Takes the unanswered action that `accepts` (and removes it); false when
// there is none.
template <typename Accepts>
bool TakeInFlight(Confirmed& confirmed, const char* action, const Accepts& accepts) {
  for (auto it = confirmed.in_flight.begin(); it != confirmed.in_flight.end(); ++it) {
    if (it->action == action && accepts(*it)) {
      // Erasing invalidates the iterator, so the function returns at once. Removing the entry also
      // keeps one unanswered action from explaining two stored records.
      confirmed.in_flight.erase(it);
      return true;
    }
  }
  return false;
}

// Matches stored rental lines with confirmed rents, and those carrying a return slip with
// confirmed returns as well. Matches are erased from `confirmed`, so the loops after the scan
// report only what the file lacks.
void CheckRentalLines(ShopFile& shop, Confirmed& confirmed, ShopFileReport& report) {
  std::map<std::string, std::set<std::string>> members_of_slip, members_of_return;
  for (const auto& row : shop.Rows("select V_BILL, M_CODE, V_CODE, R_BILL, F_END from v_rent")) {
    const std::string &slip = row[0], &member = row[1], &item = row[2], &return_slip = row[3];
    members_of_slip[slip].insert(member);
    if (auto found = confirmed.rents.find({slip, member, item}); found != confirmed.rents.end()) {
      // Erases by iterator, which removes one entry; erasing by key would drop all equal ones, and
      // a second identical line would then look unconfirmed.
      confirmed.rents.erase(found);
    } else if (TakeInFlight(confirmed, kRent, [&](const LogEntry& begun) {
                 // The begun entry may have no slip number; it then fits any slip, and member and
                 // item decide.
                 return (begun.Field(0).empty() || begun.Field(0) == slip) &&
                        begun.Field(1) == member && begun.Field(2) == item;
               })) {
      // The line was stored before the kill though no screen confirmed it, so its stock change is
      // added here for CheckStock.
      confirmed.moved[item] -= 1;
    } else {
      report.faults.push_back("a rental line no screen confirmed: " + slip + " " + member + " " +
                              item);
    }
    if (return_slip.empty()) continue;
    members_of_return[return_slip].insert(member);
    if (row[4] != "2" && row[4] != "3") {
      report.faults.push_back("a returned line in state " + row[4] + ": " + return_slip);
    }
    if (auto found = confirmed.returns.find({return_slip, member, item});
        found != confirmed.returns.end()) {
      confirmed.returns.erase(found);
    } else if (TakeInFlight(confirmed, kReturn, [&](const LogEntry& begun) {
                 // A begun return holds member and item in fields 0 and 1, where a finished one
                 // has the return slip first, so the slip cannot be compared here.
                 return begun.Field(0) == member && begun.Field(1) == item;
               })) {
      confirmed.moved[item] += 1;
    } else {
      report.faults.push_back("a return no screen confirmed: " + return_slip + " " + item);
    }
  }
  for (const auto& [slip, member, item] : confirmed.rents) {
    report.faults.push_back("a confirmed rental line is not stored: " + slip + " " + member + " " +
                            item);
  }
  for (const auto& [slip, member, item] : confirmed.returns) {
    report.faults.push_back("a confirmed return is not stored: " + slip + " " + item);
  }
  for (const auto& [slip, visits] : confirmed.visits_of_slip) {
    if (visits.size() > 1) report.faults.push_back("slip " + slip + " numbers two visits");
  }
  // Looping over pointers avoids copying both maps into the initializer list.
  for (const auto* numbered : {&members_of_slip, &members_of_return}) {
    for (const auto& [slip, members] : *numbered) {
      if (members.size() > 1) report.faults.push_back("slip " + slip + " serves two members");
    }
  }
}

// Checks one kind of document, "2" in the invoice tables and otherwise the order tables. Headers
// go before lines: a document recovered from a killed save puts its first line among the confirmed
// ones, where the pass over the lines expects to find it.
void CheckDocuments(ShopFile& shop, const std::string& kind, Confirmed& confirmed,
                    ShopFileReport& report) {
  const bool sale = kind == "2";
  const std::string header_table = sale ? "invoice" : "order0";
  const std::string line_table = sale ? "invoice1" : "order1";
  // Each document's lines in the order they were stored: item, quantity.
  std::map<std::string, std::vector<std::pair<std::string, double>>> lines_of;
  // The order by AUTO matters, since lines.front() is later taken as the line the document was
  // first saved with.
  for (const auto& row :
       shop.Rows("select INV_NO, PRO_NO, PRO_QTY from " + line_table + " order by AUTO")) {
    lines_of[row[0]].emplace_back(row[1], std::stod(row[2]));
  }
  std::set<std::string> headers;
  for (const std::string& number : shop.Column("select INV_NO from " + header_table)) {
    headers.insert(number);
    const auto found = confirmed.documents.find({kind, number});
    if (found != confirmed.documents.end()) {
      if (found->second > 1) report.faults.push_back("document " + number + " saved twice");
      confirmed.documents.erase(found);
      continue;
    }
    // Stored by a save a kill cut short: the one whose first line it holds.
    const auto& lines = lines_of[number];
    // The empty test has to come first, because front() on an empty vector is undefined. The
    // document number is not compared; kind, first item and quantity identify the save.
    if (!lines.empty() && TakeInFlight(confirmed, kDocument, [&](const LogEntry& begun) {
          return begun.Field(0) == kind && begun.Field(2) == lines.front().first &&
                 std::stod(begun.Field(3)) == lines.front().second;
        })) {
      const auto& [item, quantity] = lines.front();
      confirmed.lines.insert({kind, number, item, quantity});
      confirmed.moved[item] += LineMove(kind, quantity);
    } else {
      report.faults.push_back("a document no screen confirmed: " + number);
    }
  }
  for (const auto& [key, count] : confirmed.documents) {
    // The map holds both kinds, so entries of the other kind are skipped and left to its own call.
    if (key.first == kind) report.faults.push_back("a confirmed document is missing: " + key.second);
  }
  for (const auto& [number, lines] : lines_of) {
    if (headers.count(number) == 0) report.faults.push_back("a line without its header: " + number);
    for (const auto& [item, quantity] : lines) {
      if (auto found = confirmed.lines.find({kind, number, item, quantity});
          found != confirmed.lines.end()) {
        confirmed.lines.erase(found);
      } else if (TakeInFlight(confirmed, kLine, [&](const LogEntry& begun) {
                   // The quantity is not compared for an unanswered line; the stored quantity is
                   // the one that goes into the stock movement.
                   return begun.Field(0) == kind && begun.Field(1) == number &&
                          begun.Field(2) == item;
                 })) {
        confirmed.moved[item] += LineMove(kind, quantity);
      } else {
        report.faults.push_back("a document line no screen confirmed: " + number + " " + item);
      }
    }
  }
  for (const auto& [line_kind, number, item, quantity] : confirmed.lines) {
    if (line_kind == kind) {
      report.faults.push_back("a confirmed document line is not stored: " + number + " " + item);
    }
  }
  // A document is stored with its first line, and no run deletes lines.
  for (const std::string& number : headers) {
    if (!lines_of[number].empty()) continue;
    ++report.documents_without_lines;
    report.faults.push_back("document " + number + " without its lines");
  }
  // A line and its header's totals are written together or not at all.
  app::TradeDocumentStore store(shop.Database(), std::stoi(kind));
  for (const std::string& number : headers) {
    const std::optional<app::TradeHeader> header = store.ReadHeader(number);
    const app::DocumentTotals totals =
        app::TotalsOfLines(store.Kind(), store.ReadLines(number), 0);
    for (const auto& [column, value] : {std::pair<const char*, double>{"TOTAL", totals.total},
                                        {"TAX", totals.tax},
                                        {"SUM_TOTAL", totals.sum_total}}) {
      // Half of the second decimal is allowed: 373.834 against a header of 373.83 passes, while a
      // difference of 0.01 is reported.
      if (std::fabs(header->Number(column) - value) > 0.005) {
        report.faults.push_back("document " + number + ": " + column + " " +
                                std::to_string(header->Number(column)) + ", its lines make " +
                                std::to_string(value));
      }
    }
  }
}

// Compares three figures per item: what the program reads, what the stored rows add up to, and
// what the logs say moved.
void CheckStock(ShopFile& shop, const Confirmed& confirmed, ShopFileReport& report) {
  std::map<std::string, double> rule;
  for (const auto& row : shop.Rows("select PRO_NO, PRO_TOTAL from product")) {
    rule[row[0]] = std::stod(row[1]);
  }
  // Adds signed quantities to the opening totals. An opening total of 0 with 10 posted in by
  // order1 and 3 posted out by invoice1 makes 7.
  const auto add = [&](const std::string& sql, double sign) {
    for (const auto& row : shop.Rows(sql)) rule[row[0]] += sign * std::stod(row[1]);
  };
  add("select PRO_NO, PRO_QTY from order1 where STK_POST = 2", 1);
  add("select PRO_NO, PRO_QTY from invoice1 where STK_POST = 1", -1);
  add("select V_CODE, QTY from v_rent where STK_POST = 1", -1);
  for (const std::string& item : ShopItems()) {
    const double shown = app::StockOfItem(shop.Alias(), item).OnHand();
    const auto moved = confirmed.moved.find(item);
    // Items start at kCopiesEach, so two rents and one return leave kCopiesEach - 1. An item the
    // logs never moved keeps the starting figure.
    const double logged = kCopiesEach + (moved == confirmed.moved.end() ? 0 : moved->second);
    if (shown < 0) {
      ++report.oversold_items;
      report.faults.push_back("item " + item + " oversold: stock on hand " + std::to_string(shown));
    }
    // The comparison is exact, which relies on quantities that doubles add without rounding, such
    // as whole numbers.
    if (shown != rule[item] || shown != logged) {
      report.faults.push_back("stock of " + item + ": the program reads " + std::to_string(shown) +
                              ", the stored lines make " + std::to_string(rule[item]) +
                              ", the logs " + std::to_string(logged));
    }
  }
}

}  // namespace

// Looks up with find, as operator[] would insert and cannot be used on a const map; a run without
// the action or outcome adds 0.
int ShopFileReport::Total(const std::string& action, const std::string& outcome) const {
  int total = 0;
  for (const auto& [run, actions] : counts) {
    if (const auto found = actions.find(action); found != actions.end()) {
      if (const auto count = found->second.find(outcome); count != found->second.end()) {
        total += count->second;
      }
    }
  }
  return total;
}

// Runs the checks in the order their shared `confirmed` needs: Gather fills it, the rental and
// document checks consume its records and correct its movements, and CheckStock reads the result.
// Faults accumulate in the report, so one finding does not stop the later checks.
ShopFileReport CheckShopFile(const std::string& folder, const std::vector<CopyRunLog>& runs,
                             const std::string& copy_file) {
  ShopFileReport report;
  Confirmed confirmed = Gather(runs, report);
  ShopFile shop(folder + "/dat_rent.abs");
  CheckRentalLines(shop, confirmed, report);
  CheckDocuments(shop, "2", confirmed, report);
  CheckDocuments(shop, "4", confirmed, report);
  CheckStock(shop, confirmed, report);
  shop.Database().Close();
  std::string log;
  // Both conditions count: a repair that returns true but wrote to its log is still reported.
  if (!shop.Database().RepairDatabaseTo(copy_file, log) || !log.empty()) {
    report.faults.push_back("the file does not copy whole: " + log);
  }
  return report;
}

}  // namespace shop_day
