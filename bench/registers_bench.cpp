// The item register on 100 000 items beside SQLite on the same rows, in the
// same run: opening the window (until its first item, stock figures and
// type list are shown) and finding an item through its search panel by code
// and by name (until the register shows it). The peer runs the statements
// the window runs for the same step on SQLite with the same tables and
// indexes: the first row, the type list and name and the item's stock sums
// for an opening; the search, the item's row, its type name and stock sums
// for a lookup. Each lookup is timed on its own; the closing table gives
// p50 and p95 of both sides and their ratios (goal: p95 under 20 ms).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/rental/ref_part_rent.h"
#include "app/shell/app_values.h"
#include "app/shell/shop_database.h"
#include "bench/shop_bench_data.h"
#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "platform/data/variant_convert.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/radio_group.h"

namespace {

constexpr int kItems = 100000;
constexpr int kOpenings = 20;
constexpr int kLookups = 200;
constexpr const char* kTables[] = {"product", "type", "order1", "invoice1", "v_rent"};

// The item of a lookup, spread over the table.
int ItemOfRun(int run) { return static_cast<int>(int64_t{run} * 7919 % kItems); }
std::string TypeCode(int n) { return shop::Padded("", 2, n % 4); }

// Every run's milliseconds by operation and side.
std::map<std::string, std::vector<double>> g_runs;

// Times `measured` once per iteration into the named runs.
void Time(benchmark::State& state, const std::string& name,
          const std::function<void(int)>& measured) {
  int run = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    measured(run++);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    g_runs[name].push_back(seconds * 1000);
  }
}

// The shop database with the items, made from the application's script and
// filled in one transaction; the window opens it as db_file.
void MakeEngineShop(const std::string& folder) {
  app::data_path = folder + "/";
  app::db_file = folder + "/dat_rent.abs";
  app::max_conn = 5;
  app::multi_user = true;
  app::CreateShopDatabase(app::db_file, app::ReadSchemaScript(RZ_APP_SCHEMA_SCRIPT));
  rz::TRZDatabase database;
  database.SetDatabaseName("RegistersBench");
  database.SetDatabaseFileName(app::db_file);
  database.Open();
  database.StartTransaction();
  const auto fill = [&](const char* name, const std::vector<const char*>& columns, int rows,
                        const std::function<std::vector<plat::Variant>(int)>& row) {
    rz::TRZTable table;
    table.SetDatabaseName("RegistersBench");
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
      const std::vector<plat::Variant> given = row(n);
      for (size_t i = 0; i < given.size(); ++i) values[positions[i]] = given[i];
      table.AppendRecord(values);
    }
    table.Close();
  };
  fill("type", {"TYPE_NO", "TYPE_NAME"}, 4, [](int n) {
    return std::vector<plat::Variant>{plat::VarFromString(TypeCode(n)),
                                      plat::VarFromString(shop::kGenres[n])};
  });
  fill("product", {"PRO_NO", "PRO_NAME", "PRO_TYPE", "PRO_RPRICE", "PRO_TOTAL"}, kItems, [](int n) {
    return std::vector<plat::Variant>{
        plat::VarFromString(shop::ItemCode(n)), plat::VarFromString(shop::ItemName(n)),
        plat::VarFromString(TypeCode(n)), plat::VarFromFloat(20 + n % 5 * 10),
        plat::VarFromFloat(1 + n % 4)};
  });
  database.Commit(true);
  database.Close();
}

// The same tables and rows in an SQLite file.
class Peer {
 public:
  explicit Peer(const std::string& folder) {
    if (sqlite3_open((folder + "/peer.sqlite").c_str(), &handle_) != SQLITE_OK) Fail("open");
    Run("PRAGMA case_sensitive_like=ON");
    std::vector<const char*> tables(std::begin(kTables), std::end(kTables));
    for (const std::string& create : shop::EngineCreates(RZ_APP_SCHEMA_SCRIPT, tables)) {
      for (const std::string& statement : shop::PeerCreates(create)) Run(statement);
    }
    Run("BEGIN");
    for (int n = 0; n < 4; ++n) {
      Run("INSERT INTO type (TYPE_NO, TYPE_NAME) VALUES (?, ?)", {TypeCode(n), shop::kGenres[n]});
    }
    sqlite3_stmt* insert = Prepare(
        "INSERT INTO product (PRO_NO, PRO_NAME, PRO_TYPE, PRO_RPRICE, PRO_TOTAL) "
        "VALUES (?, ?, ?, ?, ?)");
    for (int n = 0; n < kItems; ++n) {
      sqlite3_bind_text(insert, 1, shop::ItemCode(n).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, shop::ItemName(n).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, TypeCode(n).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 4, 20 + n % 5 * 10);
      sqlite3_bind_double(insert, 5, 1 + n % 4);
      if (sqlite3_step(insert) != SQLITE_DONE) Fail("insert");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Run("COMMIT");
  }
  ~Peer() { sqlite3_close(handle_); }

  // Runs a statement with text parameters, reading every row (or only the
  // first) as text; the first column of the first row comes back.
  std::string Run(const std::string& sql, const std::vector<std::string>& params = {},
                  bool every_row = true) {
    sqlite3_stmt* statement = Prepare(sql);
    for (size_t i = 0; i < params.size(); ++i) {
      sqlite3_bind_text(statement, static_cast<int>(i + 1), params[i].c_str(), -1,
                        SQLITE_TRANSIENT);
    }
    std::string first;
    int step;
    bool any = false;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        if (!any && i == 0 && text != nullptr) first = text;
        benchmark::DoNotOptimize(text);
      }
      any = true;
      if (!every_row) break;
    }
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE && step != SQLITE_ROW) Fail(sql);
    return first;
  }

  // What the window reads to show an item: its row, type name and stock.
  void ShowItem(const std::string& code) {
    Run("select * from product where pro_no = ?", {code});
    Run("select type_no, type_name from type where type_no = ?",
        {Run("select pro_type from product where pro_no = ?", {code})});
    Run("select Pro_Total from product where pro_No = ?", {code});
    Run("select Pro_No, Pro_Qty, Stk_Post from order1 where pro_No = ? and stk_post = 2", {code});
    Run("select Pro_No, Pro_Qty, Stk_Post from invoice1 where pro_No = ? and stk_post = 1", {code});
    Run("select V_Code, Qty, Stk_Post, Stk_Ret from v_rent where V_Code = ? and stk_post = 1",
        {code});
  }

 private:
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

