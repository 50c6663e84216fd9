#pragma once

// The rental report windows as the benches run them, beside SQLite: each
// report's processing (its query, walked for its totals, as "&ประมวลผล"
// runs it) on the window, and the same statement on SQLite with every row
// walked. A month's reports look at a month of returned lines and at a
// month of lines still out. Benchmark-only.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/reports/member_list.h"
#include "app/reports/popular_items.h"
#include "app/reports/rental_income.h"
#include "app/reports/rental_line_report.h"
#include "bench/shop_bench_data.h"
#include "bench/shop_bench_sides.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/main_frame.h"

namespace rental_report_cases {

using shop::Day;

// The days the reports are run for.
struct ReportDays {
  Day today;
  Day returned_first, returned_last;  // a month of returned lines
  Day out_first, out_last;            // a month (or the days) of lines still out
};

// One report: how its window is made and set to its range, and the peer's
// side of its processing, which returns the number of rows.
struct ReportCase {
  const char* name;
  std::function<app::RentalReportWindow*()> make;
  Day from, to;  // the window's range, when it has one
  std::function<int(shop::PeerSide&)> peer;
};

// Walks every row of the statement, fetching each value as text and
// calling `row` on it; returns the number of rows.
inline int Walk(shop::PeerSide& peer, const std::string& sql, const shop::Params& params,
                const std::function<void(sqlite3_stmt*)>& row = {}) {
  int rows = 0;
  peer.Step(sql, params, [&](sqlite3_stmt* statement) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
    }
    if (row) row(statement);
    ++rows;
    return true;
  });
  return rows;
}

// The quantity counted whole and the money, as the windows add them.
inline void AddLine(sqlite3_stmt* row, int quantity_column, int price_column, double& count,
                    double& money) {
  const double quantity = sqlite3_column_double(row, quantity_column);
  count += std::nearbyint(quantity);
  money += std::round(sqlite3_column_double(row, price_column) * quantity * 10000) / 10000;
}

inline std::vector<ReportCase> Cases(const ReportDays& days) {
  const auto flag = [](const char* state, const char* range, Day first, Day last) {
    return [state, range, first, last](shop::PeerSide& peer) {
      double count = 0, money = 0;
      const std::string sql = std::string("select * from v_rent where f_end = '") + state +
                              "' and " + range + " and v_media = '5' order by v_name";
      const int rows = Walk(peer, sql, {{"first", first}, {"last", last}},
                            [&](sqlite3_stmt* row) { AddLine(row, 11, 13, count, money); });
      benchmark::DoNotOptimize(count + money);
      return rows;
    };
  };
  const char* const kBorrowed = "d_borrow between :first and :last";
  using app::RentalLineState;
  const auto today = [days] { return shop::DateOf(days.today); };
  return {
      {"TRflag1 out", [today] { return new app::TRflag(RentalLineState::kOut, today); },
       days.out_first, days.out_last, flag("1", kBorrowed, days.out_first, days.out_last)},
      {"TRflag2 on time, a month",
       [today] { return new app::TRflag(RentalLineState::kReturnedOnTime, today); },
       days.returned_first, days.returned_last,
       flag("2", kBorrowed, days.returned_first, days.returned_last)},
      {"TRflag3 late, a month",
       [today] { return new app::TRflag(RentalLineState::kReturnedLate, today); },
       days.returned_first, days.returned_last,
       flag("3", kBorrowed, days.returned_first, days.returned_last)},
      {"TRflag4 overdue", [today] { return new app::TRflag(RentalLineState::kOverdue, today); },
       days.returned_first, days.returned_last, flag("1", "d_limit < :first", days.today, days.today)},
      {"TRdebit1 income, a month", [today] { return new app::TRdebit1(today); },
       days.returned_first, days.returned_last,
       [days](shop::PeerSide& peer) {
         double count = 0, rent = 0, fines = 0;
         const int rows = Walk(peer, "select * from v_rent where d_borrow between :first and :last",
                               {{"first", days.returned_first}, {"last", days.returned_last}},
                               [&](sqlite3_stmt* row) {
                                 AddLine(row, 11, 13, count, rent);
                                 fines += sqlite3_column_double(row, 23);
                               });
         benchmark::DoNotOptimize(count + rent + fines);
         return rows;
       }},
      {"TRproduct2 popular items", [today] { return new app::TRproduct2(today); },
       days.returned_first, days.returned_last,
       [](shop::PeerSide& peer) {
         // The names are looked up as rows are shown or printed, so they
         // belong to the printout's figure, not to the processing.
         return Walk(peer,
                     "select v_code, sum(qty) as mycount from v_rent group by v_code order by "
                     "mycount",
                     {});
       }},
      {"TRmember1 member list", [today] { return new app::TRmember1(today); },
       days.returned_first, days.returned_last,
       [](shop::PeerSide& peer) {
         return Walk(peer,
                     "select cust_no, cust_name, cust_group, cust_add1, cust_add2, cust_add4, "
                     "cust_zip, cust_tel, cust_fax from customer_rent order by cust_name",
                     {});
       }},
  };
}

// The report's window shown in `frame`, its period the case's.
inline app::RentalReportWindow* ShowWindow(plat::ui::MainFrame& frame, const ReportCase& report) {
  app::RentalReportWindow* window = report.make();
  frame.ShowChild(window);
  window->Activate();
  for (const char* picker : {"FromDate", "ToDate"}) {
    auto* date = window->findChild<plat::ui::DatePicker*>(picker);
    if (date == nullptr) continue;
    date->SetDate(shop::DateOf(std::string(picker) == "FromDate" ? report.from : report.to));
  }
  return window;
}

}  // namespace rental_report_cases
