// The program at a shop's full size beside SQLite, in the same run, on the
// data folder bench/make_shop_scale.sh makes (100 000 items, 20 000
// members, 1 000 000 rental lines, 200 000 trade documents):
//   build/rel/bench/shop_scale_bench <data folder>
// It works on a copy of the folder (taken first, so the folder stays as
// made and the run can be repeated) and drives the real windows offscreen
// as a clerk does: the rental counter's actions (bench/counter_driver.h),
// each register's opening, find by code, add and save
// (bench/register_cases.h), the sale window's opening, find, new document,
// added line and saved header (bench/sale_driver.h), the item list's
// every-item search as far as its first screen, and every report (the
// rental reports of bench/rental_report_cases.h, the purchase and sale
// report and the billing list), each beside the statements the window runs
// on the SQLite copy, on a file that fsyncs every commit. Then the
// program's start-up to its main window (logged out, on the copy, in a
// process of its own), the peak resident memory, and each window of the
// main menu opened cold as a clerk first meets it: chosen from the menu of
// a program started for that one opening, and the item list's preview of
// every item (to its first page, to its pages counted, its last page and
// the peak resident set), also in a program of its own, and a clerk's day
// in one more (the counter's visits, the registers searched, the sale
// window's documents found, two walks of each rental report and the item
// list's preview of every item: its peak resident set), and the counter's
// member lookup in a newly started program each time, beside the same on a
// new SQLite connection. The closing table (p50, p95 and
// the slowest run of both sides, the p95 ratio, "<<" where a row misses its
// goal: 20 ms p95 for an interactive action, 300 ms for a window's opening,
// 1 s for a report unless SQLite itself takes over 0.5 s and the
// report stays within twice its time, twice SQLite's for the part-of-name
// search) is
// printed and, after a run of every benchmark (no --benchmark_filter),
// written to shop_scale_table.txt in the data folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "app/registers/item_list.h"
#include "app/registers/parties/party_kind.h"
#include "app/reports/buy_sale_report.h"
#include "app/shell/main_window.h"
#include "app/shop/app_values.h"
#include "app/shop/document_number.h"
#include "app/shop/stock_on_hand.h"
#include "app/trade/billing/billing_window.h"
#include "bench/counter_driver.h"
#include "bench/register_cases.h"
#include "bench/rental_report_cases.h"
#include "bench/sale_driver.h"
#include "bench/shop_scale_data.h"
#include "bench/window_bench.h"
#include "engine/components/database.h"
#include "engine/components/session_list.h"
#include "engine/storage/cursor/local_session.h"
#include "engine/storage/database_data.h"
#include "engine/storage/page_manager.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/report/preview_window.h"
#include "platform/ui/date_picker.h"

namespace {

using shop::Day;
using shop::PeerSide;
using shop_scale::Sizes;
using window_bench::Timed;
namespace driver = plat::ui::driver;

constexpr int kVisits = 20;     // of each kind at the counter
constexpr int kDocuments = 20;  // new sale documents
constexpr int kFinds = 50;      // sale documents found
constexpr int kOpenings = 10;   // sale window openings
constexpr int kAdds = 20;       // rows added to each register
constexpr int kReportRuns = 3;
// An item list search is an action a clerk repeats all day: enough runs
// that p95 is a percentile. The program's first search, which caches the
// item table's pages, stays in the max column.
constexpr int kSearchRuns = 20;
constexpr int kScreenRows = 30;  // rows of the item list's first screen
constexpr int kStartUps = 3;
constexpr int kColdOpenings = 5;  // of each window, each in a new process

void Settle() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Add(const std::string& name, int runs, std::function<void(benchmark::State&)> body) {
  benchmark::RegisterBenchmark(name.c_str(), std::move(body))->Iterations(runs)->UseManualTime();
}

// Each run of `act` on one side, under `key` + " engine" or " sqlite".
void AddTimed(const std::string& key, const char* side, int runs, std::function<void(int)> act) {
  Add(std::string(side) + "/" + key, runs, [key, side, act](benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
      state.SetIterationTime(Timed(key + " " + side, [&] { act(run); }));
      ++run;
    }
  });
}

// --- The counter --------------------------------------------------------------

counter_driver::Visits CounterVisits(const Sizes& sizes) {
  using shop_scale::ItemCode;
  using shop_scale::MemberCode;
  return {
      [sizes](int run) {
        counter_driver::RentVisit visit{MemberCode(shop::CounterSpread(run, sizes.members())), {}};
        const int fresh = sizes.items() - sizes.rented_items();
        for (int k = 0; k < 3; ++k) {
          visit.items.push_back(ItemCode(sizes.rented_items() + (run * 3 + k) % fresh));
        }
        return visit;
      },
      [sizes](int run) {
        const int slip = sizes.slips() - 1 - run % (sizes.slips() - sizes.first_out_slip());
        const int line = slip * shop_scale::kLinesPerSlip;
        return counter_driver::ReturnVisit{MemberCode(shop_scale::SlipMember(sizes, slip)),
                                           ItemCode(shop_scale::LineItem(sizes, line)),
                                           int64_t{line} + 1};
      }};
}

// --- The registers -------------------------------------------------------------

std::vector<register_cases::Register> Registers(const Sizes& sizes) {
  register_cases::Register items = register_cases::Items();
  items.rows = sizes.items();
  register_cases::Register members = register_cases::Members();
  members.rows = sizes.members();
  return {items, members,
          register_cases::Parties("customer register", "", sizes.customers(), "customer",
                                  app::PartyKind::kCustomer, shop_scale::CustomerCode),
          register_cases::Parties("supplier register", "", sizes.suppliers(), "supply",
                                  app::PartyKind::kSupplier, shop_scale::SupplierCode)};
}

