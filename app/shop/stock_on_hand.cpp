#include "app/shop/stock_on_hand.h"

#include <array>
#include <cctype>

#include "app/shop/database/kept_by_database.h"
#include "engine/components/session.h"
#include "engine/sql/query.h"
#include "platform/data/component.h"

namespace app {
namespace {

// The item's PRO_TOTAL, then the rule's three statements in the order of
// the Sums fields. Each is read in place through its code's index and kept
// prepared, so that the next item only reopens it; the window adds up a
// statement's rows in the order a SUM over them would.
constexpr const char* kItemStatements[] = {
    " select Pro_Total from product where pro_No = :mPro_No ",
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

constexpr char kKeptName[] = "ItemStockStatements";

// The item statements of one database component, owned by it when it is
// one: they close when it closes (and are prepared again at their next
// use) and are freed with it. Building the statements again for every item
// was half of showing an item in the register.
class ItemStatements : public plat::TComponent {
 public:
  ItemStatements(plat::TComponent* owner, const std::string& alias)
      : plat::TComponent(owner), alias_(alias) {}

  // The item's figures; `with_total` false leaves pro_total 0. The reads
  // are one span of the connection's, so that on a shared file each table
  // is locked once, and read again when the span had to let go of its
  // locks, so that the figures are of one moment.
  ItemStock Read(const std::string& pro_no, bool with_total) {
    for (size_t i = 0; i < queries_.size(); ++i) {
      if (queries_[i].Prepared()) continue;
      queries_[i].SetDatabaseName(alias_);
      queries_[i].SetRequestLive(true);
      queries_[i].SetSQL(kItemStatements[i]);
      queries_[i].Prepare();
    }
    return plat::TDataSet::ReadSpan::Consistent(queries_[0], [&] {
      ItemStock stock;
      if (with_total) {
        ForEachRow(queries_[0], pro_no,
                   [&](rz::TRZQuery& row) { stock.pro_total += row.Fields()[0]->AsFloat(); });
      }
      double* const parts[] = {&stock.intake, &stock.sold, &stock.out};
      for (size_t i = 0; i < 3; ++i) {
        ForEachRow(queries_[i + 1], pro_no,
                   [&](rz::TRZQuery& row) { *parts[i] += row.Fields()[1]->AsFloat(); });
      }
      return stock;
    });
  }

 private:
  std::string alias_;
  std::array<rz::TRZQuery, 4> queries_;
};

// Reads the item through the statements the database component of `alias`
// keeps, or through statements made for this item alone where no component
// of that name is there to keep them.
ItemStock ReadItemOf(const std::string& alias, const std::string& pro_no, bool with_total) {
  rz::TRZDatabase* database = rz::GetDefaultSession().FindDatabase(alias);
  if (database == nullptr || database->Temporary()) {
    return ItemStatements(nullptr, alias).Read(pro_no, with_total);
  }
  return KeptBy<ItemStatements>(*database, kKeptName,
                                [&] { return new ItemStatements(database, alias); })
      .Read(pro_no, with_total);
}

}  // namespace

ItemStock StockOfItem(const std::string& alias, const std::string& pro_no) {
  return ReadItemOf(alias, pro_no, true);
}

void StockSums::ReadItem(const std::string& alias, const std::string& pro_no) {
  const std::string code = FoldedCode(pro_no);
  if (every_item_ || by_code_.contains(code)) return;
  const ItemStock stock = ReadItemOf(alias, pro_no, false);
  by_code_[code] = Sums{stock.intake, stock.sold, stock.out};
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
