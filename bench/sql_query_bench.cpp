// The shop's typical statements on a MEMORY database of 100 000 items and
// 1 000 000 rental lines, each beside the same statement on SQLite (in
// memory, same rows, no indexes on either side) in the same run. Each
// engine benchmark's "ratio" counter is its time per statement divided by
// the peer's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "bench/sql_bench_data.h"

namespace {

const bench::ShopSizes kSizes;

sqlite3* Peer() {
  static sqlite3* db = [] {
    sqlite3* handle = nullptr;
    sqlite3_open(":memory:", &handle);
    bench::FillPeer(handle, kSizes);
    return handle;
  }();
  return db;
}

void MakeEngineTables() {
  static const bool made = [] {
    bench::FillEngine("MEMORY", kSizes);
    return true;
  }();
  (void)made;
}

void BM_Peer(benchmark::State& state, const std::string& name) {
  bench::RunPeer(state, Peer(), name, bench::Code(kSizes.items / 2));
}

void BM_Engine(benchmark::State& state, const std::string& name) {
  MakeEngineTables();
  bench::RunEngine(state, "MEMORY", name, bench::Code(kSizes.items / 2));
}

int Register() {
  for (const auto& [name, statement] : bench::Statements()) {
    benchmark::RegisterBenchmark(("peer/" + name).c_str(), BM_Peer, name)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("engine/" + name).c_str(), BM_Engine, name)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}

const int registered = Register();

}  // namespace