// Codes nobody has: items and members past the last, parties from X000.
std::string NewCode(const register_cases::Register& reg, const Sizes& sizes, int run) {
  const std::string name = reg.name;
  if (name == "item register") return shop_scale::ItemCode(sizes.items() + run);
  if (name == "member register") return shop_scale::MemberCode(sizes.members() + run);
  return shop::Padded("X", 4, run);
}

// --- The sale window --------------------------------------------------------------

void RegisterSaleWindow(const Sizes& sizes, sale_driver::SaleWindow& window,
                        sale_driver::PeerSale& peer) {
  Add("engine/sale window open", kOpenings, [&window](benchmark::State& state) {
    for (auto _ : state) {
      window.Close();
      state.SetIterationTime(Timed("sale window open engine", [&] { window.Open(); }));
    }
  });
  AddTimed("sale window open", "sqlite", kOpenings, [&peer](int) { peer.Open(); });
  const int listed = shop_scale::CashSales(sizes);
  AddTimed("sale window find", "engine", kFinds,
           [&window, listed](int run) { window.Find(shop::CounterSpread(run, listed)); });
  AddTimed("sale window find", "sqlite", kFinds, [&peer, sizes, listed](int run) {
    const int row = shop::CounterSpread(run, listed);
    peer.Find(shop::Padded("SALE2", 6, row + 1), shop_scale::SaleCustomer(sizes, 2 * row));
  });
  sale_driver::RegisterDocuments(
      kDocuments,
      [sizes](int run) {
        // Cash customers (the even ones), items of the year's lines.
        sale_driver::NewDocument document{shop_scale::CustomerCode(2 * run % sizes.customers()),
                                          {}};
        for (int k = 0; k < shop_scale::kLinesPerDocument; ++k) {
          document.items.push_back(
              shop_scale::ItemCode(shop_scale::LineItem(sizes, 3 * (1000 + run) + k)));
        }
        return document;
      },
      window, peer);
}

// --- The next document number ------------------------------------------------------

// The next rental slip's number as the counter finds it, through the
// statements' multi-user connection: the last number of its head along the
// column's index, beside the same on SQLite.
void RegisterNextNumber(rz::TRZDatabase& database, PeerSide& peer) {
  const std::string key = "next document number";
  AddTimed(key, "engine", kFinds, [&database](int) {
    benchmark::DoNotOptimize(
        app::FindLastDocumentNumber(database, app::DocumentKind::kRentalSlip, "RENT2"));
  });
  AddTimed(key, "sqlite", kFinds, [&peer](int) {
    rental_report_cases::Walk(
        peer, "select max(v_bill) from v_rent where v_bill between :first and :last",
        {{"first", std::string("RENT2000000")}, {"last", std::string("RENT2999999")}});
  });
}

// --- The reports -------------------------------------------------------------------

rental_report_cases::ReportDays ReportDays() {
  const Day today = shop_scale::Today();
  return {today, shop_scale::DayOf(2024, 2, 1), shop_scale::DayOf(2024, 2, 29),
          Day{today.offset - shop_scale::kDaysOut}, Day{today.offset}};
}

// A report window processed `kReportRuns` times: made and shown once, then
// `process` timed.
template <typename Window>
void AddWindowReport(const std::string& key, plat::ui::MainFrame& frame,
                     std::function<Window*()> make, std::function<void(Window&)> process) {
  Add("engine/" + key, kReportRuns, [key, &frame, make, process](benchmark::State& state) {
    Window* window = make();
    frame.ShowChild(window);
    window->Activate();
    for (auto _ : state) {
      state.SetIterationTime(Timed(key + " engine", [&] { process(*window); }));
    }
    window->close();
    Settle();
  });
}

// The statement of the purchase or the sale report for a range of
// document dates (yyyymmdd in the Buddhist era).
std::string TradeReportSql(const std::string& header, const std::string& lines) {
  return "select h.inv_no, h.inv_date, h.cust_disc, l.* from " + header + " h, " + lines +
         " l where h.inv_no = l.inv_no and substr(h.inv_date, 7, 4) || substr(h.inv_date, 4, 2) "
         "|| substr(h.inv_date, 1, 2) between :first and :last";
}

constexpr char kDueKey[] =
    "substr(due_date, 7, 4) || substr(due_date, 4, 2) || substr(due_date, 1, 2)";

