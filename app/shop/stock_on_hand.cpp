#include "app/shop/stock_on_hand.h"

#include <cctype>
#include <memory>

#include "engine/sql/query.h"

namespace app {
namespace {

constexpr char kProTotal[] = " select Pro_Total from product where pro_No = :mPro_No ";
// The three sums of one item in one statement, one row each, in the order
// of the Sums fields; a sum over no rows is NULL, read as 0. Each adds the
// same rows in the same order as the window adding up the statements'
// rows would.
constexpr char kSumsOfItem[] =
    " select 1 as part, sum(Pro_Qty) as s_qty from order1 where pro_No = :mPro_No and stk_post = "
    "2.00 union all select 2, sum(Pro_Qty) from invoice1 where pro_No = :mPro_No and stk_post = "
    "1.00 union all select 3, sum(Qty) from v_rent where V_Code = :mPro_No and stk_post = 1.00 ";

// The rule's three statements, in the order of the Sums fields: a list
// reads them item after item, each kept prepared and read in place through
// its code's index, so that a new item only reopens them.
constexpr const char* kLinesOfItem[] = {
    " select Pro_No , Pro_Qty, Stk_Post from order1 where pro_No = :mPro_No and stk_post = 2.00 ",
    " select Pro_No , Pro_Qty, Stk_Post from invoice1 where pro_No = :mPro_No and stk_post = 1.00 ",
    " select V_Code , Qty , Stk_Post , Stk_Ret from v_rent where V_Code = :mPro_No and stk_post = "
    "1.00 "};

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

rz::TRZQuery& PreparedOn(rz::TRZQuery& query, const std::string& alias, const char* statement) {
  query.SetDatabaseName(alias);
  query.SetSQL(statement);
  query.Prepare();
  return query;
}

// Opens the prepared query for the item and calls `row` with each row;
// the query is closed afterwards, also after an error.
template <typename Row>
void ForEachRow(rz::TRZQuery& query, const std::string& pro_no, Row row) {
  query.ParamByName("mPro_No").SetAsString(pro_no);
  query.Open();
  try {
    for (query.First(); !query.Eof(); query.Next()) row(query);
  } catch (...) {
    query.Close();
    throw;
  }
  query.Close();
}

// The item's intake, sold and out sums through a query prepared with
// kSumsOfItem.
void ReadSums(rz::TRZQuery& query, const std::string& pro_no, double& intake, double& sold,
              double& out) {
  double* const parts[] = {&intake, &sold, &out};
  for (double* part : parts) *part = 0;
  ForEachRow(query, pro_no, [&](rz::TRZQuery& row) {
    const int32_t part = row.Fields()[0]->AsInteger();
    if (part >= 1 && part <= 3) *parts[part - 1] = row.Fields()[1]->AsFloat();
  });
}

}  // namespace

ItemStock StockOfItem(const std::string& alias, const std::string& pro_no) {
  ItemStock stock;
  rz::TRZQuery query;
  // The item's own row is read in place through the code's index.
  query.SetRequestLive(true);
  ForEachRow(PreparedOn(query, alias, kProTotal), pro_no,
             [&](rz::TRZQuery& row) { stock.pro_total += row.Fields()[0]->AsFloat(); });
  query.SetRequestLive(false);
  ReadSums(PreparedOn(query, alias, kSumsOfItem), pro_no, stock.intake, stock.sold, stock.out);
  return stock;
}

void StockSums::ReadItem(const std::string& alias, const std::string& pro_no) {
  const std::string code = FoldedCode(pro_no);
  if (every_item_ || by_code_.contains(code)) return;
  if (!item_queries_[0] || item_queries_[0]->DatabaseName() != alias) {
    for (size_t i = 0; i < item_queries_.size(); ++i) {
      item_queries_[i] = std::make_unique<rz::TRZQuery>();
      item_queries_[i]->SetRequestLive(true);
      PreparedOn(*item_queries_[i], alias, kLinesOfItem[i]);
    }
  }
  Sums sums;
  double* const parts[] = {&sums.intake, &sums.sold, &sums.out};
  for (size_t i = 0; i < item_queries_.size(); ++i) {
    ForEachRow(*item_queries_[i], pro_no,
               [&](rz::TRZQuery& row) { *parts[i] += row.Fields()[1]->AsFloat(); });
  }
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
