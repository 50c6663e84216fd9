#pragma once

// What the benchmarks of a window beside SQLite share: sizes from the
// environment, the shop's database made as the application makes it, the
// frame the windows open in, each timed action's runs by name and side, and
// the closing table's rows of p50, p95 and the slowest run. Benchmark-only.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shop/app_values.h"
#include "app/shop/database/shop_database.h"
#include "bench/shop_bench_counter.h"
#include "platform/ui/main_frame.h"

namespace window_bench {

// The environment variable's positive number, else `fallback`.
inline int EnvOr(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// Points the application at a new shop database in `folder`, made from its
// schema script, as one of several workstations sharing it would open it.
inline void CreateShopIn(const std::string& folder) {
  app::data_path = folder + "/";
  app::db_file = folder + "/dat_rent.abs";
  app::max_conn = 5;
  app::multi_user = true;
  app::CreateShopDatabase(app::db_file, app::ReadSchemaScript(RZ_APP_SCHEMA_SCRIPT));
}

// The shop database in `folder` filled with `common` and the engine-only
// `settings`, let go of so that the windows open it themselves, and SQLite's
// `peer_tables` beside it filled with `common`; prints both load times.
inline std::unique_ptr<shop::PeerSide> LoadShop(const std::string& folder,
                                                const std::vector<shop::TableFill>& common,
                                                const std::vector<shop::TableFill>& settings,
                                                const std::vector<const char*>& peer_tables) {
  CreateShopIn(folder);
  std::vector<shop::TableFill> fills = common;
  fills.insert(fills.end(), settings.begin(), settings.end());
  shop::EngineSide engine(RZ_APP_SCHEMA_SCRIPT, app::db_file, fills, {});
  engine.Disconnect();
  auto peer = std::make_unique<shop::PeerSide>(RZ_APP_SCHEMA_SCRIPT, folder + "/peer.sqlite",
                                               common, peer_tables);
  std::printf("loaded in %.1f s (engine) and %.1f s (SQLite)\n", engine.LoadSeconds(),
              peer->LoadSeconds());
  return peer;
}

// The frame the windows open in, shown at a clerk's screen size.
inline void ShowFrame(plat::ui::MainFrame& frame) {
  frame.resize(1000, 700);
  frame.show();
}

// Every timed run's seconds, by action and side ("rent engine").
inline std::map<std::string, shop::Latencies>& Runs() {
  static std::map<std::string, shop::Latencies> runs;
  return runs;
}

// Runs `act` once, keeps its time under `name` and returns it in seconds.
template <typename Act>
double Timed(const std::string& name, Act act) {
  const auto start = std::chrono::steady_clock::now();
  act();
  const double seconds = shop::SecondsSince(start);
  Runs()[name].runs.push_back(seconds);
  return seconds;
}

// A closing-table row: the runs' key and the action's caption.
struct Row {
  const char* key;
  const char* caption;
};

// The table under `title`: for each row the engine's runs under its key +
// " engine" beside SQLite's under its key + " sqlite", then the goal.
inline void PrintTable(const std::string& title, const std::vector<Row>& rows) {
  std::printf("\n%s (ms)\n%-42s %8s %8s %8s | %8s %8s %8s | %6s\n", title.c_str(), "action", "p50",
              "p95", "max", "SQL p50", "SQL p95", "SQL max", "p95 x");
  for (const Row& row : rows) {
    const shop::Latencies& engine = Runs()[std::string(row.key) + " engine"];
    const shop::Latencies& peer = Runs()[std::string(row.key) + " sqlite"];
    const double engine_p95 = engine.Percentile(0.95) * 1000;
    const double peer_p95 = peer.Percentile(0.95) * 1000;
    std::printf("%-42s %8.2f %8.2f %8.2f | %8.2f %8.2f %8.2f | %6.1f\n", row.caption,
                engine.Percentile(0.5) * 1000, engine_p95, engine.Max() * 1000,
                peer.Percentile(0.5) * 1000, peer_p95, peer.Max() * 1000,
                peer_p95 > 0 ? engine_p95 / peer_p95 : 0.0);
  }
  std::printf("goal: p95 under 20 ms\n");
}

}  // namespace window_bench