// The item list searched (its search choice `by`, the text typed) as far
// as its first screen with each row's stock, beside the same rows and
// sums on SQLite (`where` choosing them).
void AddItemSearch(const std::string& key, plat::ui::MainFrame& frame, PeerSide& peer, int by,
                   const char* typed, const char* where) {
  Add("engine/" + key, kSearchRuns, [key, &frame, by, typed](benchmark::State& state) {
    for (auto _ : state) {
      auto* window = new app::Tfind_product_code;
      frame.ShowChild(window);
      window->Activate();
      driver::Find<QLineEdit>(*window, "EditSearch").setText(QString::fromUtf8(typed));
      // The clerk types into a window already on the screen: its first
      // paint belongs to its opening (the cold rows), not to the search.
      QApplication::processEvents();
      state.SetIterationTime(Timed(key + " engine", [&] {
        driver::Find<plat::ui::RadioGroup>(*window, "RadioSearchBy").SetItemIndex(by);
        window->Search();
        rz::TRZQuery& list = window->Query1();
        list.First();
        for (int row = 0; row < kScreenRows && !list.Eof(); ++row, list.Next()) {
          benchmark::DoNotOptimize(list.FieldByName("total_after_rent")->AsFloat());
        }
        QApplication::processEvents();
      }));
      window->close();
      Settle();
    }
  });
  AddTimed(key, "sqlite", kSearchRuns, [&peer, where](int) {
    std::vector<std::string> codes;
    rental_report_cases::Walk(
        peer, std::string("select * from product where ") + where + " order by pro_name limit 30",
        {}, [&](sqlite3_stmt* row) { codes.push_back(register_cases::ColumnText(row, 0)); });
    for (const std::string& code : codes) {
      for (const char* sum :
           {"select sum(pro_qty) from order1 where pro_no = :c and stk_post = 2",
            "select sum(pro_qty) from invoice1 where pro_no = :c and stk_post = 1",
            "select sum(qty) from v_rent where v_code = :c and stk_post = 1"}) {
        rental_report_cases::Walk(peer, sum, {{"c", code}});
      }
    }
  });
}

void RegisterReports(plat::ui::MainFrame& frame, PeerSide& peer) {
  for (const rental_report_cases::ReportCase& report : rental_report_cases::Cases(ReportDays())) {
    const std::string key = report.name;
    AddWindowReport<app::RentalReportWindow>(
        key, frame, [&frame, report] { return rental_report_cases::ShowWindow(frame, report); },
        [](app::RentalReportWindow& window) { window.Process(); });
    AddTimed(key, "sqlite", kReportRuns, [&peer, report](int) { report.peer(peer); });
  }

  // The item list: every item listed by name, and the items whose name has
  // a part typed, each with the stock of the rows its first screen shows.
  AddItemSearch("item list, every item", frame, peer, 5, "", "pro_no not like 'a%'");
  AddItemSearch("item list, part of a name", frame, peer, 1, "4567", "pro_name like '%4567%'");

  // Every item's stock sums, grouped by item from the three tables of lines,
  // as the item list reads them for a long printout.
  const std::string stock = "stock sums by item";
  Add("engine/" + stock, kReportRuns, [stock, &frame](benchmark::State& state) {
    auto* window = new app::Tfind_product_code;  // declares the list's database
    frame.ShowChild(window);
    window->Activate();
    for (auto _ : state) {
      state.SetIterationTime(Timed(stock + " engine", [&] { app::StockSums().Read("d_find"); }));
    }
    window->close();
    Settle();
  });
  AddTimed(stock, "sqlite", kReportRuns, [&peer](int) {
    for (const char* sums :
         {"select pro_no, sum(pro_qty) from order1 where stk_post = 2 group by pro_no",
          "select pro_no, sum(pro_qty) from invoice1 where stk_post = 1 group by pro_no",
          "select v_code, sum(qty) from v_rent where stk_post = 1 group by v_code"}) {
      rental_report_cases::Walk(peer, sums, {});
    }
  });

  // The purchase and the sale report for February 2567.
  const plat::TDateTime first = plat::EncodeDate(2024, 2, 1), last = plat::EncodeDate(2024, 2, 29);
  struct TradeReport {
    std::string key, mode, header, lines;
  };
  for (const TradeReport& report :
       {TradeReport{"purchase report, a month", "0", "order0", "order1"},
        TradeReport{"sale report, a month", "1", "invoice", "invoice1"}}) {
    AddWindowReport<app::Trbuy_sale>(
        report.key, frame,
        [mode = report.mode] {
          app::rep_mode = mode;
          return new app::Trbuy_sale(sale_driver::Today);
        },
        [first, last](app::Trbuy_sale& window) {
          driver::Find<plat::ui::DatePicker>(window, "DateTimePicker1").SetDate(first);
          driver::Find<plat::ui::DatePicker>(window, "DateTimePicker2").SetDate(last);
          driver::Click(driver::Find<QWidget>(window, "ButtonProcess"));
        });
    AddTimed(report.key, "sqlite", kReportRuns,
             [&peer, sql = TradeReportSql(report.header, report.lines)](int) {
               double net = 0;
               rental_report_cases::Walk(
                   peer, sql,
                   {{"first", std::string("25670201")}, {"last", std::string("25670229")}},
                   [&](sqlite3_stmt* row) { net += sqlite3_column_double(row, 22); });
               benchmark::DoNotOptimize(net);
             });
  }

  // The billing list of March 2567's unpaid credit sales, and the first
  // group's documents.
  const std::string billing = "billing list, a month";
  AddWindowReport<app::TP_Bill2>(
      billing, frame, [] { return new app::TP_Bill2(sale_driver::Today); },
      [](app::TP_Bill2& window) {
        driver::Find<plat::ui::RadioGroup>(window, "RadioGroup1").SetItemIndex(0);
        driver::Click(driver::Find<QWidget>(window, "ButtonProcess"));
      });
  AddTimed(billing, "sqlite", kReportRuns, [&peer](int) {
    const shop::Params range = {{"first", std::string("25670301")},
                                {"last", std::string("25670331")}};
    std::string group;
    rental_report_cases::Walk(
        peer,
        std::string("select p_bill, cust_name, sum_total from invoice where ") + kDueKey +
            " between :first and :last and substr(inv_no, 5, 1) = '1' and "
            "fg_ok = 0 order by cust_no",
        range, [&](sqlite3_stmt* row) {
          if (group.empty()) group = register_cases::ColumnText(row, 0);
        });
    shop::Params params = range;
    params.emplace_back("group", group);
    rental_report_cases::Walk(peer,
                              std::string("select * from invoice where p_bill = :group and ") +
                                  kDueKey + " between :first and :last and fg_bill <> 1",
                              params);
  });
}

