// The registers beside SQLite on the same rows, in the same run: the item
// register on 100 000 items and the member register on 20 000 members. For
// each, opening the window (until its first row is shown) and finding a row
// through its search panel by code and by name (until the register shows
// it). The peer runs the statements the window runs for the same step on
// SQLite with the same tables and indexes, reading their rows as far as the
// window does. Each run is timed on its own; the closing table gives p50 and
// p95 of both sides and their ratios (goal: p95 under 20 ms).
// How each register is driven: bench/register_cases.h.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "app/shop/app_values.h"
#include "bench/register_cases.h"
#include "bench/shop_bench_sides.h"
#include "bench/window_bench.h"
#include "platform/ui/main_frame.h"

namespace {

using register_cases::Lookup;
using register_cases::Register;
using shop::PeerSide;
using shop::TableFill;

void PrintTable(const std::vector<Register>& registers) {
  std::printf("\n%-44s %10s %10s %10s %10s %8s %8s\n", "operation", "p50 ms", "p95 ms",
              "SQLite p50", "SQLite p95", "p50 x", "p95 x");
  for (const Register& reg : registers) {
    std::vector<std::string> operations = {"open"};
    for (const Lookup& lookup : reg.lookups) operations.push_back(lookup.operation);
    for (const std::string& operation : operations) {
      const std::string key = std::string(reg.name) + " " + operation;
      const shop::Latencies& engine = window_bench::Runs()[key + " engine"];
      const shop::Latencies& peer = window_bench::Runs()[key + " sqlite"];
      const double p50 = engine.Percentile(0.5) * 1000, p95 = engine.Percentile(0.95) * 1000;
      const double q50 = peer.Percentile(0.5) * 1000, q95 = peer.Percentile(0.95) * 1000;
      const std::string caption =
          (operation == "open" ? "open the " + std::string(reg.name) : operation) + " (" +
          reg.size_caption + ")";
      std::printf("%-44s %10.3f %10.3f %10.3f %10.3f %8.1f %8.1f\n", caption.c_str(), p50, p95, q50,
                  q95, q50 > 0 ? p50 / q50 : 0.0, q95 > 0 ? p95 / q95 : 0.0);
    }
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
  const std::string path = folder.path().toStdString();
  const std::vector<Register> registers = {register_cases::Items(), register_cases::Members()};
  {
    window_bench::CreateShopIn(path);
    std::vector<TableFill> fills;
    std::vector<const char*> tables;
    for (const Register& reg : registers) {
      fills.insert(fills.end(), reg.fills.begin(), reg.fills.end());
      tables.insert(tables.end(), reg.tables.begin(), reg.tables.end());
    }
    shop::EngineSide(RZ_APP_SCHEMA_SCRIPT, app::db_file, fills, {}).Disconnect();
    PeerSide peer(RZ_APP_SCHEMA_SCRIPT, path + "/peer.sqlite", fills, tables);
    plat::ui::MainFrame frame;
    window_bench::ShowFrame(frame);
    for (const Register& reg : registers) register_cases::Measure(reg, frame, peer);
    benchmark::RunSpecifiedBenchmarks();
  }
  PrintTable(registers);
  return 0;
}
