// The rental report windows on a year of rental lines beside SQLite on the
// same rows, in the same run: each report's processing (its query, walked
// for its totals, as "&ประมวลผล" runs it) and its printout run to PDF; the
// peer runs the same statement on SQLite with the same tables and indexes
// and walks every row. The
// closing table gives the median of each side and their ratio (goal: a
// month's report in under 1 s).
//
// The number of rental lines is RZ_RENTAL_LINES (default 20 000); the
// figure that counts is 1 000 000, run by hand in a Release build:
//   RZ_RENTAL_LINES=1000000 build/rel/bench/rental_reports_bench
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/rental/member_list.h"
#include "app/rental/popular_items.h"
#include "app/rental/rental_income.h"
#include "app/rental/rental_line_report.h"
#include "app/shell/app_values.h"
#include "app/shell/thai_date.h"
#include "bench/shop_bench_data.h"
#include "bench/window_bench.h"
#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "platform/data/variant_convert.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/main_frame.h"

namespace {

using shop::Cell;
using shop::Day;

int Lines() {
  const QByteArray given = qgetenv("RZ_RENTAL_LINES");
  return given.isEmpty() ? 20000 : std::max(100, given.toInt());
}

// The year 2026 (2569): lines of December are still out, one returned line
// in ten came back late with a fine. A month's reports look at March (the
// returned lines) or December (the lines out); today is 15/01/2570.
const Day kMarchFirst{59}, kMarchLast{89}, kDecemberFirst{334}, kDecemberLast{364};
const Day kToday{379};

const std::vector<const char*> kLineColumns = {
    "V_BILL",   "V_CODE", "V_MEDIA", "V_NAME",    "M_CODE",   "D_BORROW", "D_LIMIT",
    "D_RETURN", "QTY",    "PRICE",   "FINE_BATH", "STK_POST", "F_END"};

std::vector<Cell> LineRow(int n, int lines) {
  const shop::Sizes sizes{lines};
  const int day = static_cast<int>(int64_t{n} * 365 / lines);
  const int item = static_cast<int>(int64_t{n} * 7919 % sizes.items());
  const bool out = day >= kDecemberFirst.offset;
  const bool late = !out && n % 10 == 0;
  const double price = 10 + item % 5 * 10;
  return {shop::Padded("R", 10, n / 10),
          shop::ItemCode(item),
          std::string("5"),
          shop::ItemName(item),
          shop::MemberCode(n / 10 * 31 % sizes.members()),
          Day{day},
          Day{day + 3},
          out ? Cell{} : Cell{Day{day + (late ? 5 : 2)}},
          double(n % 7 == 0 ? 2 : 1),
          price,
          late ? 10.0 : 0.0,
          out ? 1.0 : 0.0,
          std::string(out    ? "1"
                      : late ? "3"
                             : "2")};
}

const std::vector<const char*> kMemberColumns = {"CUST_NO",  "CUST_NAME", "CUST_ADD1", "CUST_ADD4",
                                                 "CUST_ZIP", "CUST_TEL",  "CUST_GROUP"};

std::vector<Cell> MemberRow(int n) {
  return {shop::MemberCode(n),
          "Member " + std::to_string(n),
          std::to_string(n) + " Main Road",
          std::string("Bangkok"),
          std::string("10110"),
          shop::Padded("08", 8, n),
          std::string(n % 3 ? "A" : "B")};
}

plat::Variant VariantOf(const Cell& cell) {
  if (const auto* text = std::get_if<std::string>(&cell)) return plat::VarFromString(*text);
  if (const auto* number = std::get_if<double>(&cell)) return plat::VarFromFloat(*number);
  if (const auto* day = std::get_if<Day>(&cell)) return plat::VarFromDateTime(shop::DateOf(*day));
  return plat::VarNull();
}

void MakeEngineShop(const std::string& folder, int lines) {
  window_bench::CreateShopIn(folder);
  rz::TRZDatabase database;
  database.SetDatabaseName("RentalReportsBench");
  database.SetDatabaseFileName(app::db_file);
  database.Open();
  const auto fill = [&](const char* name, const std::vector<const char*>& columns, int rows,
                        const std::function<std::vector<Cell>(int)>& row) {
    rz::TRZTable table;
    table.SetDatabaseName("RentalReportsBench");
    table.SetTableName(name);
    table.Open();
    std::vector<int32_t> positions;
    for (const char* column : columns) {
      for (int32_t i = 0; i < table.Fields().Count(); ++i) {
        if (table.Fields()[i]->FieldName() == column) positions.push_back(i);
      }
    }
    std::vector<plat::Variant> values(table.Fields().Count(), plat::VarNull());
    for (int n = 0; n < rows; ++n) {
      if (n % 50000 == 0) database.StartTransaction();
      const std::vector<Cell> given = row(n);
      for (size_t i = 0; i < given.size(); ++i) values[positions[i]] = VariantOf(given[i]);
      table.AppendRecord(values);
      if (n % 50000 == 49999 || n == rows - 1) database.Commit(true);
    }
    table.Close();
  };
  const shop::Sizes sizes{lines};
  fill("customer_rent", kMemberColumns, sizes.members(), MemberRow);
  fill("v_rent", kLineColumns, lines, [lines](int n) { return LineRow(n, lines); });
  database.Close();
}

class Peer {
 public:
  Peer(const std::string& folder, int lines) {
    if (sqlite3_open((folder + "/peer.sqlite").c_str(), &handle_) != SQLITE_OK) Fail("open");
    for (const std::string& create :
         shop::EngineCreates(RZ_APP_SCHEMA_SCRIPT, {"customer_rent", "v_rent"})) {
      for (const std::string& statement : shop::PeerCreates(create)) Exec(statement);
    }
    Exec("BEGIN");
    const shop::Sizes sizes{lines};
    Insert("customer_rent", kMemberColumns, sizes.members(), MemberRow);
    Insert("v_rent", kLineColumns, lines, [lines](int n) { return LineRow(n, lines); });
    Exec("COMMIT");
  }
  ~Peer() { sqlite3_close(handle_); }