// --- Start-up and windows opened cold ---------------------------------------------------

// The windows a clerk opens from the main menu, each timed at its first
// opening after the program started (its tables not yet read by this
// process): the menu item and the table's caption.
constexpr window_bench::Row kColdWindows[] = {
    {"mout_stock", "sale documents"},
    {"m_instock", "goods-intake documents"},
    {"m_rent", "rental counter"},
    {"N36", "item list with stock on hand"},
    {"N39", "item register"},
    {"N57", "item search"},
    {"N37", "member register"},
    {"N5", "book types"},
    {"N25", "member grades"},
    {"N43", "customer register"},
    {"N61", "supplier register"},
    {"N71", "sales staff"},
    {"m_R_Bill", "billing"},
    {"m_P_Bill", "supplier bills"},
    {"N15", "report: items out on rent"},
    {"N12", "report: items returned on time"},
    {"N16", "report: items returned late"},
    {"N32", "report: items overdue"},
    {"VDO1", "report: popular items"},
    {"N4", "report: member list"},
    {"N7", "report: rental income"},
    {"N29", "report: purchases"},
    {"N44", "report: sales"},
    {"m_barcode", "label printing"},
};

std::string ColdKey(const char* item) { return std::string("cold ") + item; }

long long SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The program's main as the program runs it, on the data folder that
// `app_path_file` names, logged in as an administrator; once its main
// window has been shown and the event loop has run once, `then` runs with
// it and the process ends (closing the main window would show the backup
// reminder). Boxes are answered without a screen.
int RunProgram(const std::string& app_path_file, std::function<void(app::TMAIN&)> then) {
  rz::SessionList();
  int argc = 1;
  char name[] = "shelfwise";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  app::SetUpApplication();
  plat::HeadlessDialogs dialogs;
  app::TMAIN frame(app::ProgramOpeners(), app_path_file);
  frame.showMaximized();
  QTimer::singleShot(0, [&frame, then] {
    app::user_level = 1;
    then(frame);
    std::fflush(stdout);
    std::_Exit(0);
  });
  return QApplication::exec();
}

// Prints the milliseconds since `spawned_ns` (the parent's steady clock
// when it started this process) to the main window and the peak resident
// set in KiB.
int StartUp(const std::string& app_path_file, long long spawned_ns) {
  return RunProgram(app_path_file, [spawned_ns](app::TMAIN&) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("ready %.1f %ld\n", static_cast<double>(SteadyNanoseconds() - spawned_ns) / 1e6,
                usage.ru_maxrss);
  });
}

// Prints the milliseconds from choosing the menu item to its window shown
// with its first rows.
int OpenCold(const std::string& app_path_file, const QString& item) {
  return RunProgram(app_path_file, [item](app::TMAIN& frame) {
    const long long start = SteadyNanoseconds();
    frame.Choose(item);
    QApplication::processEvents();
    std::printf("opened %.1f\n", static_cast<double>(SteadyNanoseconds() - start) / 1e6);
  });
}

// --- The item list's preview of every item ------------------------------------------

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKib(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(std::string(name) + ":", 0) == 0)
      return std::atol(line.c_str() + line.find(':') + 1);
  }
  return 0;
}

// Calls `then` at the first paint of the widget it filters.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(std::function<void()> then) : then_(std::move(then)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && then_) std::exchange(then_, nullptr)();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> then_;
};

// The item list with every item listed ("6. ทั้งหมด"), then "พิมพ์": the
// preview shown, null when none came. `before` runs just before the click.
plat::report::TQRPreview* PrintEveryItem(app::TMAIN& frame, const std::function<void()>& before) {
  frame.Choose("N36");
  QApplication::processEvents();
  // The newest: a register's searches may have left another open.
  auto* list = frame.findChildren<app::Tfind_product_code*>().back();
  auto& by = driver::Find<plat::ui::RadioGroup>(*list, "RadioSearchBy");
  driver::Click(*by.findChildren<QRadioButton*>().at(5));
  QApplication::processEvents();
  before();
  driver::Click(driver::Find<QWidget>(*list, "PrintButton"));
  plat::report::TQRPreview* preview = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<plat::report::TQRPreview*>(top)) preview = found;
  }
  return preview;
}

// The item list's preview of every item: prints the milliseconds from the
// click to the preview's first page shown, to its pages all counted and to
// its last page shown, the pages, and the resident set just before the
// click and at its peak from the click on, in KiB.
int PreviewEveryItem(const std::string& app_path_file) {
  return RunProgram(app_path_file, [](app::TMAIN& frame) {
    long before_kib = 0;
    long long start = 0;
    plat::report::TQRPreview* preview = PrintEveryItem(frame, [&] {
      before_kib = StatusKib("VmRSS");
      std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
      start = SteadyNanoseconds();
    });
    if (preview == nullptr) return;
    const auto ms = [start] { return static_cast<double>(SteadyNanoseconds() - start) / 1e6; };
    // The first page counts as shown when the window is first painted.
    double first_ms = 0;
    FirstPaint painted([&] { first_ms = ms(); });
    preview->installEventFilter(&painted);
    while (first_ms == 0 || preview->Counting()) QApplication::processEvents();
    const double count_ms = ms();
    driver::Click(driver::Find<QWidget>(*preview, "last"));
    std::printf("preview %.1f %.1f %.1f %d %ld %ld\n", first_ms, count_ms, ms() - count_ms,
                preview->PageCount(), before_kib, StatusKib("VmHWM"));
  });
}

