// The shop's typical statements on a database file, single-user and
// multi-user, each beside the same statement on SQLite on a file
// (journal_mode=DELETE, synchronous=FULL; same rows, no indexes on either
// side) in the same run. Each engine benchmark's "ratio" counter is its
// time per statement divided by the peer's. The tables are a tenth of the
// MEMORY benchmark's (10 000 items, 100 000 rental lines) so that loading
// the file stays short; RZ_BENCH_DISK_LINES sets another line count.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/sql_bench_data.h"
#include "engine/components/database.h"

namespace {

bench::ShopSizes DiskSizes() {
  bench::ShopSizes sizes;
  const char* lines = std::getenv("RZ_BENCH_DISK_LINES");
  sizes.lines = lines != nullptr ? std::atoi(lines) : 100000;
  sizes.items = sizes.lines / 10;
  return sizes;
}

const bench::ShopSizes kSizes = DiskSizes();

// The two files of the run, filled once, removed at the end.
class Files {
 public:
  Files() {
    folder_ = (std::filesystem::temp_directory_path() / "rz_sql_disk_bench_XXXXXX").string();
    if (::mkdtemp(folder_.data()) == nullptr) std::abort();
    LoadEngine();
    LoadPeer();
  }
  ~Files() {
    sqlite3_close(peer_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string EngineFile() const { return folder_ + "/dat_rent.abs"; }
  sqlite3* Peer() const { return peer_; }

 private:
  void LoadEngine() {
    const auto start = std::chrono::steady_clock::now();
    rz::TRZDatabase database;
    database.SetDatabaseName("BenchLoad");
    database.SetDatabaseFileName(EngineFile());
    database.CreateDatabase();
    database.Open();
    bench::FillEngine("BenchLoad", kSizes, &database);
    database.Close();
    std::fprintf(stderr, "engine file loaded with %d lines in %.1f s\n", kSizes.lines,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  void LoadPeer() {
    const auto start = std::chrono::steady_clock::now();
    sqlite3_open((folder_ + "/dat_rent.sqlite").c_str(), &peer_);
    sqlite3_exec(peer_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(peer_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    bench::FillPeer(peer_, kSizes);
    std::fprintf(stderr, "peer file loaded in %.1f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }

  std::string folder_;
  sqlite3* peer_ = nullptr;
};

Files& TheFiles() {
  static Files files;
  return files;
}

void BM_Peer(benchmark::State& state, const std::string& name) {
  bench::RunPeer(state, TheFiles().Peer(), name, bench::Code(kSizes.items / 2));
}

// The file is connected for the benchmark alone: one process takes it
// single-user or multi-user, not both at once.
void BM_Engine(benchmark::State& state, const std::string& name, bool multi_user) {
  rz::TRZDatabase database;
  database.SetDatabaseName("BenchDisk");
  database.SetDatabaseFileName(TheFiles().EngineFile());
  database.SetMultiUser(multi_user);
  database.Open();
  bench::RunEngine(state, "BenchDisk", name, bench::Code(kSizes.items / 2));
  database.Close();
}

int Register() {
  for (const auto& [name, statement] : bench::Statements()) {
    benchmark::RegisterBenchmark(("peer/" + name).c_str(), BM_Peer, name)
        ->Unit(benchmark::kMillisecond);
    for (const bool multi_user : {false, true}) {
      benchmark::RegisterBenchmark(((multi_user ? "multi_user/" : "single_user/") + name).c_str(),
                                   BM_Engine, name, multi_user)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return 0;
}

const int registered = Register();

}  // namespace
