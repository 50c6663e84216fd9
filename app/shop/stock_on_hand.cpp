#include "app/shop/stock_on_hand.h"

#include <cctype>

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

constexpr char kIntakeByItem[] =
    " select Pro_No , sum(Pro_Qty) as s_qty  from Order1 where stk_post = 2.00 group by pro_no ";
constexpr char kSoldByItem[] =
    " select Pro_No , sum(Pro_Qty) as s_qty  from invoice1 where stk_post = 1.00 group by pro_no ";
constexpr char kOutByItem[] =
    " select V_Code , sum(Qty) as s_qty  from V_Rent where stk_post = 1.00 group by V_Code ";

// Thai letters have no case; only the Latin ones of a code fold.
std::string FoldedCode(std::string code) {
  for (char& c : code) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) c = static_cast<char>(std::toupper(byte));
  }
  return code;
}

// The sum of the statement's column over its rows for the item.
double SumOfRows(const std::string& alias, const char* statement, const std::string& pro_no,
                 int32_t column) {
  rz::TRZQuery query;
  query.SetDatabaseName(alias);
  query.SetSQL(statement);
  // Read in place through the code's index: a copy would first build a
  // result table for the item's few lines.
  query.SetRequestLive(true);
  query.Prepare();
  query.ParamByName("mPro_No").SetAsString(pro_no);
  query.Open();
  double sum = 0;
  for (query.First(); !query.Eof(); query.Next()) sum += query.Fields()[column]->AsFloat();
  query.Close();
  return sum;
}

}  // namespace

ItemStock StockOfItem(const std::string& alias, const std::string& pro_no) {
  ItemStock stock;
  stock.pro_total = SumOfRows(alias, kProTotal, pro_no, 0);
  stock.intake = SumOfRows(alias, kIntake, pro_no, 1);
  stock.sold = SumOfRows(alias, kSold, pro_no, 1);
  stock.out = SumOfRows(alias, kOut, pro_no, 1);
  return stock;
}

void StockSums::ReadItem(const std::string& alias, const std::string& pro_no) {
  const std::string code = FoldedCode(pro_no);
  if (every_item_ || by_code_.contains(code)) return;
  const Sums sums{SumOfRows(alias, kIntake, pro_no, 1), SumOfRows(alias, kSold, pro_no, 1),
                  SumOfRows(alias, kOut, pro_no, 1)};
  by_code_[code] = sums;
}

void StockSums::Read(const std::string& alias) {
  std::unordered_map<std::string, Sums> by_code;
  const auto add = [&](const char* statement, double Sums::*sum) {
    rz::TRZQuery query;
    query.SetDatabaseName(alias);
    query.SetSQL(statement);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
      by_code[FoldedCode(query.Fields()[0]->AsString())].*sum += query.Fields()[1]->AsFloat();
    }
    query.Close();
  };
  add(kIntakeByItem, &Sums::intake);
  add(kSoldByItem, &Sums::sold);
  add(kOutByItem, &Sums::out);
  by_code_ = std::move(by_code);
  every_item_ = true;
}

ItemStock StockSums::Of(const std::string& pro_no, double pro_total) const {
  ItemStock stock;
  stock.pro_total = pro_total;
  const auto found = by_code_.find(FoldedCode(pro_no));
  if (found != by_code_.end()) {
    stock.intake = found->second.intake;
    stock.sold = found->second.sold;
    stock.out = found->second.out;
  }
  return stock;
}

}  // namespace app
