// The shop's counter and report statements on this engine beside SQLite, on
// the same rows in the same run: the rental lines, items and members of the
// application's schema (with its keys and indexes on both sides) at each
// size of RZ_BENCH_ROWS (rental lines, default 10000,100000; items are a
// tenth, members a twentieth). Each size runs in three modes: MEMORY against
// SQLite in memory, then one file single-user and multi-user against one
// SQLite file that fsyncs every commit, as the engine flushes every
// auto-committed change. Before a mode's timings every reading statement is
// run once on both sides and must give the same rows. At the end one table
// gives each operation's time on both sides, the ratio and the peak RSS. On
// a file, the rental counter's actions are also timed run by run, for a
// second table of their p50, p95 and slowest run on both sides.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/shop_bench_counter.h"
#include "bench/shop_bench_data.h"
#include "bench/shop_bench_sides.h"

namespace {

using shop::Day;
using shop::Params;
using shop::Sizes;

enum class Kind {
  kRead,     // timed to the last row; checked against SQLite first
  kCheck,    // only checked, not timed
  kWrite,    // auto-committed, so flushed on a file
  kConnect,  // a new connection to the file and one read
};

struct Operation {
  const char* name;
  const char* engine_sql;
  const char* peer_sql;  // null: the same text
  Kind kind;
  // Fixed runs keep both sides' tables alike; 0 lets the library choose.
  int iterations;
  std::function<Params(int run, const Sizes& sizes)> params;
};

int Spread(int run, int count) { return static_cast<int>(int64_t{run} * 7919 % count); }

// A bulk change's own slice of lines (by AUTO): 1 in 200 of the lines.
Params Slice(int run, const Sizes& sizes, bool from_end) {
  const int64_t width = sizes.lines / 200 > 0 ? sizes.lines / 200 : 1;
  const int64_t first = from_end ? sizes.lines - (run + 1) * width + 1 : run * width + 1;
  return {{"first", first}, {"last", first + width - 1}};
}

Params Month(int run) {
  static const int kFirstDays[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
  const int month = run % 12;
  return {{"first", Day{kFirstDays[month]}}, {"last", Day{kFirstDays[month + 1] - 1}}};
}

Params NewLine(int run, const Sizes& sizes, int line) {
  return {{"bill", shop::Bill(12, 900000 + run)},
          {"code", shop::ItemCode(Spread(run * 10 + line, sizes.items()))},
          {"member", shop::MemberCode(Spread(run, sizes.members()))},
          {"day", Day{364}}};
}

const char kInsertLine[] =
    "INSERT INTO v_rent (V_BILL, V_CODE, M_CODE, D_BORROW, QTY, PRICE, TOTAL, STK_POST, F_END) "
    "VALUES (:bill, :code, :member, :day, 1, 20, 20, 1, 'N')";

// Ten lines of one rental document in one transaction, flushed on commit.
std::string Document(const char* start, const char* commit) {
  std::string text = std::string(start) + ";\n";
  for (int line = 0; line < 10; ++line) {
    text += std::regex_replace(kInsertLine, std::regex(":code"), ":code" + std::to_string(line)) +
            ";\n";
  }
  return text + commit;
}

const std::string kEngineDocument = Document("START TRANSACTION", "COMMIT FLUSH");
const std::string kPeerDocument = Document("BEGIN", "COMMIT");

const char kLookup[] = "SELECT PRO_NAME, PRO_RPRICE, PRO_TOTAL FROM product WHERE PRO_NO = :code";

Params LookupCode(int run, const Sizes& sizes) {
  return {{"code", shop::ItemCode(Spread(run, sizes.items()))}};
}

// In the order they run: reads first, then writes; the bulk DELETE last.
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"loaded rows", "SELECT COUNT(*), MIN(AUTO), MAX(AUTO), SUM(TOTAL) FROM v_rent", nullptr,
       Kind::kCheck, 0, [](int, const Sizes&) { return Params{}; }},
      {"lookup by code", kLookup, nullptr, Kind::kRead, 0, LookupCode},
      {"next document number", "SELECT MAX(V_BILL) FROM v_rent WHERE V_BILL LIKE :prefix", nullptr,
       Kind::kRead, 0,
       [](int run, const Sizes&) {
         std::string prefix = shop::Bill(1 + run % 12, 0).substr(0, 5);
         prefix += '%';
         return Params{{"prefix", prefix}};
       }},
      {"date range report",
       "SELECT COUNT(*), SUM(TOTAL) FROM v_rent WHERE D_BORROW BETWEEN :first AND :last", nullptr,
       Kind::kRead, 0, [](int run, const Sizes&) { return Month(run); }},
      {"stock on hand",
       "SELECT p.PRO_GROUP, SUM(r.QTY) FROM v_rent r JOIN product p ON p.PRO_NO = r.V_CODE "
       "JOIN customer_rent c ON c.CUST_NO = r.M_CODE WHERE r.STK_POST = 1 GROUP BY p.PRO_GROUP",
       nullptr, Kind::kRead, 0, [](int, const Sizes&) { return Params{}; }},
      {"lines of a day, 3 tables",
       "SELECT DISTINCT r.V_BILL, p.PRO_NAME, c.CUST_NAME FROM v_rent r "
       "JOIN product p ON p.PRO_NO = r.V_CODE JOIN customer_rent c ON c.CUST_NO = r.M_CODE "
       "WHERE r.D_BORROW BETWEEN :first AND :last ORDER BY r.V_BILL, p.PRO_NAME",
       nullptr, Kind::kRead, 0,
       [](int run, const Sizes&) {
         return Params{{"first", Day{run % 365}}, {"last", Day{run % 365}}};
       }},
      {"item name search", "SELECT PRO_NO, PRO_NAME FROM product WHERE PRO_NAME LIKE :pattern",
       nullptr, Kind::kRead, 0,
       [](int run, const Sizes&) {
         // Appended: the compiler warns falsely about "%" + text.
         std::string pattern(1, '%');
         pattern += std::to_string(100 + run % 900) + "%";
         return Params{{"pattern", pattern}};
       }},
      {"insert line", kInsertLine, nullptr, Kind::kWrite, 200,
       [](int run, const Sizes& sizes) { return NewLine(run, sizes, 0); }},
      {"update item", "UPDATE product SET PRO_TOTAL = PRO_TOTAL - 1 WHERE PRO_NO = :code", nullptr,
       Kind::kWrite, 200, LookupCode},
      {"document of 10 lines", kEngineDocument.c_str(), kPeerDocument.c_str(), Kind::kWrite, 50,
       [](int run, const Sizes& sizes) {
         Params params = NewLine(run, sizes, 0);
         params.erase(params.begin() + 1);  // the lines' own codes follow
         for (int line = 0; line < 10; ++line) {
           params.emplace_back("code" + std::to_string(line), NewLine(run, sizes, line)[1].second);
         }
         return params;
       }},
      {"bulk update",
       "UPDATE v_rent SET F_END = 'Y', D_RETURN = D_LIMIT WHERE AUTO BETWEEN :first "
       "AND :last",
       nullptr, Kind::kWrite, 5,
       [](int run, const Sizes& sizes) { return Slice(run, sizes, false); }},
      {"connect", kLookup, nullptr, Kind::kConnect, 0, LookupCode},
      {"bulk delete", "DELETE FROM v_rent WHERE AUTO BETWEEN :first AND :last", nullptr,
       Kind::kWrite, 5, [](int run, const Sizes& sizes) { return Slice(run, sizes, true); }},
  };
  return operations;
}

