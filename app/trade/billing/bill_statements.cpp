/*
 * Builds the billing queries as text with named parameters and runs nothing itself, so a window
 * and a printout can open the same statement on different connections. Values that vary are passed
 * as parameters, not joined into the text.
 */
#include "app/trade/billing/bill_statements.h"

namespace app {
namespace {

using trade::Param;

// A due date stored as dd/mm/yyyy read as yyyymmdd.
constexpr char kDueKey[] =
    "substring(Due_Date from 7 for 4)+ substring(Due_Date from 4 for 2)+ "
    "substring(Due_Date from 1 for 2)  ";

}  // namespace

BillStatement BillingListStatement(const std::string& begin, const std::string& end,
                                   int32_t fg_ok) {
  // Stored due dates are rearranged before comparing, since dd/mm/yyyy does not sort by date:
  // "05/03/2550" becomes "25500305". `begin` and `end` must have that form too.
  return {{std::string("select p_Bill,cust_name,sum_total  FROM Invoice  Where ") + kDueKey +
           " between :mBegin and :mEnd  and (substring(Inv_No from 5 for 1) =:mgroup) and fg_ok "
           "= :mFg_Ok  order by Cust_No "},
          {Param::Text("mBegin", begin), Param::Text("mEnd", end), Param::Text("mgroup", "1"),
           Param::Integer("mFg_Ok", fg_ok)}};
}

BillStatement BillingGroupStatement(const std::string& p_bill, const std::string& begin,
                                    const std::string& end) {
  return {{std::string("select * from invoice  where P_Bill =  :P_Bill And ") + kDueKey +
           " between :mBegin and :mEnd  And Fg_Bill <> 1 "},
          {Param::Text("P_Bill", p_bill), Param::Text("mBegin", begin), Param::Text("mEnd", end)}};
}

BillStatement SupplierGroupsStatement(const std::string& year, const std::string& month) {
  // Year "2567" and month "04" give "6704", matched with the key's characters 2-5. A year of two
  // characters or fewer adds nothing, leaving the month alone.
  const std::string bound = (year.size() > 2 ? year.substr(2, 2) : std::string()) + month;
  // Both bounds are equal, so `between` picks a single month.
  return {
      {"select p_bill, cust_No ,sum(sum_total) as s_total  FROM Order0  Where ((substring(p_bill "
       "from 2 for 2) + substring(p_bill from 4 for 2)  between :mBegin and :mEnd)) and "
       "substring(p_bill from 6 for 1) =:mgroup group by p_bill,cust_no order by p_bill "},
      {Param::Text("mBegin", bound), Param::Text("mEnd", bound), Param::Text("mgroup", "3")}};
}

BillStatement SupplierGroupStatement(const std::string& p_bill) {
  return {{"select * from Order0  where P_Bill =  :P_Bill  And  Fg_Bill <> 1 "},
          {Param::Text("P_Bill", p_bill)}};
}

}  // namespace app