  // Runs a statement with text parameters and walks every row, calling
  // `row` on each; returns the number of rows.
  int Walk(const std::string& sql, const std::vector<std::string>& params,
           const std::function<void(sqlite3_stmt*)>& row = {}) {
    sqlite3_stmt* statement = Prepare(sql);
    for (size_t i = 0; i < params.size(); ++i) {
      sqlite3_bind_text(statement, static_cast<int>(i + 1), params[i].c_str(), -1,
                        SQLITE_TRANSIENT);
    }
    int rows = 0;
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
      }
      if (row) row(statement);
      ++rows;
    }
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE) Fail(sql);
    return rows;
  }

 private:
  void Insert(const char* table, const std::vector<const char*>& columns, int rows,
              const std::function<std::vector<Cell>(int)>& row) {
    std::string sql = std::string("INSERT INTO ") + table + " (";
    std::string marks;
    for (size_t i = 0; i < columns.size(); ++i) {
      sql += (i ? ", " : "") + std::string(columns[i]);
      marks += i ? ", ?" : "?";
    }
    sqlite3_stmt* insert = Prepare(sql + ") VALUES (" + marks + ")");
    for (int n = 0; n < rows; ++n) {
      const std::vector<Cell> cells = row(n);
      for (size_t i = 0; i < cells.size(); ++i) {
        const int at = static_cast<int>(i + 1);
        if (const auto* text = std::get_if<std::string>(&cells[i])) {
          sqlite3_bind_text(insert, at, text->c_str(), -1, SQLITE_TRANSIENT);
        } else if (const auto* number = std::get_if<double>(&cells[i])) {
          sqlite3_bind_double(insert, at, *number);
        } else if (const auto* day = std::get_if<Day>(&cells[i])) {
          sqlite3_bind_text(insert, at, shop::IsoText(*day).c_str(), -1, SQLITE_TRANSIENT);
        } else {
          sqlite3_bind_null(insert, at);
        }
      }
      if (sqlite3_step(insert) != SQLITE_DONE) Fail("insert");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }
  void Exec(const std::string& sql) { Walk(sql, {}); }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) Fail(sql);
    return statement;
  }
  [[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("SQLite: " + what + ": " + sqlite3_errmsg(handle_));
  }

  sqlite3* handle_ = nullptr;
};

std::map<std::string, std::vector<double>> g_runs;
std::map<std::string, int> g_rows;

void Time(benchmark::State& state, const std::string& name, const std::function<void()>& run) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    g_runs[name].push_back(seconds * 1000);
  }
}

void Settle() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One report: how its window is made and set to its range, and the peer's
// side of its processing.
struct ReportCase {
  const char* name;
  std::function<app::RentalReportWindow*()> make;
  Day from, to;  // the window's range, when it has one
  std::function<int(Peer&)> peer;
};

plat::TDateTime Today() { return shop::DateOf(kToday); }

// The quantity counted whole and the money, as the windows add them.
void AddLine(sqlite3_stmt* row, int quantity_column, int price_column, double& count,
             double& money) {
  const double quantity = sqlite3_column_double(row, quantity_column);
  count += std::nearbyint(quantity);
  money += std::round(sqlite3_column_double(row, price_column) * quantity * 10000) / 10000;
}