// --- A clerk's day ------------------------------------------------------------------

constexpr int kDayLookups = 50;  // rows found in each register

// A clerk's day in one program, as a copy at the counter lives it: rent and
// return visits (others than the benchmark's own), each register opened
// and searched, the sale window's documents found, every rental report
// processed twice and the item list's preview of every item counted to its
// last page. Prints the peak resident set in KiB.
int ClerkDay(const std::string& app_path_file) {
  return RunProgram(app_path_file, [app_path_file](app::TMAIN& frame) {
    const std::filesystem::path folder = std::filesystem::path(app_path_file).parent_path();
    int lines = 0;
    std::ifstream(folder / shop_scale::kSizeFile) >> lines;
    const Sizes sizes{lines};
    {
      counter_driver::Counter counter(frame, shop_scale::Today());
      const counter_driver::Visits visits = CounterVisits(sizes);
      for (int run = kVisits; run < 2 * kVisits; ++run) {
        const counter_driver::RentVisit rent = visits.rent(run);
        counter.Mode(0);
        counter.Lookup(rent.member);
        for (const std::string& item : rent.items) counter.Scan(item);
        counter.Finish();
        const counter_driver::ReturnVisit give_back = visits.give_back(run);
        counter.Mode(1);
        counter.Lookup(give_back.member);
        counter.Scan(give_back.item);
        counter.SaveReturn();
        counter.Finish();
      }
    }
    for (const register_cases::Register& reg : Registers(sizes)) {
      plat::ui::ChildWindow* window = register_cases::OpenWindow(frame, reg);
      for (const register_cases::Lookup& lookup : reg.lookups) {
        lookup.ready(*window);
        for (int run = 0; run < kDayLookups; ++run) {
          lookup.find(*window, lookup.typed(register_cases::RowOfRun(reg, run)));
        }
      }
      window->close();
      Settle();
    }
    {
      sale_driver::SaleWindow sale(frame);
      for (int run = 0; run < kFinds; ++run) {
        sale.Find(shop::CounterSpread(run, shop_scale::CashSales(sizes)));
      }
      sale.Close();
    }
    for (const rental_report_cases::ReportCase& report : rental_report_cases::Cases(ReportDays())) {
      app::RentalReportWindow* window = rental_report_cases::ShowWindow(frame, report);
      window->Process();
      window->Process();
      window->close();
      Settle();
    }
    plat::report::TQRPreview* preview = PrintEveryItem(frame, [] {});
    while (preview != nullptr && preview->Counting()) QApplication::processEvents();
    if (preview != nullptr) driver::Click(driver::Find<QWidget>(*preview, "last"));
    std::printf("day %ld\n", StatusKib("VmHWM"));
  });
}

// Runs this program with `arguments` (after its own name) in a process of
// its own and returns the lines it printed.
std::vector<std::string> RunChild(const std::string& self, const std::string& arguments,
                                  int seconds = 120) {
  FILE* child = popen(("timeout " + std::to_string(seconds) + " '" + self + "' " + arguments).c_str(), "r");
  std::vector<std::string> lines;
  char line[128] = {};
  while (child != nullptr && std::fgets(line, sizeof(line), child) != nullptr)
    lines.push_back(line);
  if (child != nullptr) pclose(child);
  return lines;
}

// Starts this program in its start-up mode `kStartUps` times; keeps each
// start's milliseconds to the main window under "start-up engine" and
// returns the largest peak resident set of the starts (each told by the
// started program), in MiB.
double MeasureStartUps(const std::string& self, const std::string& app_path_file) {
  double peak_mib = 0;
  for (int i = 0; i < kStartUps; ++i) {
    double ms = -1;
    long peak_kib = 0;
    for (const std::string& line : RunChild(
             self, "--start-up '" + app_path_file + "' " + std::to_string(SteadyNanoseconds()))) {
      std::sscanf(line.c_str(), "ready %lf %ld", &ms, &peak_kib);
    }
    if (ms >= 0) window_bench::Runs()["start-up engine"].runs.push_back(ms / 1000);
    peak_mib = std::max(peak_mib, static_cast<double>(peak_kib) / 1024);
  }
  return peak_mib;
}

// Whether the system's page cache is dropped before each cold opening
// (RZ_DROP_PAGE_CACHE=1, as root): the program then reads the file from the
// disk, as on a machine just switched on.
bool DropsPageCache() {
  const char* drop = std::getenv("RZ_DROP_PAGE_CACHE");
  return drop != nullptr && std::string(drop) == "1";
}

void DropPageCache() {
  sync();
  std::ofstream("/proc/sys/vm/drop_caches") << "3";
}

// Opens each window of kColdWindows `kColdOpenings` times, each in a newly
// started program; keeps the milliseconds under its cold key + " engine".
void MeasureColdOpenings(const std::string& self, const std::string& app_path_file) {
  for (const window_bench::Row& window : kColdWindows) {
    for (int i = 0; i < kColdOpenings; ++i) {
      if (DropsPageCache()) DropPageCache();
      double ms = -1;
      for (const std::string& line :
           RunChild(self, std::string("--open '") + app_path_file + "' " + window.key)) {
        std::sscanf(line.c_str(), "opened %lf", &ms);
      }
      if (ms >= 0) window_bench::Runs()[ColdKey(window.key) + " engine"].runs.push_back(ms / 1000);
    }
  }
}

