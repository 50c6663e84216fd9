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

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/shop/app_values.h"
#include "app/shop/text/thai_date.h"
#include "bench/rental_report_cases.h"
#include "bench/shop_bench_data.h"
#include "bench/shop_bench_sides.h"
#include "bench/window_bench.h"
#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "platform/data/variant_convert.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/main_frame.h"

namespace {

using rental_report_cases::ReportCase;
using rental_report_cases::ShowWindow;
using shop::Cell;
using shop::Day;

// The default applies only when the variable is unset or empty. Text that is not a number reads as
// 0 and, like anything below 100, gives 100 lines.
int Lines() {
  const QByteArray given = qgetenv("RZ_RENTAL_LINES");
  return given.isEmpty() ? 20000 : std::max(100, given.toInt());
}

// The year 2026 (2569): lines of December are still out, one returned line
// in ten came back late with a fine. A month's reports look at March (the
// returned lines) or December (the lines out); today is 15/01/2570.
const Day kMarchFirst{59}, kMarchLast{89}, kDecemberFirst{334}, kDecemberLast{364};
// Offsets count days from 0 at 1 January: 31 + 28 = 59 is 1 March, and 365 + 14 = 379 is 15
// January of the next year. The last line out is borrowed on day 364 and due on day 367, before
// this day, so every line still out counts as overdue.
const Day kToday{379};

// Same order as the cells LineRow returns; the two are paired by position, so change them
// together.
const std::vector<const char*> kLineColumns = {
    "V_BILL",   "V_CODE", "V_MEDIA", "V_NAME",    "M_CODE",   "D_BORROW", "D_LIMIT",
    "D_RETURN", "QTY",    "PRICE",   "FINE_BATH", "STK_POST", "F_END"};

// Builds line n from n alone, so the engine and SQLite get identical rows. Days rise with n across
// the year: with 20 000 lines, n = 18301 falls on day 333 and is returned, n = 18302 on day 334
// and is still out. Ten lines in a row share a bill and a member (n = 120 to 129 give bill number
// 12), and the first of the ten is the late one: back on day + 5, two days past its limit, with a
// fine of 10.
std::vector<Cell> LineRow(int n, int lines) {
  const shop::Sizes sizes{lines};
  const int day = static_cast<int>(int64_t{n} * 365 / lines);
  // Widened before multiplying: at a million lines n * 7919 reaches about 7.9 billion, more than a
  // 32-bit int holds.
  const int item = static_cast<int>(int64_t{n} * 7919 % sizes.items());
  const bool out = day >= kDecemberFirst.offset;
  const bool late = !out && n % 10 == 0;
  // Prices run from 10 to 50 by item, so an item costs the same on every line: item 7 gives 10 + 2
  // * 10 = 30.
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

// Paired by position with the cells of MemberRow. Table columns not named here stay null on the
// engine side.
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

// A cell holding no text, number or day becomes null, as the return date of a line still out does.
plat::Variant VariantOf(const Cell& cell) {
  if (const auto* text = std::get_if<std::string>(&cell)) return plat::VarFromString(*text);
  if (const auto* number = std::get_if<double>(&cell)) return plat::VarFromFloat(*number);
  if (const auto* day = std::get_if<Day>(&cell)) return plat::VarFromDateTime(shop::DateOf(*day));
  return plat::VarNull();
}

// Fills the engine's tables through its own components and closes the database again before any
// window is opened.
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
    // Turns column names into field indexes once per table. Each name has to match a field: an
    // unmatched one adds no index, and the cells after it would go to the wrong fields.
    std::vector<int32_t> positions;
    for (const char* column : columns) {
      for (int32_t i = 0; i < table.Fields().Count(); ++i) {
        if (table.Fields()[i]->FieldName() == column) positions.push_back(i);
      }
    }
    // One row buffer serves all records. Every listed column is overwritten for each row, nulls
    // included, so nothing carries over from the row before.
    std::vector<plat::Variant> values(table.Fields().Count(), plat::VarNull());
    for (int n = 0; n < rows; ++n) {
      // Commits in batches of 50 000 rows: rows 0 to 49 999 form the first, and the last row
      // closes a shorter one. With 20 000 rows there is a single transaction.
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

// Milliseconds per run, keyed by report name plus " engine", " sqlite" or " pdf". PrintTable
// builds the same keys, so a changed suffix has to change in both places.
std::map<std::string, std::vector<double>> g_runs;
std::map<std::string, int> g_rows;

// Times only `run`; what a benchmark does before or after this call stays out of the figure. The
// library gets seconds, g_runs milliseconds.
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

// processEvents alone may leave deferred deletions pending, so they are sent explicitly; a closed
// window waiting for one is then gone before the next case starts.
void Settle() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const rental_report_cases::ReportDays kDays = {kToday, kMarchFirst, kMarchLast, kDecemberFirst,
                                                kDecemberLast};

// Only registers; the bodies run later, in RunSpecifiedBenchmarks. `frame` and `peer` are held by
// reference and must still exist then, while `report` and `name` are copied because the loop's own
// end with each pass.
void Register(plat::ui::MainFrame& frame, shop::PeerSide& peer, const QString& folder) {
  for (const ReportCase& report : rental_report_cases::Cases(kDays)) {
    const std::string name = report.name;
    benchmark::RegisterBenchmark(
        ("engine/" + name + " processing").c_str(),
        [&frame, report, name](benchmark::State& state) {
          app::RentalReportWindow* window = ShowWindow(frame, report);
          // All three iterations process the same open window.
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
          // A window of its own, opened outside the timing. The single run is also the median
          // printed.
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

// Takes a copy, so sorting leaves the recorded runs in order. Of three runs it returns the middle
// one, of an even number the upper of the middle two.
double Median(std::vector<double> runs) {
  if (runs.empty()) return 0;
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

void PrintTable(int lines) {
  std::printf("\n%d rental lines; medians in ms\n", lines);
  std::printf("%-28s %8s %12s %12s %8s %12s\n", "report", "rows", "processing", "SQLite", "x",
              "to PDF");
  // A benchmark left out by a filter has no entry, so its figures print as 0, and the ratio is 0
  // when SQLite has no time.
  for (const ReportCase& report : rental_report_cases::Cases(kDays)) {
    const std::string name = report.name;
    const double engine = Median(g_runs[name + " engine"]);
    const double peer = Median(g_runs[name + " sqlite"]);
    std::printf("%-28s %8d %12.1f %12.1f %8.1f %12.1f\n", report.name, g_rows[name + " engine"],
                engine, peer, peer > 0 ? engine / peer : 0.0, Median(g_runs[name + " pdf"]));
    // The ratio compares like with like only when both sides found the same number of rows. The
    // line also appears when just one side was run.
    if (g_rows[name + " engine"] != g_rows[name + " sqlite"]) {
      std::printf("  rows differ: SQLite %d\n", g_rows[name + " sqlite"]);
    }
  }
  std::printf("goal: a month's report in under 1 s\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before QApplication is constructed, which picks the platform plugin. A value
  // given by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  plat::ui::SetDateTextRules({&app::ThaiDateStr, &app::ThaiStrToDate});
  benchmark::Initialize(&argc, argv);
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  const int lines = Lines();
  {
    // The block keeps the frame and the peer alive while the benchmarks run and destroys both
    // before the temporary folder goes.
    MakeEngineShop(folder.path().toStdString(), lines);
    const shop::Sizes sizes{lines};
    // Filled by the same row functions and sizes as the engine's tables.
    shop::PeerSide peer(RZ_APP_SCHEMA_SCRIPT, folder.path().toStdString() + "/peer.sqlite",
                        {{"customer_rent", kMemberColumns, sizes.members(), MemberRow},
                         {"v_rent", kLineColumns, lines, [lines](int n) { return LineRow(n, lines); }}},
                        {"customer_rent", "v_rent"});
    plat::ui::MainFrame frame;
    window_bench::ShowFrame(frame);
    Register(frame, peer, folder.path());
    benchmark::RunSpecifiedBenchmarks();
  }
  PrintTable(lines);
  return 0;
}
