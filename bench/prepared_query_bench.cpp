// Prepared statements reopened with new parameter values, on a file in
// multi-user mode beside SQLite's prepared statements reset and bound
// again, in the same run on the same rows (the shop bench's rental lines,
// items and members at RZ_BENCH_ROWS lines, default 100000; the trade lines
// tables empty) and the same page cache (64 MiB): the stock of an item and
// the counter's open lines of a member. Each side
// runs every statement RZ_BENCH_RUNS times (default 400) with the codes in a spread; the closing
// table gives p50 and p95 of each side and the p95 ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/shop_bench_sides.h"

namespace {

int Runs() {
  const char* runs = std::getenv("RZ_BENCH_RUNS");
  return runs != nullptr ? std::atoi(runs) : 400;
}

// The item list's stock of an item (the three statements of the stock
// rule, each read in place, as the list reads them row by row; beside them
// the one UNION ALL of the three sums that the counter and the sale window
// run) and the counter's open lines of a member, with the bench data's
// state of a line still out.
struct Statement {
  const char* name;
  std::vector<const char*> sql;
  bool live;
  std::function<std::string(int run, const shop::Sizes& sizes)> code;
};

std::string SpreadItem(int run, const shop::Sizes& sizes) {
  return shop::ItemCode(static_cast<int>(int64_t{run} * 7919 % sizes.items()));
}

std::string SpreadMember(int run, const shop::Sizes& sizes) {
  return shop::MemberCode(static_cast<int>(int64_t{run} * 7919 % sizes.members()));
}

constexpr char kOpenLines[] = "select * from v_rent Where (f_end = 'N') and (m_code = :code) ";

const std::vector<Statement>& Statements() {
  static const std::vector<Statement> statements = {
      {"stock of an item, 3 reads",
       {" select Pro_No , Pro_Qty, Stk_Post from order1 where pro_No = :code and stk_post = 2.00 ",
        " select Pro_No , Pro_Qty, Stk_Post from invoice1 where pro_No = :code and stk_post = "
        "1.00 ",
        " select V_Code , Qty , Stk_Post , Stk_Ret from v_rent where V_Code = :code and stk_post "
        "= 1.00 "},
       true, SpreadItem},
      {"stock of an item, 3 sums",
       {" select 1 as part, sum(Pro_Qty) as s_qty from order1 where pro_No = :code and stk_post = "
        "2.00 union all select 2, sum(Pro_Qty) from invoice1 where pro_No = :code and stk_post = "
        "1.00 union all select 3, sum(Qty) from v_rent where V_Code = :code and stk_post = 1.00 "},
       false, SpreadItem},
      {"open lines of a member", {kOpenLines}, false, SpreadMember},
      {"open lines of a member, live", {kOpenLines}, true, SpreadMember},
  };
  return statements;
}

// One prepared query per text, reopened for every code.
class EngineStatements {
 public:
  explicit EngineStatements(const std::string& database) {
    for (const Statement& statement : Statements()) {
      for (const char* sql : statement.sql) {
        auto query = std::make_unique<rz::TRZQuery>();
        query->SetDatabaseName(database);
        query->SetRequestLive(statement.live);
        query->SetSQL(sql);
        query->Prepare();
        queries_[Key(statement, sql)] = std::move(query);
      }
    }
  }

  void Run(const Statement& statement, const std::string& code) {
    for (const char* sql : statement.sql) {
      rz::TRZQuery& query = *queries_[Key(statement, sql)];
      query.ParamByName("code").SetAsString(code);
      query.Open();
      for (query.First(); !query.Eof(); query.Next()) {
        for (int32_t i = 0; i < query.Fields().Count(); ++i) {
          benchmark::DoNotOptimize(query.Fields()[i]->AsString());
        }
      }
      query.Close();
    }
  }

 private:
  static std::string Key(const Statement& statement, const char* sql) {
    return std::string(statement.name) + "|" + sql;
  }