void Settle() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

app::TRef_Part_Rent* OpenRegister(plat::ui::MainFrame& frame) {
  app::part_mode = "0";
  auto* window = new app::TRef_Part_Rent;
  frame.ShowChild(window);
  QApplication::processEvents();
  return window;
}

void Register(plat::ui::MainFrame& frame, Peer& peer) {
  benchmark::RegisterBenchmark("engine/open the item register",
                               [&](benchmark::State& state) {
                                 Time(state, "open engine", [&](int) {
                                   OpenRegister(frame)->close();
                                   Settle();
                                 });
                               })
      ->Iterations(kOpenings)
      ->UseManualTime();
  benchmark::RegisterBenchmark("sqlite/open the item register",
                               [&](benchmark::State& state) {
                                 Time(state, "open sqlite", [&](int) {
                                   // The window's grid-less browse shows its first row only.
                                   const std::string first =
                                       peer.Run("select * from product", {}, false);
                                   peer.Run("select type_name from type order by type_name");
                                   peer.ShowItem(first);
                                 });
                               })
      ->Iterations(kOpenings)
      ->UseManualTime();

  const auto lookup = [&](app::ItemSearchBy by, const char* name) {
    return [&frame, by, name](benchmark::State& state) {
      app::TRef_Part_Rent* window = OpenRegister(frame);
      window->Search().Open();
      window->findChild<plat::ui::RadioGroup*>("RadioSearchBy")->SetItemIndex(static_cast<int>(by));
      auto* text = window->findChild<QLineEdit*>("EditSearch");
      auto* shown = window->findChild<QLineEdit*>("EditProNo");
      Time(state, std::string(name) + " engine", [&](int run) {
        const int item = ItemOfRun(run);
        text->setText(QString::fromStdString(
            by == app::ItemSearchBy::kCode ? shop::ItemCode(item) : shop::ItemName(item)));
        window->Search().Find();
        if (shown->text().toStdString() != shop::ItemCode(item)) {
          state.SkipWithError("the register does not show the item looked up");
        }
      });
      window->close();
      Settle();
    };
  };
  const auto peer_lookup = [&](const char* column, const char* name) {
    return [&peer, column, name](benchmark::State& state) {
      Time(state, std::string(name) + " sqlite", [&](int run) {
        const int item = ItemOfRun(run);
        const std::string typed =
            std::string(column) == "pro_no" ? shop::ItemCode(item) : shop::ItemName(item);
        const std::string code =
            peer.Run(std::string("select pro_no from product where ") + column + " = ?", {typed});
        peer.ShowItem(code);
      });
    };
  };
  benchmark::RegisterBenchmark("engine/find by code",
                               lookup(app::ItemSearchBy::kCode, "find by code"))
      ->Iterations(kLookups)
      ->UseManualTime();
  benchmark::RegisterBenchmark("sqlite/find by code", peer_lookup("pro_no", "find by code"))
      ->Iterations(kLookups)
      ->UseManualTime();
  benchmark::RegisterBenchmark("engine/find by name",
                               lookup(app::ItemSearchBy::kName, "find by name"))
      ->Iterations(kLookups)
      ->UseManualTime();
  benchmark::RegisterBenchmark("sqlite/find by name", peer_lookup("pro_name", "find by name"))
      ->Iterations(kLookups)
      ->UseManualTime();
}

double Percentile(std::vector<double> runs, double fraction) {
  if (runs.empty()) return 0;
  std::sort(runs.begin(), runs.end());
  const size_t at = static_cast<size_t>(fraction * static_cast<double>(runs.size() - 1) + 0.5);
  return runs[at];
}

void PrintRatios() {
  std::printf("\n%-34s %10s %10s %10s %10s %8s %8s\n", "operation (100 000 items)", "p50 ms",
              "p95 ms", "SQLite p50", "SQLite p95", "p50 x", "p95 x");
  for (const char* name : {"open", "find by code", "find by name"}) {
    const std::vector<double>& engine = g_runs[std::string(name) + " engine"];
    const std::vector<double>& peer = g_runs[std::string(name) + " sqlite"];
    const double p50 = Percentile(engine, 0.5), p95 = Percentile(engine, 0.95);
    const double q50 = Percentile(peer, 0.5), q95 = Percentile(peer, 0.95);
    std::printf("%-34s %10.3f %10.3f %10.3f %10.3f %8.1f %8.1f\n",
                std::string(name) == "open" ? "open the item register" : name, p50, p95, q50, q95,
                q50 > 0 ? p50 / q50 : 0.0, q95 > 0 ? p95 / q95 : 0.0);
  }
  std::printf("goal: p95 under 20 ms\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  {
    MakeEngineShop(folder.path().toStdString());
    Peer peer(folder.path().toStdString());
    plat::ui::MainFrame frame;
    frame.resize(1000, 700);
    frame.show();
    Register(frame, peer);
    benchmark::RunSpecifiedBenchmarks();
  }
  PrintRatios();
  return 0;
}
