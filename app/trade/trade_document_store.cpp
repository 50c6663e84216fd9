/*
 * Reads and writes the trade documents of one kind, each a header row with its line rows, in the
 * two tables chosen by that kind. A line save takes its locks first, tests the stock if the line
 * moves any, prices the line, and then writes it and the header's totals in one transaction, so
 * the two change together. A new document is inserted with its first line and gets its number
 * inside that transaction. Failures come out as exceptions, and the caller's header is replaced
 * only after a successful write.
 */
#include "app/trade/trade_document_store.h"

#include <utility>

#include "app/shop/stock_on_hand.h"
#include "app/trade/trade_kind.h"
#include "app/trade/trade_statement.h"
#include "engine/sql/query.h"
#include "platform/rtl/exception.h"

namespace app {
namespace {

using trade::Param;

// Decides both the kind of SQL parameter a header column gets and whether it is read and preset as
// text or as a number.
enum class ColumnType { kText, kFloat, kInteger };
// One entry serves reading, presetting and writing: the name is the header's key as it stands, and
// in lower case it gives the SQL column and its parameter, so INV_NO is written as
// inv_no=:pinv_no.
struct HeaderColumn {
  const char* name;
  ColumnType type;
};

// Short names to keep the table below readable; kInteger is written out because only FG_OK uses
// it.
constexpr ColumnType T = ColumnType::kText;
constexpr ColumnType F = ColumnType::kFloat;
// The header columns in table order, with the type their parameter takes.
constexpr HeaderColumn kHeaderColumns[] = {{"INV_NO", T},
                                           {"OF_NO", T},
                                           {"RET_NO", T},
                                           {"REF_BILL", T},
                                           {"P_BILL", T},
                                           {"INV_TYPE", T},
                                           {"INV_DATE", T},
                                           {"INV_TIME", T},
                                           {"WARN_DATE", T},
                                           {"RET_DATE", T},
                                           {"CUST_NO", T},
                                           {"CUST_NAME", T},
                                           {"CUST_CARD", T},
                                           {"CUST_BIRTH", T},
                                           {"SALE_NO", T},
                                           {"SALE_NAME", T},
                                           {"REF_ORDER", T},
                                           {"TAX_RATE", F},
                                           {"TOTAL", F},
                                           {"DISCOUNT", F},
                                           {"TAX", F},
                                           {"SUM_TOTAL", F},
                                           {"DUE_DATE", T},
                                           {"GET_BILL", T},
                                           {"FG_BILL", F},
                                           {"GET_MONEY", T},
                                           {"FG_MONEY", F},
                                           {"MONEY_OK", T},
                                           {"FG_OK", ColumnType::kInteger},
                                           {"CUST_CRE", T},
                                           {"CUST_DISC", F},
                                           {"EARN", F},
                                           {"ID_CODE2", T},
                                           {"ID_CODE3", T},
                                           {"ID_CODE4", T},
                                           {"ID_CODE1", T},
                                           {"FP", T},
                                           {"FG_END", T},
                                           {"FG_BYE", T}};

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A null column counts as 0, so rows with unfilled amounts can still be summed.
double FloatOf(rz::TRZQuery& query, const char* column) {
  plat::TField* field = query.FieldByName(column);
  return field->IsNull() ? 0 : field->AsFloat();
}

// Expects a row with all the line table's columns. Whole numbers go through FloatOf too, so that a
// null gives 0.
TradeLine LineOf(rz::TRZQuery& query) {
  TradeLine line;
  const auto text = [&](const char* column) { return query.FieldByName(column)->AsString(); };
  line.auto_id = static_cast<int32_t>(FloatOf(query, "AUTO"));
  line.inv_no = text("INV_NO");
  line.pro_no = text("PRO_NO");
  line.pro_name = text("PRO_NAME");
  line.attrib = text("ATTRIB");
  line.attrib2 = text("ATTRIB2");
  line.pro_qty = FloatOf(query, "PRO_QTY");
  line.pro_unit = text("PRO_UNIT");
  line.unit_price = FloatOf(query, "UNIT_PRICE");
  line.earn = FloatOf(query, "EARN");
  line.warn_date = text("WARN_DATE");
  line.discount = FloatOf(query, "DISCOUNT");
  line.v_status = text("V_STATUS");
  line.price = FloatOf(query, "PRICE");
  line.s_price = FloatOf(query, "S_PRICE");
  line.fg_bill = static_cast<int32_t>(FloatOf(query, "FG_BILL"));
  line.p_bill = text("P_BILL");
  line.tax_rate = FloatOf(query, "TAX_RATE");
  line.tax = FloatOf(query, "TAX");
  line.total = FloatOf(query, "TOTAL");
  line.cut_stock = text("CUT_STOCK");
  line.stk_post = FloatOf(query, "STK_POST");
  return line;
}

// Each name is "p" followed by the column name, and WriteLine cuts that letter off to get the
// column back: "pp_bill" gives p_bill. The order must be that of kLineColumns. The document number
// and auto are left out because WriteLine adds them where they belong.
std::vector<Param> LineParams(const TradeLine& line) {
  return {Param::Text("ppro_no", line.pro_no),
          Param::Text("ppro_name", line.pro_name),
          Param::Text("pattrib", line.attrib),
          Param::Text("pattrib2", line.attrib2),
          Param::Float("ppro_qty", line.pro_qty),
          Param::Text("ppro_unit", line.pro_unit),
          Param::Float("punit_price", line.unit_price),
          Param::Float("pearn", line.earn),
          Param::Text("pwarn_date", line.warn_date),
          Param::Float("pdiscount", line.discount),
          Param::Text("pv_status", line.v_status),
          Param::Float("pprice", line.price),
          Param::Float("ps_price", line.s_price),
          Param::Integer("pfg_bill", line.fg_bill),
          Param::Text("pp_bill", line.p_bill),
          Param::Float("ptax_rate", line.tax_rate),
          Param::Float("ptax", line.tax),
          Param::Float("ptotal", line.total),
          Param::Text("pcut_stock", line.cut_stock),
          Param::Float("pstk_post", line.stk_post)};
}

// Takes a save's lock; raises, with nothing written, when it cannot be had.
void RequireHeld(const TableWriteLock& lock, const char* table) {
  if (!lock.Held()) throw plat::Exception(std::string("Table is locked: ") + table);
}

// An insert pairs these names with the LineParams values by position, so a column added or moved
// here must be added or moved there too.
constexpr char kLineColumns[] =
    "pro_no,pro_name,attrib,attrib2,pro_qty,pro_unit,unit_price,earn,warn_date,discount,"
    "v_status,price,s_price,fg_bill,p_bill,tax_rate,tax,total,cut_stock,stk_post";

}  // namespace

// Gives every header column a value, empty text or 0, so that WriteHeader finds each one it
// writes. The number stays empty until InsertDocument assigns it.
TradeHeader NewTradeHeader(int32_t kind, const std::string& vat_mode, const std::string& date) {
  TradeHeader header;
  for (const HeaderColumn& column : kHeaderColumns) {
    if (column.type == ColumnType::kText) {
      header.Set(column.name, std::string());
    } else {
      header.Set(column.name, 0.0);
    }
  }
  // These come after the loop, which would otherwise blank them again.
  header.Set("INV_TYPE", KindDigit(kind));
  header.Set("FP", vat_mode);
  header.Set("INV_DATE", date);
  return header;
}

// Only a pointer to the database is kept, so the database must outlive the store.
TradeDocumentStore::TradeDocumentStore(rz::TRZDatabase& database, int32_t kind)
    : database_(&database), kind_(kind) {}

// Gives nothing when no header has that number. The result holds every column of the table, so it
// can be changed and handed to UpdateHeader, which writes them all back.
std::optional<TradeHeader> TradeDocumentStore::ReadHeader(const std::string& inv_no) {
  rz::TRZQuery query;
  query.SetDatabaseName(database_->DatabaseName());
  trade::RunStatement(
      query,
      {std::string(" select * from ") + HeaderTable(kind_) + " ", " where inv_no =:p_inv_no "},
      {Param::Text("p_inv_no", inv_no)}, true);
  if (query.IsEmpty()) return std::nullopt;
  TradeHeader header;
  for (const HeaderColumn& column : kHeaderColumns) {
    if (column.type == ColumnType::kText) {
      header.Set(column.name, query.FieldByName(column.name)->AsString());
    } else {
      header.Set(column.name, FloatOf(query, column.name));
    }
  }
  return header;
}

// Lines come in the order of auto; a document without lines, or an unknown number, gives an empty
// list.
std::vector<TradeLine> TradeDocumentStore::ReadLines(const std::string& inv_no) {
  rz::TRZQuery query;
  query.SetDatabaseName(database_->DatabaseName());
  trade::RunStatement(query,
                      {std::string(" select * from ") + LineTable(kind_) + " ",
                       " where inv_no =:m_inv_no ", " order by auto "},
                      {Param::Text("m_inv_no", inv_no)}, true);
  std::vector<TradeLine> lines;
  for (; !query.Eof(); query.Next()) lines.push_back(LineOf(query));
  return lines;
}

// Adds the totals up afresh from the stored lines, so it must run after the line change and in the
// same transaction. With lines of 2 and 3 pieces at 53.50 that include 7% VAT, the sum is 267.50,
// made of 250.00 and 17.50 tax. The discount written is the one TotalsOfLines returns, which can
// differ from the one passed in.
DocumentTotals TradeDocumentStore::RewriteTotals(const std::string& inv_no,
                                                 double document_discount) {
  const DocumentTotals totals = TotalsOfLines(kind_, ReadLines(inv_no), document_discount);
  rz::TRZQuery update;
  update.SetDatabaseName(database_->DatabaseName());
  trade::RunStatement(
      update,
      {std::string(" update ") + HeaderTable(kind_) + " ", " set ",
       " total=:ptotal,discount=:pdiscount,tax=:ptax,sum_total=:psum_total ",
       " where inv_no =:pinv_no "},
      {Param::Float("ptotal", totals.total), Param::Float("pdiscount", totals.discount),
       Param::Float("ptax", totals.tax), Param::Float("psum_total", totals.sum_total),
       Param::Text("pinv_no", inv_no)},
      false);
  return totals;
}

// The write locks of a line save or delete in the lock order
// (table_write_lock.h): the stock lock when the line moves stock, the line
// table, the header table. Raises, with nothing written, when one cannot
// be had. Held, the save's own reads and writes wait for no other copy.
class TradeDocumentStore::SaveLocks {
 public:
  // Each lock is put in its member before it is tested. If a later one cannot be had, the
  // exception destroys the members already filled, and the locks taken so far go with them.
  SaveLocks(rz::TRZDatabase& database, int32_t kind, const LockPatience& patience, bool stock) {
    if (stock) RequireHeld(stock_.emplace(database, patience), "product");
    RequireHeld(lines_.emplace(database, LineTable(kind), patience), LineTable(kind));
    RequireHeld(headers_.emplace(database, HeaderTable(kind), patience), HeaderTable(kind));
  }