constexpr int kPreviews = 3;  // each in a new process
constexpr window_bench::Row kPreviewRows[] = {
    {"item list preview, first page", "item list: preview of every item, first page"},
    {"item list preview, page count", "item list: preview of every item, pages counted"},
    {"item list preview, last page", "item list: preview of every item, then its last page"},
};

// Previews every item of the item list `kPreviews` times, each in a newly
// started program; keeps the times under kPreviewRows and returns the
// memory line of the closing table.
std::string MeasurePreviews(const std::string& self, const std::string& app_path_file) {
  int pages = 0;
  double peak_mib = 0, growth_mib = 0;
  for (int i = 0; i < kPreviews; ++i) {
    double times[3] = {-1, -1, -1};
    long before_kib = 0, peak_kib = 0;
    for (const std::string& line : RunChild(self, "--preview '" + app_path_file + "'")) {
      std::sscanf(line.c_str(), "preview %lf %lf %lf %d %ld %ld", &times[0], &times[1], &times[2],
                  &pages, &before_kib, &peak_kib);
    }
    for (size_t k = 0; k < std::size(kPreviewRows); ++k) {
      if (times[k] >= 0) {
        window_bench::Runs()[std::string(kPreviewRows[k].key) + " engine"].runs.push_back(times[k] /
                                                                                          1000);
      }
    }
    peak_mib = std::max(peak_mib, static_cast<double>(peak_kib) / 1024);
    growth_mib = std::max(growth_mib, static_cast<double>(peak_kib - before_kib) / 1024);
  }
  char line[300];
  std::snprintf(line, sizeof(line),
                "the item list's preview of every item (%d pages): peak resident set %.0f MiB, "
                "%.0f MiB over the program's before the print button\n",
                pages, peak_mib, growth_mib);
  return line;
}

// A clerk's day (ClerkDay) in a newly started program: the memory line of
// the closing table.
std::string MeasureClerkDay(const std::string& self, const std::string& app_path_file) {
  long peak_kib = 0;
  for (const std::string& line : RunChild(self, "--day '" + app_path_file + "'", 900)) {
    std::sscanf(line.c_str(), "day %ld", &peak_kib);
  }
  char line[300];
  std::snprintf(line, sizeof(line),
                "a clerk's day in a program of its own (%d rent and %d return visits, each "
                "register searched, %d sale documents found, every rental report processed "
                "twice, the item list's preview of every item): peak resident set %.0f MiB\n",
                kVisits, kVisits, kFinds, static_cast<double>(peak_kib) / 1024);
  return line;
}

// --- The member lookup in a new program ------------------------------------------

constexpr int kNewProgramLookups = 20;  // each in a new process
constexpr window_bench::Row kNewProgramLookupRows[] = {
    {"lookup in a new program", "counter: member lookup, lines out, in a new program"},
    {"lookup in a new program cpu", "counter: the same, CPU time"},
};

double CpuMilliseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The rental counter opened in return mode, then a member's code typed and
// Enter pressed: prints the milliseconds from the key to the grid settled
// with the member's lines out, and the CPU milliseconds of it. The
// program's cache holds only what the counter's opening read.
int LookupInNewProgram(const std::string& app_path_file, const std::string& member) {
  return RunProgram(app_path_file, [member](app::TMAIN& frame) {
    counter_driver::Counter counter(frame, shop_scale::Today());
    counter.Mode(1);
    QApplication::processEvents();
    const double cpu = CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
    const long long start = SteadyNanoseconds();
    counter.Lookup(member);
    QApplication::processEvents();
    std::printf("lookup %.2f %.2f\n", static_cast<double>(SteadyNanoseconds() - start) / 1e6,
                CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu);
  });
}

// A member with lines out for each lookup, other than the benchmark's own
// visits: one looked up in a newly started program, and the same
// statements on a new SQLite connection with the engine's cache size.
void MeasureLookupsInNewPrograms(const std::string& self, const std::string& app_path_file,
                                 const std::filesystem::path& work, const Sizes& sizes,
                                 int64_t cache_bytes) {
  const counter_driver::Visits visits = CounterVisits(sizes);
  for (int run = 3 * kVisits; run < 3 * kVisits + kNewProgramLookups; ++run) {
    const std::string member = visits.give_back(run).member;
    double ms = -1, cpu_ms = -1;
    for (const std::string& line :
         RunChild(self, "--lookup '" + app_path_file + "' " + member)) {
      std::sscanf(line.c_str(), "lookup %lf %lf", &ms, &cpu_ms);
    }
    if (ms >= 0) {
      window_bench::Runs()["lookup in a new program engine"].runs.push_back(ms / 1000);
      window_bench::Runs()["lookup in a new program cpu engine"].runs.push_back(cpu_ms / 1000);
    }
    PeerSide peer((work / shop_scale::kPeerFile).string());
    peer.SetCacheBytes(cache_bytes);
    counter_driver::PeerCounter counter(peer, shop_scale::Today());
    const double cpu = CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
    Timed("lookup in a new program sqlite", [&] { counter.Lookup(member); });
    window_bench::Runs()["lookup in a new program cpu sqlite"].runs.push_back(
        (CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) / 1000);
  }
}

// --- The closing table ------------------------------------------------------------

