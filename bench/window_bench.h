#pragma once

// What the benchmarks of a window beside SQLite share: sizes from the
// environment, each timed action's runs by name and side, and the closing
// table's rows of p50, p95 and the slowest run. Benchmark-only.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/shop_bench_counter.h"

namespace window_bench {

// The environment variable's positive number, else `fallback`.
inline int EnvOr(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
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

inline void PrintHead(const char* title) {
  std::printf("\n%s (ms)\n%-42s %8s %8s %8s | %8s %8s %8s | %6s\n", title, "action", "p50", "p95",
              "max", "SQL p50", "SQL p95", "SQL max", "p95 x");
}

// One action's row: the engine's runs under `key` + " engine", SQLite's
// under `key` + " sqlite".
inline void PrintRow(const std::string& key, const char* caption) {
  const shop::Latencies& engine = Runs()[key + " engine"];
  const shop::Latencies& peer = Runs()[key + " sqlite"];
  const double engine_p95 = engine.Percentile(0.95) * 1000;
  const double peer_p95 = peer.Percentile(0.95) * 1000;
  std::printf("%-42s %8.2f %8.2f %8.2f | %8.2f %8.2f %8.2f | %6.1f\n", caption,
              engine.Percentile(0.5) * 1000, engine_p95, engine.Max() * 1000,
              peer.Percentile(0.5) * 1000, peer_p95, peer.Max() * 1000,
              peer_p95 > 0 ? engine_p95 / peer_p95 : 0.0);
}

}  // namespace window_bench
