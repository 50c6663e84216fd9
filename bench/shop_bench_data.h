#pragma once

// The shop's data for the shop benchmark: the three tables of the rental
// counter as the application's schema script creates them (and the same
// tables for SQLite), and their rows, made the same for both sides from
// the row number. Benchmark-only.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/rtl/date_time.h"

namespace shop {

// Days after 1 January 2026: the engine gets a date, SQLite the ISO text,
// which orders the same way.
struct Day {
  int offset;
};

// One value of a row or a parameter; monostate is NULL.
using Cell = std::variant<std::monostate, std::string, int64_t, double, Day>;
using Params = std::vector<std::pair<std::string, Cell>>;

inline plat::TDateTime DateOf(Day day) { return plat::EncodeDate(2026, 1, 1) + day.offset; }

inline std::string IsoText(Day day) {
  int32_t year = 0, month = 0, date = 0;
  plat::DecodeDate(DateOf(day), year, month, date);
  char text[16];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d", year, month, date);
  return text;
}

// The rows of a size: `lines` rental lines, an item for every ten lines
// and a member for every twenty; documents of ten lines, one a day's share
// of a year.
struct Sizes {
  int lines;
  int items() const { return lines / 10 > 0 ? lines / 10 : 1; }
  int members() const { return lines / 20 > 0 ? lines / 20 : 1; }
  int documents() const { return (lines + 9) / 10; }
};

inline std::string Padded(const char* prefix, int width, int64_t number) {
  char text[32];
  std::snprintf(text, sizeof(text), "%s%0*lld", prefix, width, static_cast<long long>(number));
  return text;
}
inline std::string ItemCode(int n) { return Padded("P", 8, n); }
inline std::string MemberCode(int n) { return Padded("M", 8, n); }
inline int DocumentDay(const Sizes& sizes, int document) {
  return static_cast<int>(int64_t{document} * 365 / sizes.documents());
}
// R, the Buddhist year's last two digits, the month and a running number:
// the shop's 11 characters.
inline std::string Bill(int month, int64_t number) {
  char prefix[8];
  std::snprintf(prefix, sizeof(prefix), "R69%02d", month);
  return Padded(prefix, 6, number);
}
inline int MonthOf(Day day) {
  int32_t year = 0, month = 0, date = 0;
  plat::DecodeDate(DateOf(day), year, month, date);
  return month;
}

inline const char* const kGenres[] = {"drama", "comedy", "action", "horror", "cartoon"};

inline std::string ItemName(int n) { return "Title " + std::to_string(n) + " " + kGenres[n % 5]; }
inline std::string MemberName(int n) { return "Member " + std::to_string(n); }

// A table's rows: the columns filled (the others stay NULL) and the row of
// a number.
struct TableFill {
  const char* table;
  std::vector<const char*> columns;
  int rows;
  std::function<std::vector<Cell>(int)> row;
};

inline std::vector<TableFill> Fills(const Sizes& sizes) {
  return {
      {"product",
       {"PRO_NO", "PRO_NAME", "PRO_TYPE", "PRO_GROUP", "PRO_RPRICE", "PRO_TOTAL", "FINE"},
       sizes.items(),
       [](int n) {
         return std::vector<Cell>{ItemCode(n),
                                  ItemName(n),
                                  Padded("", 2, n % 4),
                                  Padded("G", 2, n % 40),
                                  double(20 + n % 5 * 10),
                                  double(1 + n % 4),
                                  10.0};
       }},
      {"customer_rent",
       {"CUST_NO", "CUST_NAME", "CUST_TEL", "CUST_GROUP", "CUST_DISC"},
       sizes.members(),
       [](int n) {
         return std::vector<Cell>{MemberCode(n), MemberName(n), Padded("08", 8, n),
                                  std::string(n % 3 ? "A" : "B"), double(n % 3 ? 0 : 10)};
       }},
      {"v_rent",
       {"V_BILL", "V_CODE", "V_MEDIA", "V_NAME", "M_CODE", "D_BORROW", "D_LIMIT", "D_RETURN", "QTY",
        "P_PER_U", "PRICE", "TOTAL", "STK_POST", "F_END"},
       sizes.lines,
       [sizes](int n) {
         const int document = n / 10;
         const int day = DocumentDay(sizes, document);
         const int item = static_cast<int>(int64_t{n} * 7919 % sizes.items());
         const double price = 20 + item % 5 * 10;
         // The last tenth of the year is still out.
         const bool returned = day < 330;
         return std::vector<Cell>{Bill(MonthOf(Day{day}), document),
                                  ItemCode(item),
                                  std::string("V"),
                                  ItemName(item),
                                  MemberCode(document * 31 % sizes.members()),
                                  Day{day},
                                  Day{day + 3},
                                  returned ? Cell{Day{day + 2}} : Cell{},
                                  1.0,
                                  price,
                                  price,
                                  price,
                                  returned ? 0.0 : 1.0,
                                  std::string(returned ? "Y" : "N")};
       }},
  };
}

// A line of the counter's rental table as the window benchmarks' shops fill
// it: lent on `day` for three days and either still out or back two days
// later (five when late, with a fine of 10).
struct RentalLine {
  std::string bill;
  std::string return_bill;
  std::string item_code;
  int item = 0;
  std::string member;
  int day = 0;
  bool out = false;
  bool late = false;
};

inline const std::vector<const char*> kRentalLineColumns = {
    "V_BILL", "V_MEDIA", "R_BILL",      "V_CODE", "V_NAME", "M_CODE",    "D_BORROW",
    "D_LIMIT", "D_RETURN", "QTY",       "P_PER_U", "PRICE", "M_DISPER",  "TOTAL",
    "TAX",    "GRAND_TOTAL", "EARN",    "FINE_C", "FINE_BATH", "STK_POST", "F_END"};

inline std::vector<Cell> RentalLineCells(const RentalLine& line) {
  const double price = 20 + line.item % 5 * 5;
  return {line.bill,
          std::string("5"),
          line.out ? Cell{std::string()} : Cell{line.return_bill},
          line.item_code,
          ItemName(line.item),
          line.member,
          Day{line.day},
          Day{line.day + 3},
          line.out ? Cell{} : Cell{Day{line.day + (line.late ? 5 : 2)}},
          1.0,
          price,
          price,
          0.0,
          price,
          price - price / 1.07,
          price / 1.07,
          double(line.item % 2 * 50),
          5.0,
          line.late ? 10.0 : 0.0,
          line.out ? 1.0 : 0.0,
          std::string(line.out ? "1" : line.late ? "3" : "2")};
}

// The CREATE statements of the tables (by default the three of the rental
// counter), as the application's script writes them.
inline std::vector<std::string> EngineCreates(const std::string& script_file,
                                              const std::vector<const char*>& tables = {
                                                  "product", "customer_rent", "v_rent"}) {
  std::ifstream file(script_file);
  std::stringstream text;
  text << file.rdbuf();
  const std::string script = text.str();
  std::vector<std::string> creates;
  for (const char* table : tables) {
    const std::string head = std::string("CREATE TABLE IF NOT EXISTS ") + table + " (";
    const size_t start = script.find(head);
    const size_t end = script.find(");", start);
    if (start == std::string::npos || end == std::string::npos) {
      throw std::runtime_error("no CREATE TABLE " + std::string(table) + " in " + script_file);
    }
    creates.push_back(script.substr(start, end + 1 - start));
  }
  return creates;
}

// The same table for SQLite: texts as TEXT, numbers as REAL, dates as ISO
// TEXT, whole numbers as INTEGER, the assigned number as the row id, and each
// INDEX as a CREATE INDEX.
inline std::vector<std::string> PeerCreates(const std::string& engine_create) {
  static const std::regex kHead(R"(CREATE TABLE IF NOT EXISTS (\w+) \(([\s\S]*)\))");
  static const std::regex kIndex(R"(INDEX \((\w+)\))");
  static const std::regex kKey(R"(PRIMARY KEY \((\w+)\))");
  static const std::regex kColumn(
      R"((\w+) (VARCHAR\(\d+\)|FLOAT|DATE|AUTOINC|SMALLINT|INTEGER)( NOT NULL)?)");
  std::smatch head;
  if (!std::regex_match(engine_create, head, kHead)) {
    throw std::runtime_error("unexpected CREATE TABLE: " + engine_create);
  }
  const std::string table = head[1];
  std::vector<std::string> items;
  std::vector<std::string> statements;
  std::string auto_column;
  std::stringstream body(head[2].str());
  for (std::string item; std::getline(body, item, '\n');) {
    item = std::regex_replace(item, std::regex(R"(^\s+|,?\s*$)"), "");
    std::smatch part;
    if (item.empty()) continue;
    if (std::regex_match(item, part, kIndex)) {
      statements.push_back("CREATE INDEX " + table + "_" + part[1].str() + " ON " + table + " (" +
                           part[1].str() + ")");
    } else if (std::regex_match(item, part, kKey)) {
      if (part[1] != auto_column) items.push_back(item);
    } else if (std::regex_match(item, part, kColumn)) {
      const std::string type = part[2];
      if (type == "AUTOINC") auto_column = part[1];
      items.push_back(part[1].str() +
                      (type == "AUTOINC"                         ? " INTEGER PRIMARY KEY"
                       : type == "FLOAT"                         ? " REAL"
                       : type == "SMALLINT" || type == "INTEGER" ? " INTEGER"
                                                                 : " TEXT") +
                      part[3].str());
    } else {
      throw std::runtime_error("unexpected column of " + table + ": " + item);
    }
  }
  std::string create = "CREATE TABLE " + table + " (";
  for (size_t i = 0; i < items.size(); ++i) create += (i ? ", " : "") + items[i];
  statements.insert(statements.begin(), create + ")");
  return statements;
}

}  // namespace shop