// What a row must meet at p95: at most ms, or else at most ratio times
// SQLite's p95 where SQLite's own p95 passes ratio_above_ms (0: no such
// allowance).
struct Goal {
  double ms = 0;
  double ratio = 0;
  double ratio_above_ms = 0;

  bool MetBy(double p95, double sqlite_p95) const {
    if (ms > 0 && p95 <= ms) return true;
    return ratio > 0 && sqlite_p95 > ratio_above_ms && p95 <= ratio * sqlite_p95;
  }
  bool Any() const { return ms > 0 || ratio > 0; }
};

struct TableRow {
  std::string key;
  std::string caption;
  Goal goal;
};

std::vector<TableRow> TableRows(const std::vector<register_cases::Register>& registers) {
  constexpr Goal kAction{20}, kWindow{300}, kReport{1000, 2, 500}, kBesideSqlite{0, 2, 0};
  std::vector<TableRow> rows;
  for (const window_bench::Row& row : counter_driver::kCounterRows) {
    rows.push_back({row.key, std::string("counter: ") + row.caption, kAction});
  }
  rows.push_back({kNewProgramLookupRows[0].key, kNewProgramLookupRows[0].caption, kAction});
  rows.push_back({kNewProgramLookupRows[1].key, kNewProgramLookupRows[1].caption, {}});
  for (const register_cases::Register& reg : registers) {
    std::vector<std::string> operations = {"open", "open statements"};
    for (const register_cases::Lookup& lookup : reg.lookups) operations.push_back(lookup.operation);
    operations.insert(operations.end(), {"add", "save"});
    for (const std::string& operation : operations) {
      const std::string key = std::string(reg.name) + " " + operation;
      rows.push_back({key, key, operation.starts_with("open") ? kWindow : kAction});
    }
  }
  rows.push_back({"next document number", "next rental slip number (multi-user)",
                  Goal{0, 3, 0}});
  rows.push_back({"sale window open", "sale window: open again", kWindow});
  rows.push_back({"sale window find", "sale window: find a document in its list", kAction});
  for (const window_bench::Row& row : sale_driver::kSaleRows) {
    rows.push_back({row.key, std::string("sale window: ") + row.caption, kAction});
  }
  for (const rental_report_cases::ReportCase& report : rental_report_cases::Cases(ReportDays())) {
    rows.push_back({report.name, std::string("report: ") + report.name, kReport});
  }
  rows.push_back({"item list, every item", "item list: every item, first screen", kAction});
  rows.push_back(
      {"item list, part of a name", "item list: part of a name, first screen", kBesideSqlite});
  rows.push_back({"stock sums by item", "report: stock sums by item", kReport});
  for (const char* report :
       {"purchase report, a month", "sale report, a month", "billing list, a month"}) {
    rows.push_back({report, std::string("report: ") + report, kReport});
  }
  // Its first page within a second; the pages after it come while the clerk looks.
  for (size_t k = 0; k < std::size(kPreviewRows); ++k) {
    rows.push_back({kPreviewRows[k].key, kPreviewRows[k].caption, k == 0 ? Goal{1000} : Goal{}});
  }
  rows.push_back({"start-up", "program start-up to the main window, logged out", {}});
  for (const window_bench::Row& window : kColdWindows) {
    rows.push_back({ColdKey(window.key), std::string("opened cold: ") + window.caption, kWindow});
  }
  return rows;
}

// The table of the rows that ran.
std::string Table(const Sizes& sizes, const std::vector<TableRow>& rows) {
  std::string text;
  const auto add = [&text](const char* format, auto... values) {
    char line[512];
    std::snprintf(line, sizeof(line), format, values...);
    text += line;
  };
  add("shop scale: %d items, %d members, %d rental lines, %d trade documents; times in ms\n",
      sizes.items(), sizes.members(), sizes.lines, sizes.documents());
  add("%-58s %9s %9s %9s | %9s %9s %9s | %7s\n", "operation", "p50", "p95", "max", "SQL p50",
      "SQL p95", "SQL max", "p95 x");
  for (const TableRow& row : rows) {
    const shop::Latencies& engine = window_bench::Runs()[row.key + " engine"];
    const shop::Latencies& peer = window_bench::Runs()[row.key + " sqlite"];
    if (engine.runs.empty()) continue;
    const double p95 = engine.Percentile(0.95) * 1000, q95 = peer.Percentile(0.95) * 1000;
    add("%-58s %9.2f %9.2f %9.2f | ", row.caption.c_str(), engine.Percentile(0.5) * 1000, p95,
        engine.Max() * 1000);
    if (peer.runs.empty()) {
      add("%9s %9s %9s | %7s", "-", "-", "-", "-");
    } else {
      add("%9.2f %9.2f %9.2f | %7.1f", peer.Percentile(0.5) * 1000, q95, peer.Max() * 1000,
          q95 > 0 ? p95 / q95 : 0.0);
    }
    const bool met = !row.goal.Any() || row.goal.MetBy(p95, peer.runs.empty() ? 0 : q95);
    add("%s\n", met ? "" : "  <<");
  }
  add("<<: over the goal (interactive actions 20 ms p95, windows opening 300 ms p95, "
      "reports 1 s p95 or, where SQLite's p95 passes 0.5 s, within twice it; the part-of-name "
      "search within twice SQLite's p95, the next document number within three times it; a "
      "preview's first page 1 s)\n");
  return text;
}

// The system's load averages over 1, 5 and 15 minutes, as it names them.
std::string LoadAverage() {
  std::ifstream loadavg("/proc/loadavg");
  std::string one, five, fifteen;
  loadavg >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen + "\n";
}