  std::map<std::string, std::unique_ptr<rz::TRZQuery>> queries_;
};

// SQLite's prepared statements on the peer's file, reset and bound again.
class PeerStatements {
 public:
  explicit PeerStatements(const std::string& file) {
    if (sqlite3_open(file.c_str(), &handle_) != SQLITE_OK) throw std::runtime_error("open");
    sqlite3_exec(handle_, "PRAGMA case_sensitive_like=ON; PRAGMA cache_size=-65536", nullptr,
                 nullptr, nullptr);
    for (const Statement& statement : Statements()) {
      for (const char* sql : statement.sql) {
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(handle_, sql, -1, &prepared, nullptr) != SQLITE_OK) {
          throw std::runtime_error(sqlite3_errmsg(handle_));
        }
        statements_[sql] = prepared;
      }
    }
  }
  ~PeerStatements() {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(handle_);
  }

  void Run(const Statement& statement, const std::string& code) {
    for (const char* sql : statement.sql) {
      sqlite3_stmt* prepared = statements_[sql];
      sqlite3_reset(prepared);
      sqlite3_bind_text(prepared, 1, code.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(prepared) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(prepared); ++i) {
          benchmark::DoNotOptimize(sqlite3_column_text(prepared, i));
        }
      }
    }
  }

 private:
  sqlite3* handle_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;
};

std::map<std::string, std::vector<double>>& Times() {
  static std::map<std::string, std::vector<double>> times;
  return times;
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * values.size()));
  return values[at];
}

template <typename Side>
void Register(const std::string& side_name, Side& side, const shop::Sizes& sizes) {
  for (const Statement& statement : Statements()) {
    const std::string key = std::string(statement.name) + "|" + side_name;
    benchmark::RegisterBenchmark(
        (side_name + "/" + statement.name).c_str(),
        [&side, &statement, sizes, key](benchmark::State& state) {
          int run = 0;
          for (auto _ : state) {
            const std::string code = statement.code(run++, sizes);
            const auto start = std::chrono::steady_clock::now();
            side.Run(statement, code);
            const double seconds = shop::SecondsSince(start);
            state.SetIterationTime(seconds);
            Times()[key].push_back(seconds * 1000);
          }
        })
        ->Iterations(Runs())
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* rows = std::getenv("RZ_BENCH_ROWS");
  const shop::Sizes sizes{rows != nullptr ? std::atoi(rows) : 100000};
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("prepared_query_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::vector<const char*> tables = {"product", "customer_rent", "v_rent", "order1",
                                           "invoice1"};
  {
    shop::EngineSide engine(RZ_APP_SCHEMA_SCRIPT, (folder / "shop.abs").string(),
                            shop::Fills(sizes), tables);
    engine.SetMultiUser(true);
    {
      shop::PeerSide made(RZ_APP_SCHEMA_SCRIPT, (folder / "shop.sqlite").string(),
                          shop::Fills(sizes), tables);
    }
    EngineStatements engine_statements("ShopBench");
    PeerStatements peer_statements((folder / "shop.sqlite").string());
    Register("engine", engine_statements, sizes);
    Register("sqlite", peer_statements, sizes);
    benchmark::RunSpecifiedBenchmarks();
  }
  std::printf("\n%d rental lines, multi-user file; ms per run\n", sizes.lines);
  std::printf("%-28s %9s %9s | %9s %9s | %7s\n", "statement", "eng p50", "eng p95", "sql p50",
              "sql p95", "p95 x");
  for (const Statement& statement : Statements()) {
    const std::vector<double>& engine = Times()[std::string(statement.name) + "|engine"];
    const std::vector<double>& peer = Times()[std::string(statement.name) + "|sqlite"];
    if (engine.empty() || peer.empty()) continue;
    const double ratio = Percentile(engine, 0.95) / Percentile(peer, 0.95);
    std::printf("%-28s %9.3f %9.3f | %9.3f %9.3f | %7.1f\n", statement.name,
                Percentile(engine, 0.5), Percentile(engine, 0.95), Percentile(peer, 0.5),
                Percentile(peer, 0.95), ratio);
  }
  std::filesystem::remove_all(folder);
  benchmark::Shutdown();
  return 0;
}
