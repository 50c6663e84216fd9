// Prepared statements reopened with new parameter values, on a file in
// multi-user mode beside SQLite's prepared statements reset and bound
// again, in the same run on the same rows (the shop bench's rental lines,
// items and members at RZ_BENCH_ROWS lines, default 100000; the trade lines
// tables empty) and the same page cache (64 MiB): the stock of an item and
// the counter's open lines of a member. Each side
// runs every statement RZ_BENCH_RUNS times (default 400) with the codes in a spread; the closing
// table gives p50 and p95 of each side and the p95 ratio. Each statement
// runs a second time with another copy committing before every run (an
// item's count changed, as a register's save does, not timed): on the
// engine another process, on SQLite another connection.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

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

extern char** environ;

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

constexpr char kItemSaved[] = "update product set pro_total = pro_total + 1 where pro_no = :code";

// Another copy of the program on the engine's file, in a process of its
// own, that commits an item's change whenever it is asked.
class EngineWriter {
 public:
  EngineWriter(const std::string& self, const std::string& file, const shop::Sizes& sizes) {
    int to_child[2], from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    const std::string lines = std::to_string(sizes.lines);
    const char* argv[] = {self.c_str(), "--writer", file.c_str(), lines.c_str(), nullptr};
    const int spawned = posix_spawn(&pid_, self.c_str(), &actions, nullptr,
                                    const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    to_ = to_child[1];
    from_ = from_child[0];
    if (spawned != 0) throw std::runtime_error("spawn");
  }
  ~EngineWriter() {
    ::close(to_);
    ::waitpid(pid_, nullptr, 0);
    ::close(from_);
  }
  void Commit(int run) {
    int32_t done = -1;
    if (::write(to_, &run, sizeof run) != sizeof run ||
        ::read(from_, &done, sizeof done) != sizeof done || done != run) {
      throw std::runtime_error("the writer did not commit");
    }
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

// The writer's side: commits the run's item on every run number read,
// and answers with it.
int RunWriter(const std::string& file, const shop::Sizes& sizes) {
  rz::TRZDatabase database;
  database.SetDatabaseName("ShopWriter");
  database.SetDatabaseFileName(file);
  database.SetMultiUser(true);
  database.Open();
  rz::TRZQuery query;
  query.SetDatabaseName("ShopWriter");
  query.SetSQL(kItemSaved);
  int32_t run = 0;
  while (::read(0, &run, sizeof run) == sizeof run) {
    query.ParamByName("code").SetAsString(SpreadItem(run + 1, sizes));
    query.ExecSQL();
    if (::write(1, &run, sizeof run) != sizeof run) return 1;
  }
  return 0;
}

// The same on SQLite: another connection to the peer's file.
class PeerWriter {
 public:
  PeerWriter(const std::string& file, const shop::Sizes& sizes) : sizes_(sizes) {
    if (sqlite3_open(file.c_str(), &handle_) != SQLITE_OK ||
        sqlite3_prepare_v2(handle_, "update product set pro_total = pro_total + 1 where pro_no = ?",
                           -1, &update_, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(handle_));
    }
  }
  ~PeerWriter() {
    sqlite3_finalize(update_);
    sqlite3_close(handle_);
  }
  void Commit(int run) {
    sqlite3_reset(update_);
    const std::string code = SpreadItem(run + 1, sizes_);
    sqlite3_bind_text(update_, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(update_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(handle_));
  }

 private:
  shop::Sizes sizes_;
  sqlite3* handle_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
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

constexpr char kAfterCommit[] = ", after a commit";

// Each statement on the side, and again with `writer` committing before
// every run.
template <typename Side, typename Writer>
void Register(const std::string& side_name, Side& side, Writer& writer, const shop::Sizes& sizes) {
  for (const bool after_commit : {false, true}) {
    for (const Statement& statement : Statements()) {
      const std::string name = std::string(statement.name) + (after_commit ? kAfterCommit : "");
      const std::string key = name + "|" + side_name;
      benchmark::RegisterBenchmark(
          (side_name + "/" + name).c_str(),
          [&side, &writer, &statement, sizes, key, after_commit](benchmark::State& state) {
            int run = 0;
            for (auto _ : state) {
              if (after_commit) writer.Commit(run);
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
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--writer") {
    return RunWriter(argv[2], shop::Sizes{std::atoi(argv[3])});
  }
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
    EngineWriter engine_writer("/proc/self/exe", (folder / "shop.abs").string(), sizes);
    PeerWriter peer_writer((folder / "shop.sqlite").string(), sizes);
    Register("engine", engine_statements, engine_writer, sizes);
    Register("sqlite", peer_statements, peer_writer, sizes);
    benchmark::RunSpecifiedBenchmarks();
  }
  std::printf("\n%d rental lines, multi-user file; ms per run\n", sizes.lines);
  std::printf("%-46s %9s %9s | %9s %9s | %7s\n", "statement", "eng p50", "eng p95", "sql p50",
              "sql p95", "p95 x");
  for (const char* suffix : {"", kAfterCommit}) {
    for (const Statement& statement : Statements()) {
      const std::string name = std::string(statement.name) + suffix;
      const std::vector<double>& engine = Times()[name + "|engine"];
      const std::vector<double>& peer = Times()[name + "|sqlite"];
      if (engine.empty() || peer.empty()) continue;
      const double ratio = Percentile(engine, 0.95) / Percentile(peer, 0.95);
      std::printf("%-46s %9.3f %9.3f | %9.3f %9.3f | %7.1f\n", name.c_str(),
                  Percentile(engine, 0.5), Percentile(engine, 0.95), Percentile(peer, 0.5),
                  Percentile(peer, 0.95), ratio);
    }
  }
  std::filesystem::remove_all(folder);
  benchmark::Shutdown();
  return 0;
}
