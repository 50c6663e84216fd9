/*
 * Adds up an item's stock figures from four fixed queries, run one after another on the same
 * database alias. SumOfRows binds the item code to :mPro_No and totals one column by its position.
 * The four sums are returned side by side, without netting one against another.
 */
#include "app/shell/stock_on_hand.h"

#include "engine/sql/query.h"

namespace app {
namespace {

constexpr char kProTotal[] = " select Pro_Total from product where pro_No = :mPro_No ";
constexpr char kIntake[] =
    " select Pro_No , Pro_Qty, Stk_Post from order1 where pro_No = :mPro_No and stk_post = 2.00 ";
constexpr char kSold[] =
    " select Pro_No , Pro_Qty, Stk_Post from invoice1 where pro_No = :mPro_No and stk_post = 1.00 ";
constexpr char kOut[] =
    " select V_Code , Qty , Stk_Post , Stk_Ret from v_rent where V_Code = :mPro_No and stk_post = "
    "1.00 ";

// The sum of the statement's column over its rows for the item.
double SumOfRows(const std::string& alias, const char* statement, const std::string& pro_no,
                 int32_t column) {
  rz::TRZQuery query;
  query.SetDatabaseName(alias);
  query.SetSQL(statement);
  query.Prepare();
  query.ParamByName("mPro_No").SetAsString(pro_no);
  query.Open();
  double sum = 0;
  // No matching row leaves the sum at 0; rows of 2, 3 and 1 give 6.
  for (query.First(); !query.Eof(); query.Next()) sum += query.Fields()[column]->AsFloat();
  query.Close();
  return sum;
}

}  // namespace

ItemStock StockOfItem(const std::string& alias, const std::string& pro_no) {
  ItemStock stock;
  stock.pro_total = SumOfRows(alias, kProTotal, pro_no, 0);
  // Index 1 is the quantity, second in this select list and the next two, so reordering a list
  // changes what is summed.
  stock.intake = SumOfRows(alias, kIntake, pro_no, 1);
  stock.sold = SumOfRows(alias, kSold, pro_no, 1);
  stock.out = SumOfRows(alias, kOut, pro_no, 1);
  return stock;
}

}  // namespace app
