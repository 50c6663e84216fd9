#pragma once

// The statements of the billing windows, kept as text and parameters so
// that a bill printout can read the same rows on its own connection (it
// takes a copy when it starts and never reads a window's datasets).

#include <cstdint>
#include <string>
#include <vector>

#include "app/trade/trade_statement.h"
#include "engine/sql/query.h"

namespace app {

struct BillStatement {
  std::vector<std::string> lines;
  std::vector<trade::Param> params;

  // Runs it on `query`, which is left open on its first row; engine errors
  // pass.
  void Open(rz::TRZQuery& query) const { trade::RunStatement(query, lines, params, true); }
};

// Billing's list: p_bill, cust_name, sum_total of each sale document of
// kind 1 due from `begin` to `end` (yyyymmdd, both included) whose FG_OK is
// `fg_ok`, by customer.
BillStatement BillingListStatement(const std::string& begin, const std::string& end, int32_t fg_ok);

// Every column of the sale documents of group `p_bill` due from `begin` to
// `end`, without those whose FG_BILL is 1.
BillStatement BillingGroupStatement(const std::string& p_bill, const std::string& begin,
                                    const std::string& end);

// Supplier bills' groups: p_bill, cust_no and s_total (the sum of
// SUM_TOTAL) of the intake groups of kind 3 whose key holds the due month:
// characters 3-4 of `year` followed by `month`, by key.
BillStatement SupplierGroupsStatement(const std::string& year, const std::string& month);

// Every column of the intake documents of group `p_bill` whose FG_BILL is
// not 1, whatever their due date.
BillStatement SupplierGroupStatement(const std::string& p_bill);

}  // namespace app