std::vector<ReportCase> Cases() {
  const auto flag = [](const char* state, const char* borrowed_range) {
    return [state, borrowed_range](Peer& peer) {
      double count = 0, money = 0;
      const std::string sql = std::string("select * from v_rent where v_media = '5' and ") +
                              borrowed_range + " and f_end = '" + state + "' order by v_name";
      const std::vector<std::string> params =
          std::string(borrowed_range).find("between") != std::string::npos
              ? std::vector<std::string>{shop::IsoText(std::string(state) == "1" ? kDecemberFirst
                                                                                 : kMarchFirst),
                                         shop::IsoText(std::string(state) == "1" ? kDecemberLast
                                                                                 : kMarchLast)}
              : std::vector<std::string>{shop::IsoText(kToday)};
      const int rows =
          peer.Walk(sql, params, [&](sqlite3_stmt* row) { AddLine(row, 11, 13, count, money); });
      benchmark::DoNotOptimize(count + money);
      return rows;
    };
  };
  const char* const kBorrowed = "d_borrow between ? and ?";
  using app::RentalLineState;
  return {
      {"TRflag1 out, December", [] { return new app::TRflag(RentalLineState::kOut, Today); },
       kDecemberFirst, kDecemberLast, flag("1", kBorrowed)},
      {"TRflag2 on time, March",
       [] { return new app::TRflag(RentalLineState::kReturnedOnTime, Today); }, kMarchFirst,
       kMarchLast, flag("2", kBorrowed)},
      {"TRflag3 late, March", [] { return new app::TRflag(RentalLineState::kReturnedLate, Today); },
       kMarchFirst, kMarchLast, flag("3", kBorrowed)},
      {"TRflag4 overdue", [] { return new app::TRflag(RentalLineState::kOverdue, Today); },
       kMarchFirst, kMarchLast, flag("1", "d_limit < ?")},
      {"TRdebit1 income, March", [] { return new app::TRdebit1(Today); }, kMarchFirst, kMarchLast,
       [](Peer& peer) {
         double count = 0, rent = 0, fines = 0;
         const int rows = peer.Walk("select * from v_rent where d_borrow between ? and ?",
                                    {shop::IsoText(kMarchFirst), shop::IsoText(kMarchLast)},
                                    [&](sqlite3_stmt* row) {
                                      AddLine(row, 11, 13, count, rent);
                                      fines += sqlite3_column_double(row, 23);
                                    });
         benchmark::DoNotOptimize(count + rent + fines);
         return rows;
       }},
      {"TRproduct2 popular items", [] { return new app::TRproduct2(Today); }, kMarchFirst,
       kMarchLast,
       [](Peer& peer) {
         // The names are looked up as rows are shown or printed, so they
         // belong to the printout's figure, not to the processing.
         return peer.Walk(
             "select v_code, sum(qty) as mycount from v_rent group by v_code order by mycount", {});
       }},
      {"TRmember1 member list", [] { return new app::TRmember1(Today); }, kMarchFirst, kMarchLast,
       [](Peer& peer) { return peer.Walk("select * from customer_rent order by cust_name", {}); }},
  };
}

// The report's window shown in `frame`, its period the case's.
app::RentalReportWindow* ShowWindow(plat::ui::MainFrame& frame, const ReportCase& report) {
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

void Register(plat::ui::MainFrame& frame, Peer& peer, const QString& folder) {
  for (const ReportCase& report : Cases()) {
    const std::string name = report.name;
    benchmark::RegisterBenchmark(
        ("engine/" + name + " processing").c_str(),
        [&frame, report, name](benchmark::State& state) {
          app::RentalReportWindow* window = ShowWindow(frame, report);
          Time(state, name + " engine", [&] { window->Process(); });
          g_rows[name + " engine"] = window->Query1().RecordCount();
          window->close();
          Settle();
        })
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("sqlite/" + name + " processing").c_str(),
                                 [&peer, report, name](benchmark::State& state) {
                                   Time(state, name + " sqlite",
                                        [&] { g_rows[name + " sqlite"] = report.peer(peer); });
                                 })
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        ("engine/" + name + " to PDF").c_str(),
        [&frame, report, name, folder](benchmark::State& state) {
          app::RentalReportWindow* window = ShowWindow(frame, report);
          Time(state, name + " pdf",
               [&] { window->Printout()->ExportToPdf(folder + "/report.pdf"); });
          window->close();
          Settle();
        })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

double Median(std::vector<double> runs) {
  if (runs.empty()) return 0;
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

void PrintTable(int lines) {
  std::printf("\n%d rental lines; medians in ms\n", lines);
  std::printf("%-28s %8s %12s %12s %8s %12s\n", "report", "rows", "processing", "SQLite", "x",
              "to PDF");
  for (const ReportCase& report : Cases()) {
    const std::string name = report.name;
    const double engine = Median(g_runs[name + " engine"]);
    const double peer = Median(g_runs[name + " sqlite"]);
    std::printf("%-28s %8d %12.1f %12.1f %8.1f %12.1f\n", report.name, g_rows[name + " engine"],
                engine, peer, peer > 0 ? engine / peer : 0.0, Median(g_runs[name + " pdf"]));
    if (g_rows[name + " engine"] != g_rows[name + " sqlite"]) {
      std::printf("  rows differ: SQLite %d\n", g_rows[name + " sqlite"]);
    }
  }
  std::printf("goal: a month's report in under 1 s\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  plat::ui::SetDateTextRules({&app::ThaiDateStr, &app::ThaiStrToDate});
  benchmark::Initialize(&argc, argv);
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  const int lines = Lines();
  {
    MakeEngineShop(folder.path().toStdString(), lines);
    Peer peer(folder.path().toStdString(), lines);
    plat::ui::MainFrame frame;
    window_bench::ShowFrame(frame);
    Register(frame, peer, folder.path());
    benchmark::RunSpecifiedBenchmarks();
  }
  PrintTable(lines);
  return 0;
}
