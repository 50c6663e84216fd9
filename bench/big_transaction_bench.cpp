// big_transaction_bench: the shop's rental lines (v_rent with its indexes,
// through the table component) loaded into a new database file in one
// transaction, against the same rows committed every 10 000 and against
// SQLite loading them in one transaction, all in the same run. A
// transaction's cost per row must not grow with its size. Counters:
//   vs_every_10000  one transaction's time / committed every 10 000 (goal <= 2)
//   vs_sqlite       one transaction's time / SQLite's one transaction (goal <= 3)
//   us_per_row      one transaction's microseconds per row
// Run from a Release build: build/bench/bench/big_transaction_bench.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/shop_bench_sides.h"
#include "bench/shop_scale_data.h"
#include "platform/os/file.h"

namespace {

class Folder {
 public:
  Folder() : path_(plat::TempPath() + "rz_big_transaction_XXXXXX") { ::mkdtemp(path_.data()); }
  ~Folder() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<shop::TableFill> RentalLines(int lines) {
  for (shop::TableFill& fill : shop_scale::Fills(shop_scale::Sizes{lines})) {
    if (std::string(fill.table) == "v_rent") return {fill};
  }
  return {};
}

double EngineLoad(const std::vector<shop::TableFill>& fills, int rows_per_commit) {
  Folder folder;
  shop::EngineSide side(RZ_APP_SCHEMA_SCRIPT, folder.File("lines.abs"), fills, {"v_rent"},
                        rows_per_commit);
  return side.LoadSeconds();
}

void BM_RentalLinesInOneTransaction(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::vector<shop::TableFill> fills = RentalLines(lines);
  double one = 0, every = 0, peer = 0;
  for (auto _ : state) {
    one = EngineLoad(fills, 0);
    every = EngineLoad(fills, 10000);
    Folder folder;
    peer = shop::PeerSide(RZ_APP_SCHEMA_SCRIPT, folder.File("lines.sqlite"), fills, {"v_rent"})
               .LoadSeconds();
  }
  state.counters["one_s"] = one;
  state.counters["every_10000_s"] = every;
  state.counters["sqlite_s"] = peer;
  state.counters["vs_every_10000"] = one / every;
  state.counters["vs_sqlite"] = one / peer;
  state.counters["us_per_row"] = one * 1e6 / lines;
}
BENCHMARK(BM_RentalLinesInOneTransaction)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