// Sets the peak resident set to the present one, after handing freed heap
// back so that the present one is what is live; some kernels refuse.
bool ResetPeak() {
  ::malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

// A "Vm..." line of the process's status, in kB.
long StatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return 0;
}

struct Timing {
  double seconds = 0;
  // The peak resident set during the timing and how far it rose above the
  // resident set at its start.
  long peak_kb = 0;
  long growth_kb = 0;
};

// One operation of one size and mode on both sides.
struct Row {
  std::string operation;
  int lines;
  std::string mode;
  Timing engine, peer;
};

// One counter action of one size and mode on both sides.
struct CounterRow {
  std::string action;
  int lines;
  std::string mode;
  shop::Latencies engine, peer;
};

struct Results {
  // In the order they ran; a deque keeps the rows in place for the timings.
  std::deque<Row> rows;
  std::vector<CounterRow> counter_rows;
  bool peak_reset = true;
  std::vector<std::string> loads;
};

// Times one operation on one side: each run with its own parameters, on
// from where the side's last timing of it stopped.
void TimeOperation(benchmark::State& state, shop::Side& side, const Operation& op,
                   const Sizes& sizes, bool engine, Timing& timing, Results& results) {
  int& run = side.NextRun()[op.name];
  const std::string sql = engine || op.peer_sql == nullptr ? op.engine_sql : op.peer_sql;
  if (!ResetPeak()) results.peak_reset = false;
  const long start_kb = StatusKb("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  if (op.kind == Kind::kConnect) side.Disconnect();
  for (auto _ : state) {
    const Params params = op.params(run++, sizes);
    if (op.kind == Kind::kConnect) side.Connect();
    if (op.kind == Kind::kWrite) {
      side.Execute(sql, params);
    } else {
      side.Read(sql, params, false);
    }
    if (op.kind == Kind::kConnect) side.Disconnect();
  }
  timing.seconds = shop::SecondsSince(start) / static_cast<double>(state.iterations());
  if (op.kind == Kind::kConnect) side.Connect();
  timing.peak_kb = StatusKb("VmHWM");
  timing.growth_kb = timing.peak_kb - start_kb;
}

// Whether both sides have made the same changes, so that their tables
// must agree (a filter on the command line may have timed a write on one
// side only).
bool SameWrites(shop::Side& engine, shop::Side& peer) {
  for (const Operation& op : Operations()) {
    if (op.kind == Kind::kWrite && engine.NextRun()[op.name] != peer.NextRun()[op.name]) {
      return false;
    }
  }
  return true;
}

// Every reading statement must give the same rows on both sides, in order
// where it orders them; raises with the first rows of both when not.
void CheckSameRows(shop::Side& engine, shop::Side& peer, const Sizes& sizes,
                   const std::string& mode) {
  if (!SameWrites(engine, peer)) {
    std::fprintf(stderr, "%s not checked: the sides made different changes\n", mode.c_str());
    return;
  }
  for (const Operation& op : Operations()) {
    if (op.kind != Kind::kRead && op.kind != Kind::kCheck) continue;
    const Params params = op.params(0, sizes);
    shop::Rows mine = engine.Read(op.engine_sql, params, true);
    shop::Rows theirs = peer.Read(op.peer_sql ? op.peer_sql : op.engine_sql, params, true);
    if (std::string(op.engine_sql).find("ORDER BY") == std::string::npos) {
      std::sort(mine.begin(), mine.end());
      std::sort(theirs.begin(), theirs.end());
    }
    if (mine == theirs && !mine.empty()) continue;
    std::string text = std::string(op.name) + ", " + std::to_string(sizes.lines) + " lines, " +
                       mode + ": the sides differ (" + std::to_string(mine.size()) +
                       " rows against " + std::to_string(theirs.size()) + ")";
    for (size_t i = 0; i < std::max(mine.size(), theirs.size()) && i < 5; ++i) {
      text += "\n  " + (i < mine.size() ? mine[i] : "-") + "  /  " +
              (i < theirs.size() ? theirs[i] : "-");
    }
    throw std::runtime_error(text);
  }
}

// Checks, then times every operation of the mode on both sides.
void RunMode(shop::Side& engine, shop::Side& peer, const Sizes& sizes, const std::string& mode,
             Results& results) {
  static benchmark::ConsoleReporter reporter(::isatty(STDOUT_FILENO)
                                                 ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
  CheckSameRows(engine, peer, sizes, mode);
  if (mode != "memory") {
    for (const shop::CounterAction& action : shop::CounterActions()) {
      results.counter_rows.push_back(CounterRow{action.name, sizes.lines, mode,
                                                shop::TimeCounterAction(engine, action, sizes),
                                                shop::TimeCounterAction(peer, action, sizes)});
      std::fprintf(stderr, "counter %s, %d lines, %s: timed\n", action.name, sizes.lines,
                   mode.c_str());
    }
  }
  for (const Operation& op : Operations()) {
    if (op.kind == Kind::kCheck || (op.kind == Kind::kConnect && mode == "memory")) continue;
    Row& row = results.rows.emplace_back(Row{op.name, sizes.lines, mode, {}, {}});
    for (const bool on_engine : {true, false}) {
      shop::Side& side = on_engine ? engine : peer;
      Timing& timing = on_engine ? row.engine : row.peer;
      const std::string name = std::string(on_engine ? "engine/" : "sqlite/") + mode + "/" +
                               std::to_string(sizes.lines) + "/" + op.name;
      auto* bench = benchmark::RegisterBenchmark(
          name.c_str(), [&side, &op, &sizes, on_engine, &timing, &results](benchmark::State& s) {
            TimeOperation(s, side, op, sizes, on_engine, timing, results);
          });
      bench->Unit(benchmark::kMicrosecond);
      if (op.iterations > 0) bench->Iterations(op.iterations);
    }
  }
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::ClearRegisteredBenchmarks();
}

std::string Load(const char* what, const shop::Side& engine, const shop::Side& peer, int lines) {
  char text[160];
  std::snprintf(text, sizeof(text), "%8d lines %-7s loaded: engine %8.2f s, SQLite %8.2f s", lines,
                what, engine.LoadSeconds(), peer.LoadSeconds());
  std::fprintf(stderr, "%s\n", text);
  return text;
}

void RunSize(const std::string& script, const Sizes& sizes, const std::string& folder,
             Results& results) {
  {
    shop::EngineSide engine(script, "", sizes);
    shop::PeerSide peer(script, ":memory:", sizes);
    results.loads.push_back(Load("memory", engine, peer, sizes.lines));
    RunMode(engine, peer, sizes, "memory", results);
  }
  const std::string stem = folder + "/shop" + std::to_string(sizes.lines);
  shop::EngineSide engine(script, stem + ".abs", sizes);
  shop::PeerSide peer(script, stem + ".sqlite", sizes);
  results.loads.push_back(Load("file", engine, peer, sizes.lines));
  RunMode(engine, peer, sizes, "single-user", results);
  engine.SetMultiUser(true);
  RunMode(engine, peer, sizes, "multi-user", results);
}

std::string Duration(double seconds) {
  char text[32];
  if (seconds >= 1) {
    std::snprintf(text, sizeof(text), "%.2f s", seconds);
  } else if (seconds >= 1e-3) {
    std::snprintf(text, sizeof(text), "%.2f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof(text), "%.1f us", seconds * 1e6);
  }
  return text;
}

// The counter's actions: p50, p95 and the slowest run of each side, and the
// ratio of the p95s.
void PrintCounterTable(const Results& results) {
  if (results.counter_rows.empty()) return;
  std::printf("\n%-22s %8s %-12s %10s %10s %10s %10s %10s %10s %7s %5s\n", "counter action",
              "lines", "mode", "engine p50", "p95", "max", "SQLite p50", "p95", "max",
              "p95 x", "runs");
  for (const CounterRow& row : results.counter_rows) {
    const double engine_p95 = row.engine.Percentile(0.95);
    const double peer_p95 = row.peer.Percentile(0.95);
    std::printf("%-22s %8d %-12s %10s %10s %10s %10s %10s %10s %7.2f %5zu\n", row.action.c_str(),
                row.lines, row.mode.c_str(), Duration(row.engine.Percentile(0.5)).c_str(),
                Duration(engine_p95).c_str(), Duration(row.engine.Max()).c_str(),
                Duration(row.peer.Percentile(0.5)).c_str(), Duration(peer_p95).c_str(),
                Duration(row.peer.Max()).c_str(), peer_p95 > 0 ? engine_p95 / peer_p95 : 0.0,
                row.engine.runs.size());
  }
}

void PrintTable(const Results& results) {
  std::printf("\n%-26s %8s %-12s %11s %11s %7s %16s %16s\n", "operation", "lines", "mode", "engine",
              "SQLite", "ratio", "engine peak MB", "SQLite peak MB");
  std::printf("(peak resident set of the process during the timing, and its rise in it%s)\n",
              results.peak_reset ? ""
                                 : "; the kernel refused to reset the peak, so it is the "
                                   "process's peak so far");
  for (const Row& row : results.rows) {
    // A filter on the command line may have left out either side.
    if (row.engine.seconds <= 0 || row.peer.seconds <= 0) continue;
    std::printf("%-26s %8d %-12s %11s %11s %7.2f %8.1f %+7.1f %8.1f %+7.1f\n",
                row.operation.c_str(), row.lines, row.mode.c_str(),
                Duration(row.engine.seconds).c_str(), Duration(row.peer.seconds).c_str(),
                row.engine.seconds / row.peer.seconds, row.engine.peak_kb / 1024.0,
                row.engine.growth_kb / 1024.0, row.peer.peak_kb / 1024.0,
                row.peer.growth_kb / 1024.0);
  }
  std::printf("\n");
  for (const std::string& load : results.loads) std::printf("%s\n", load.c_str());
  PrintCounterTable(results);
}

std::vector<int> LineCounts() {
  const char* env = std::getenv("RZ_BENCH_ROWS");
  std::stringstream list(env != nullptr ? env : "10000,100000");
  std::vector<int> counts;
  for (std::string item; std::getline(list, item, ',');) counts.push_back(std::stoi(item));
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string folder = (std::filesystem::temp_directory_path() / "rz_shop_bench_XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  Results results;
  int status = 0;
  try {
    for (const int lines : LineCounts())
      RunSize(RZ_APP_SCHEMA_SCRIPT, Sizes{lines}, folder, results);
    PrintTable(results);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "shop_bench: %s\n", error.what());
    status = 1;
  }
  std::filesystem::remove_all(folder);
  benchmark::Shutdown();
  return status;
}
