// Statements lexed and parsed per second. Every execution of a query lexes
// and parses its text again, so this runs on every counter action. Each
// statement is lexed with its parameters resolved, then every expression in
// it (select list, conditions, SET and VALUES items) is parsed into a node
// tree, as the statement parsers hand them to the expression parser.
#include <benchmark/benchmark.h>

#include "engine/expressions/statement_walk_test_support.h"

namespace {

// An update of the document totals selected by the number's head.
constexpr const char* kUpdate =
    " update invoice  set  total=:ptotal,discount=:pdiscount,tax=:ptax,sum_total=:psum_total  "
    "where substring(inv_no from 1 for 5) = :head_bill and fg_ok = '1' ";

// Short lookups of the rental counter.
constexpr const char* kLookup = " select * from Customer_Rent  where cust_no =:p_code ";

void BM_LexAndParse(benchmark::State& state, const char* sql) {
  rz::TRZSQLParams params;
  rz::AddParametersOf(sql, params);
  for (auto _ : state) {
    rz::TRZLexer lexer(sql, &params);
    lexer.NextCommand();
    benchmark::DoNotOptimize(rz::ParseStatementExpressions(lexer));
  }
  state.counters["statements_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LexOnly(benchmark::State& state, const char* sql) {
  rz::TRZSQLParams params;
  rz::AddParametersOf(sql, params);
  for (auto _ : state) {
    rz::TRZLexer lexer(sql, &params);
    benchmark::DoNotOptimize(lexer.CommandCount());
  }
  state.counters["statements_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_LexAndParse, join_select, rz::kPurchaseReportSelect);
BENCHMARK_CAPTURE(BM_LexAndParse, insert_27_columns, rz::kRentalLineInsert);
BENCHMARK_CAPTURE(BM_LexAndParse, update_with_substring, kUpdate);
BENCHMARK_CAPTURE(BM_LexAndParse, member_lookup, kLookup);
BENCHMARK_CAPTURE(BM_LexOnly, join_select, rz::kPurchaseReportSelect);
BENCHMARK_CAPTURE(BM_LexOnly, insert_27_columns, rz::kRentalLineInsert);

}  // namespace
