// Statements lexed and parsed per second. Every execution of a query lexes
// and parses its text again, so this runs on every counter action. Each
// statement is lexed with its parameters resolved, then every expression in
// it (select list, conditions, SET and VALUES items) is parsed into a node
// tree, as the statement parsers hand them to the expression parser.
#include <benchmark/benchmark.h>

#include "engine/expressions/statement_walk_test_support.h"

namespace {

// A select of two joined tables with parameters, as the purchase report
// writes it.
constexpr const char* kJoinSelect =
    " select order0.inv_no, order0.inv_date, order0.cust_disc, order1.*   from  order0 , order1 "
    "where order0.inv_no = order1.inv_no  and substring(Inv_date from 7 for 4)+  "
    "substring(Inv_date "
    "from 4 for 2)+  substring(Inv_date from 1 for 2)   between :mBegin and :mEnd ";

// The rental counter's insert of one rental line: 27 columns.
constexpr const char* kInsert =
    " insert into v_rent  (V_BILL,V_MEDIA,R_BILL,S_BILL,  V_CODE,V_NAME,M_CODE,D_BORROW,D_LIMIT,  "
    "QTY,P_PER_U,PRICE,M_DISPER,M_DISBATH,  M_F_VAT,TAX_RATE,FINE_C,FINE_R,FINE_BATH,EARN,  "
    "TOTAL,TAX,GRAND_TOTAL,  STK_POST,STK_RET,F_END,F_OK )  values  "
    "(:pV_BILL,:pV_MEDIA,:pR_BILL,:pS_BILL,  :pV_CODE,:pV_NAME,:pM_CODE,:pD_BORROW,:pD_LIMIT,  "
    ":pQTY,:pP_PER_U,:pPRICE,:pM_DISPER,:pM_DISBATH,  "
    ":pM_F_VAT,:pTAX_RATE,:pFINE_C,:pFINE_R,:pFINE_BATH,:pEARN,  :pTOTAL,:pTAX,:pGRAND_TOTAL,  "
    ":pSTK_POST,:pSTK_RET,:pF_END,:pF_OK ) ";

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

BENCHMARK_CAPTURE(BM_LexAndParse, join_select, kJoinSelect);
BENCHMARK_CAPTURE(BM_LexAndParse, insert_27_columns, kInsert);
BENCHMARK_CAPTURE(BM_LexAndParse, update_with_substring, kUpdate);
BENCHMARK_CAPTURE(BM_LexAndParse, member_lookup, kLookup);
BENCHMARK_CAPTURE(BM_LexOnly, join_select, kJoinSelect);
BENCHMARK_CAPTURE(BM_LexOnly, insert_27_columns, kInsert);

}  // namespace