 private:
  // Members are destroyed in reverse order, so the locks are given up header first and stock last.
  std::optional<StockLock> stock_;
  std::optional<TableWriteLock> lines_;
  std::optional<TableWriteLock> headers_;
};

// Runs the change and commits, or rolls back and passes the exception on; a failing commit is
// handled the same way. The change must return a value, and must throw to be undone: an empty
// result is still committed.
template <typename Change>
auto TradeDocumentStore::InTransaction(const Change& change) {
  database_->StartTransaction();
  try {
    auto result = change();
    database_->Commit(true);
    return result;
  } catch (...) {
    database_->Rollback();
    throw;
  }
}

// Repeats the window's stock test with figures read now. SaveLine and InsertDocument call it with
// the stock lock held, so the answer still holds when the line is written.
bool TradeDocumentStore::StockAllows(const TradeLine& line) {
  double stored = 0;
  if (line.auto_id != 0) {
    for (const TradeLine& old : ReadLines(line.inv_no)) {
      // The old quantity counts only if that line moved stock of this same item. Editing a stored
      // line of 2 pieces gives 2; a new line, or one that was free text before, gives 0.
      if (old.auto_id == line.auto_id && old.stk_post != 0 && old.pro_no == line.pro_no) {
        stored = old.pro_qty;
      }
    }
  }
  const double shown = StockOfItem(database_->DatabaseName(), line.pro_no).OnHand();
  return RemainingStock(kind_, shown, stored, line.pro_qty) >= 0;
}

TradeLine TradeDocumentStore::Priced(const TradeLine& line, const std::string& vat_mode) const {
  TradeLine priced = line;
  const LineAmounts amounts =
      LineAmountsFor(kind_, line.v_status.empty() ? vat_mode : line.v_status, line.pro_qty,
                     line.unit_price, line.discount);
  priced.price = amounts.price;
  priced.tax = amounts.tax;
  priced.total = amounts.total;
  return priced;
}

// A line with auto_id 0 is inserted, any other updates the row with that auto. The amounts are
// written as given, so the line must have been through Priced.
void TradeDocumentStore::WriteLine(const TradeLine& line) {
  rz::TRZQuery write;
  write.SetDatabaseName(database_->DatabaseName());
  std::vector<Param> params = LineParams(line);
  if (line.auto_id == 0) {
    std::string values;
    for (const Param& param : params) values += (values.empty() ? ":" : ",:") + param.name;
    // Added after the value list is built, because the insert names inv_no separately at its end.
    params.push_back(Param::Text("pinv_no", line.inv_no));
    trade::RunStatement(
        write,
        {std::string(" insert into ") + LineTable(kind_) + " ",
         std::string(" (") + kLineColumns + ",inv_no) ", " values ", " (" + values + ",:pinv_no) "},
        params, false);
    return;
  }
  std::string sets;
  for (const Param& param : params) {
    // Builds pairs such as pro_no=:ppro_no. The document number is not among them, so an update
    // leaves the line in its document.
    sets += (sets.empty() ? "" : ",") + param.name.substr(1) + "=:" + param.name;
  }
  params.push_back(Param::Integer("pauto", line.auto_id));
  trade::RunStatement(
      write,
      {std::string(" update ") + LineTable(kind_) + " ", " set ", sets, " where auto =:pauto "},
      params, false);
}

// The order is what keeps the stock right: the locks come first, so no other copy can sell the
// pieces between the test and the write. EStockShort is raised before the transaction starts and
// leaves nothing to undo. The locks were taken outside the transaction and are held until it has
// ended.
DocumentTotals TradeDocumentStore::SaveLine(const TradeLine& line, const std::string& vat_mode,
                                            double document_discount) {
  const SaveLocks locks(*database_, kind_, patience_, line.stk_post != 0);
  if (line.stk_post != 0 && !StockAllows(line)) throw EStockShort();
  const TradeLine priced = Priced(line, vat_mode);
  return InTransaction([&] {
    WriteLine(priced);
    return RewriteTotals(line.inv_no, document_discount);
  });
}

// Removes the line and rewrites the totals in one transaction; no stock test is made. The row is
// found by auto_id alone, so inv_no must be the document the line belongs to, as it decides whose
// totals are rewritten.
DocumentTotals TradeDocumentStore::DeleteLine(const std::string& inv_no, int32_t auto_id,
                                              double document_discount) {
  const SaveLocks locks(*database_, kind_, patience_, false);
  return InTransaction([&] {
    rz::TRZQuery remove;
    remove.SetDatabaseName(database_->DatabaseName());
    trade::RunStatement(
        remove, {std::string(" delete from ") + LineTable(kind_) + " ", " where auto =:q_inv_id "},
        {Param::Integer("q_inv_id", auto_id)}, false);
    return RewriteTotals(inv_no, document_discount);
  });
}

// One pass over the column table builds the parameters and the three lists, so insert and update
// cover the same columns. The header must hold them all, and an update overwrites them all,
// changed or not.
void TradeDocumentStore::WriteHeader(const TradeHeader& header, bool insert) {
  std::vector<Param> params;
  std::string names;
  std::string values;
  std::string sets;
  for (const HeaderColumn& column : kHeaderColumns) {
    const std::string name = Lower(column.name);
    const std::string param = "p" + name;
    switch (column.type) {
      case ColumnType::kText:
        params.push_back(Param::Text(param, header.Text(column.name)));
        break;
      case ColumnType::kFloat:
        params.push_back(Param::Float(param, header.Number(column.name)));
        break;
      case ColumnType::kInteger:
        // The header keeps numbers as floating point, so a whole-number column is converted here.
        params.push_back(Param::Integer(param, static_cast<int32_t>(header.Number(column.name))));
        break;
    }
    const char* comma = names.empty() ? "" : ",";
    names += comma + name;
    // The brackets make a std::string first; without them two character pointers would be added,
    // which does not compile.
    values += comma + (":" + param);
    sets += comma + name + "=:" + param;
  }
  rz::TRZQuery write;
  write.SetDatabaseName(database_->DatabaseName());
  const std::string table = HeaderTable(kind_);
  if (insert) {
    trade::RunStatement(
        write,
        {" insert into " + table + " ", " (" + names + ") ", " values ", " (" + values + ") "},
        params, false);
  } else {
    // The number in the where clause is the same parameter as in the set list, so an update cannot
    // renumber a document.
    trade::RunStatement(write,
                        {" update " + table + " ", " set ", sets, " where inv_no =:pinv_no "},
                        params, false);
  }
}

// Used both for the first-number question and for assigning the number, so the two refer to the
// same series.
DocumentKind TradeDocumentStore::NumberedKind() const {
  return IsSaleKind(kind_) ? DocumentKind::kSale : DocumentKind::kIntake;
}

std::optional<std::string> TradeDocumentStore::AskFirstSerialWhenFirst(const std::string& head5) {
  // The app:: is needed because this method's own name hides the free function. The answer is
  // meant to be passed to InsertDocument as first_serial, so that no lock of that save is held
  // while the clerk is asked.
  return app::AskFirstSerialWhenFirst(*database_, NumberedKind(), head5);
}

// Stores a new document with its first line, or nothing at all: a refusal for stock comes before
// the transaction, and a failure in it rolls back header and line. Without a number it returns
// nothing and leaves the caller's header as it was. In the tests the first serial 001007 gives
// SALE2001007, and the next document gets SALE2001008.
std::optional<DocumentTotals> TradeDocumentStore::InsertDocument(
    TradeHeader& header, const std::string& head5, const TradeLine& first_line,
    const std::string& vat_mode, double document_discount,
    const std::optional<std::string>& first_serial) {
  const SaveLocks locks(*database_, kind_, patience_, first_line.stk_post != 0);
  if (first_line.stk_post != 0 && !StockAllows(first_line)) throw EStockShort();
  TradeLine line = Priced(first_line, vat_mode);
  // Nothing is stored yet that could be read back, so the totals are taken from the one priced
  // line.
  const DocumentTotals totals = TotalsOfLines(kind_, {line}, document_discount);
  // The number and totals go into a copy, so after a failure the caller still has its unnumbered
  // header and can try again.
  TradeHeader numbered = header;
  const std::optional<std::string> number = InTransaction([&] {
    return AssignDocumentNumber(
        *database_, NumberedKind(), head5,
        [&](const std::string& new_number) {
          // The number must be in the header before it is written and in the line before
          // WriteLine, since that is what ties the two rows together.
          numbered.Set("INV_NO", new_number);
          CompleteHeader(numbered, totals);
          WriteHeader(numbered, true);
          line.inv_no = new_number;
          WriteLine(line);
        },
        first_serial);
  });
  if (!number) return std::nullopt;
  header = std::move(numbered);
  return totals;
}

// The totals are worked out from the lines stored now, under the locks, so a line another copy has
// added is counted. Only the header row is written, in a single statement, and the caller's header
// takes the completed values after that has succeeded.
void TradeDocumentStore::UpdateHeader(TradeHeader& header, double document_discount) {
  const SaveLocks locks(*database_, kind_, patience_, false);
  TradeHeader completed = header;
  CompleteHeader(completed,
                 TotalsOfLines(kind_, ReadLines(completed.Text("INV_NO")), document_discount));
  WriteHeader(completed, false);
  header = std::move(completed);
}

bool TradeDocumentStore::HasLines(const std::string& inv_no) { return !ReadLines(inv_no).empty(); }

// Deletes only a header without lines and returns false when there are some. The lines are looked
// for after the locks are taken, so no other copy can add one before the delete. True does not
// prove that a header with that number existed.
bool TradeDocumentStore::DeleteDocument(const std::string& inv_no) {
  const SaveLocks locks(*database_, kind_, patience_, false);
  if (HasLines(inv_no)) return false;
  rz::TRZQuery remove;
  remove.SetDatabaseName(database_->DatabaseName());
  trade::RunStatement(
      remove,
      {std::string(" delete from ") + HeaderTable(kind_) + " ", " where inv_no =:d_inv_no "},
      {Param::Text("d_inv_no", inv_no)}, false);
  return true;
}

}  // namespace app