std::string FolderArgument(int argc, char** argv) {
  if (argc >= 2) return argv[1];
  const char* given = std::getenv("RZ_SHOP_FOLDER");
  return given != nullptr ? given : "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--start-up") {
    return StartUp(argv[2], std::atoll(argv[3]));
  }
  if (argc == 4 && std::string(argv[1]) == "--open") return OpenCold(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "--preview") return PreviewEveryItem(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--day") return ClerkDay(argv[2]);
  if (argc == 4 && std::string(argv[1]) == "--lookup") return LookupInNewProgram(argv[2], argv[3]);
  // Only a whole run's table is written to the folder.
  const bool whole_run = std::none_of(argv + 1, argv + argc, [](const char* arg) {
    return std::string(arg).rfind("--benchmark_filter", 0) == 0;
  });
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  app::SetUpApplication();
  benchmark::Initialize(&argc, argv);
  const std::filesystem::path folder = FolderArgument(argc, argv);
  int lines = 0;
  std::ifstream(folder / shop_scale::kSizeFile) >> lines;
  if (lines <= 0) {
    std::fprintf(stderr,
                 "usage: shop_scale_bench <data folder made by bench/make_shop_scale.sh>\n");
    return 2;
  }
  const Sizes sizes{lines};
  QTemporaryDir work_dir;
  if (!work_dir.isValid()) return 1;
  const std::filesystem::path work = work_dir.path().toStdString();
  const auto copy_start = std::chrono::steady_clock::now();
  std::filesystem::copy(folder, work, std::filesystem::copy_options::recursive);
  std::printf("copied the data folder in %.1f s\n", shop::SecondsSince(copy_start));
  const std::string app_path_file = (work / "app_path.txt").string();
  std::ofstream(app_path_file) << work.string() << '/';

  const std::vector<register_cases::Register> registers = Registers(sizes);
  double bench_peak_mib = 0;
  double cache_mib = 0;
  {
    app::data_path = work.string() + "/";
    app::db_file = (work / "dat_rent.abs").string();
    app::max_conn = 5;
    app::multi_user = true;
    app::user_level = 1;
    app::trade_mode = 1;
    PeerSide peer((work / shop_scale::kPeerFile).string());
    plat::ui::MainFrame frame;
    window_bench::ShowFrame(frame);

    counter_driver::Counter counter(frame, shop_scale::Today());
    counter_driver::PeerCounter peer_counter(peer, shop_scale::Today());
    counter_driver::RegisterVisits(kVisits, CounterVisits(sizes), counter, peer_counter);

    // The registers' opening statements on a connection of their own, as
    // the windows' own are: multi-user, on the copy.
    rz::TRZDatabase statements_database;
    statements_database.SetDatabaseName("ScaleStatements");
    statements_database.SetDatabaseFileName(app::db_file);
    statements_database.SetMultiUser(true);
    statements_database.Open();
    // Both sides with the same page cache: the engine's default for the file.
    const rz::TRZPageManager& pages =
        *statements_database.SessionObject()->DatabaseData()->PageManager();
    cache_mib = static_cast<double>(int64_t{pages.CacheCapacity()} * pages.PageSize()) / (1 << 20);
    peer.SetCacheBytes(int64_t{pages.CacheCapacity()} * pages.PageSize());
    register_cases::EngineStatements statements("ScaleStatements");
    for (const register_cases::Register& reg : registers) {
      register_cases::Measure(reg, frame, peer, &statements);
      register_cases::MeasureAdds(reg, frame, peer, kAdds,
                                  [&reg, sizes](int run) { return NewCode(reg, sizes, run); });
    }

    sale_driver::SaleWindow sale(frame);
    sale_driver::PeerSale peer_sale(peer);
    RegisterSaleWindow(sizes, sale, peer_sale);

    RegisterNextNumber(statements_database, peer);
    RegisterReports(frame, peer);
    benchmark::RunSpecifiedBenchmarks();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    bench_peak_mib = static_cast<double>(usage.ru_maxrss) / 1024;
  }
  const double start_up_peak_mib = MeasureStartUps(argv[0], app_path_file);
  MeasureColdOpenings(argv[0], app_path_file);
  const std::string preview_memory = MeasurePreviews(argv[0], app_path_file);
  MeasureLookupsInNewPrograms(argv[0], app_path_file, work, sizes,
                              static_cast<int64_t>(cache_mib * (1 << 20)));
  const std::string day_memory = MeasureClerkDay(argv[0], app_path_file);
  std::string table = Table(sizes, TableRows(registers));
  char memory[400];
  std::snprintf(
      memory, sizeof(memory),
      "peak resident set: the program started on the folder %.0f MiB; this benchmark "
      "process after every action %.0f MiB, of which SQLite's heap at its peak %.0f MiB\n",
      start_up_peak_mib, bench_peak_mib,
      static_cast<double>(sqlite3_memory_highwater(0)) / (1024 * 1024));
  table += memory;
  table += preview_memory;
  table += day_memory;
  char cache[160];
  std::snprintf(cache, sizeof(cache),
                "page cache of either side: %.0f MiB (the engine's default for the file); load "
                "average %s",
                cache_mib, LoadAverage().c_str());
  table += cache;
  if (DropsPageCache())
    table += "each window opened cold after the system's page cache was dropped\n";
  std::printf("\n%s", table.c_str());
  if (whole_run) std::ofstream(folder / "shop_scale_table.txt") << table;
  return 0;
}
