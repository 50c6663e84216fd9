#pragma once

// The rental counter's actions as its window runs them, one statement
// after another, each action timed as a whole on both sides so that the
// table can give p50, p95 and the slowest run. Reads run until a time
// budget is spent (at least a few runs, so a slow statement at a large size
// still finishes in minutes); writes run a fixed number of times with the
// same parameters on both sides, so the sides' tables stay alike.
// Benchmark-only.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/shop_bench_data.h"
#include "bench/shop_bench_sides.h"

namespace shop {

// One statement of an action and the parameters of its run.
struct CounterStep {
  const char* sql;
  Params (*params)(int run, const Sizes& sizes);
  bool write;
};

struct CounterAction {
  const char* name;
  std::vector<CounterStep> steps;
  // Writes: the runs on each side. Reads: 0, run to the budget.
  int fixed_runs;
};

// The runs' durations of one action on one side, in seconds.
struct Latencies {
  std::vector<double> runs;
  double Percentile(double share) const {
    if (runs.empty()) return 0;
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    const size_t at = static_cast<size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
  }
  double Max() const { return runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end()); }
};

inline int CounterSpread(int run, int count) {
  return static_cast<int>(int64_t{run} * 7919 % count);
}

inline Params CounterMember(int run, const Sizes& sizes) {
  // Members whose documents fall in the last tenth of the year still have
  // lines out.
  return {{"member", MemberCode(CounterSpread(run, sizes.members()))}};
}

inline Params CounterItem(int run, const Sizes& sizes) {
  return {{"code", ItemCode(CounterSpread(run, sizes.items()))}};
}

// The item and member of a rented line, for the counter's tests before it.
inline Params CounterRentTest(int run, const Sizes& sizes) {
  return {{"code", ItemCode(CounterSpread(run, sizes.items()))},
          {"member", MemberCode(CounterSpread(run, sizes.members()))}};
}

inline Params CounterRentLine(int run, const Sizes& sizes) {
  return {{"bill", Bill(12, 800000 + run)},
          {"code", ItemCode(CounterSpread(run, sizes.items()))},
          {"member", MemberCode(CounterSpread(run, sizes.members()))},
          {"day", Day{364}},
          {"limit", Day{367}}};
}

// A line still out: the lines of the year's last tenth, by their AUTO.
inline Params CounterReturnLine(int run, const Sizes& sizes) {
  const int out = sizes.lines / 10 > 0 ? sizes.lines / 10 : 1;
  return {{"id", int64_t{sizes.lines} - CounterSpread(run, out)}, {"day", Day{365}}};
}

inline Params CounterDay(int run, const Sizes&) {
  const int day = 330 + run % 30;
  return {{"first", Day{day}}, {"last", Day{day}}};
}

inline Params CounterNone(int, const Sizes&) { return {}; }

inline const std::vector<CounterAction>& CounterActions() {
  static const std::vector<CounterAction> actions = {
      {"find member", {{"SELECT * FROM customer_rent WHERE CUST_NO = :member", CounterMember, false}}, 0},
      {"member's open rentals",
       {{"SELECT * FROM v_rent WHERE (F_END = 'N') AND (M_CODE = :member) "
         "ORDER BY D_BORROW, V_BILL, V_CODE",
         CounterMember, false}},
       0},
      {"find item", {{"SELECT * FROM product WHERE PRO_NO = :code", CounterItem, false}}, 0},
      // History, quota and the line, as the counter adds an item.
      {"rent",
       {{"SELECT M_CODE, V_CODE FROM v_rent WHERE M_CODE = :member AND V_CODE = :code",
         CounterRentTest, false},
        {"SELECT QTY FROM v_rent WHERE STK_POST = 1 AND V_CODE = :code AND M_CODE = :member",
         CounterRentTest, false},
        {"INSERT INTO v_rent (V_BILL, V_CODE, M_CODE, D_BORROW, D_LIMIT, QTY, PRICE, TOTAL, "
         "STK_POST, F_END) VALUES (:bill, :code, :member, :day, :limit, 1, 20, 20, 1, 'N')",
         CounterRentLine, true}},
       30},
      {"return",
       {{"UPDATE v_rent SET D_RETURN = :day, FINE_C = 0, FINE_R = 0, FINE_BATH = 0, F_END = 'Y', "
         "STK_POST = 0 WHERE AUTO = :id",
         CounterReturnLine, true}},
       30},
      {"day's report",
       {{"SELECT r.V_BILL, r.V_CODE, p.PRO_NAME, c.CUST_NAME, r.QTY, r.PRICE FROM v_rent r "
         "JOIN product p ON p.PRO_NO = r.V_CODE JOIN customer_rent c ON c.CUST_NO = r.M_CODE "
         "WHERE r.D_BORROW BETWEEN :first AND :last ORDER BY r.V_BILL, r.V_CODE",
         CounterDay, false}},
       0},
      {"stock on hand",
       {{"SELECT p.PRO_NO, p.PRO_TOTAL, SUM(r.QTY) FROM product p JOIN v_rent r "
         "ON r.V_CODE = p.PRO_NO WHERE r.STK_POST = 1 GROUP BY p.PRO_NO, p.PRO_TOTAL",
         CounterNone, false}},
       0},
  };
  return actions;
}

// Runs one action on one side, continuing the side's own run numbers.
inline Latencies TimeCounterAction(Side& side, const CounterAction& action, const Sizes& sizes) {
  constexpr double kReadBudgetSeconds = 5;
  constexpr int kMinReadRuns = 3;
  constexpr int kMaxReadRuns = 200;
  int& run = side.NextRun()[std::string("counter ") + action.name];
  Latencies latencies;
  const auto budget_start = std::chrono::steady_clock::now();
  for (int n = 0;; ++n) {
    if (action.fixed_runs > 0 ? n >= action.fixed_runs
                              : n >= kMaxReadRuns ||
                                    (n >= kMinReadRuns &&
                                     SecondsSince(budget_start) > kReadBudgetSeconds)) {
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    for (const CounterStep& step : action.steps) {
      const Params params = step.params(run, sizes);
      if (step.write) {
        side.Execute(step.sql, params);
      } else {
        side.Read(step.sql, params, false);
      }
    }
    latencies.runs.push_back(SecondsSince(start));
    ++run;
  }
  return latencies;
}

}  // namespace shop
