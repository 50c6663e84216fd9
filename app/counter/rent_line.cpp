/*
 * Tests rental lines against quota and stock and writes them to v_rent, each under the locks that
 * keep its tests true until the write. Adding and correcting go through UnderStockLock and
 * TestLine, while other writes of a listed line need only v_rent's write lock. A test that fails
 * throws LineRefused, which skips the write and is turned into a RentResult by Outcome, as are
 * lock failures and other errors. Where both locks are taken here, the stock lock comes first; a
 * new path must keep that order or two copies could wait for each other.
 */
#include "app/counter/rent_line.h"

#include <cmath>
#include <exception>
#include <functional>
#include <optional>

#include "app/counter/counter_statement.h"
#include "app/counter/rental_line_fields.h"
#include "app/counter/rental_money.h"
#include "app/shop/database/shop_error_text.h"
#include "app/shop/document_number.h"
#include "app/shop/shop_codes.h"
#include "app/shop/stock_on_hand.h"

namespace app {
namespace {

// Used both to compute the amounts and as the stored TAX_RATE, so a line records the rate its tax
// was worked out with.
constexpr double kTaxRate = 7;

// Rounds to four decimals, halves away from zero: 12.34567 becomes 123456.7, then 123457, then
// 12.3457.
double Currency(double value) { return std::round(value * 10000) / 10000; }

// A test that refuses the line; thrown out of the numbering's writer so
// that nothing is numbered.
struct LineRefused {
  RentOutcome outcome;
  // Filled only with kOnReturnSlip; the other refusals leave it empty.
  std::string return_bill = {};
};

// Goes from the member to the grade and from the grade to its other_unit. A grade without a row
// gives 0, so TestLine then refuses a quantity of 1 or more.
double QuotaOf(rz::TRZQuery& query, const std::string& member) {
  OpenStatement(query, {" select cust_group from customer_rent ", " where cust_no =:q_code "},
                {CounterParam::Text("q_code", member)});
  // Copied out first, because the same query is reopened for the grade.
  const std::string grade = query.FieldByName("cust_group")->AsString();
  OpenStatement(query, {" select other_unit  from grade ", " where grade =:q_grade "},
                {CounterParam::Text("q_grade", grade)});
  const double quota = query.IsEmpty() ? 0 : query.FieldByName("other_unit")->AsFloat();
  query.Close();
  return quota;
}

// The units of the item out with the member, and of them those of line
// `replaced` (0: none).
struct UnitsOut {
  double all = 0;
  double replaced = 0;
};

// Counts only rows of this item with this member, so the quota limits the units of one item and
// not the member's whole visit. With rows of 1 and 2 units out and `replaced` naming the second,
// all is 3 and replaced is 2.
UnitsOut UnitsOutWith(rz::TRZQuery& query, const std::string& member, const std::string& item,
                      int32_t replaced) {
  OpenStatement(query,
                {" select qty, auto from v_rent where stk_post = 1 ", " and v_code =:qv_code ",
                 " and m_code =:qm_code "},
                {CounterParam::Text("qv_code", item), CounterParam::Text("qm_code", member)});
  UnitsOut out;
  for (query.First(); !query.Eof(); query.Next()) {
    const double quantity = query.FieldByName("qty")->AsFloat();
    out.all += quantity;
    if (replaced != 0 && query.FieldByName("auto")->AsInteger() == replaced)
      out.replaced += quantity;
  }
  query.Close();
  return out;
}

// Quota and stock, read under the stock lock; raises LineRefused. The
// units of line `replaced` count as back in stock and off the quota.
void TestLine(rz::TRZQuery& query, const NewRentalLine& line, int32_t replaced = 0) {
  const std::string& alias = query.DatabaseName();
  const UnitsOut out = UnitsOutWith(query, line.member, line.item.code, replaced);
  // With a quota of 3, 3 units out and 2 of them on the replaced line, a corrected quantity of 2
  // gives 3 - (3 - 2) - 2 = 0 and passes. As a new line it would give 3 - 3 - 2 = -2 and be
  // refused. Quota is tested before stock, so a line failing both reports the quota.
  if (QuotaOf(query, line.member) - (out.all - out.replaced) - line.quantity < 0) {
    throw LineRefused{RentOutcome::kQuotaUsedUp};
  }
  // Only the increase must be in stock: raising a line from 2 to 3 units asks for 1. When a
  // correction changes the item or the member, UnitsOutWith does not meet the replaced line,
  // nothing is credited and the full quantity is asked for.
  if (!StockOfItem(alias, line.item.code).Covers(line.quantity - out.replaced)) {
    throw LineRefused{RentOutcome::kStockShort};
  }
}

struct StoredRentalLine {
  std::vector<std::string> values;  // LineValues
  std::string return_bill;          // R_BILL
};

// The stored line `id`; none when there is none.
std::optional<StoredRentalLine> StoredLine(const std::string& alias, int32_t id) {
  // Owns the query and its fields and frees them on return, so only the copied strings leave this
  // function.
  plat::TComponent owner;
  auto* query = new rz::TRZQuery(&owner);
  query->SetDatabaseName(alias);
  AddRentalLineFields(owner, *query);
  OpenStatement(*query, {" select * from v_rent ", " where AUTO =:p_AUTO "},
                {CounterParam::Integer("p_AUTO", id)});
  std::optional<StoredRentalLine> line;
  if (!query->IsEmpty()) line = {LineValues(*query), query->FieldByName("R_BILL")->AsString()};
  query->Close();
  return line;
}

// The outcome of `step`, of the test that refused the line, or of a
// failure.
RentResult Outcome(const std::string& rent_bill, const std::function<RentResult()>& step) {
  // LineRefused does not derive from std::exception, so it needs its own handler. Anything thrown
  // that is neither of the two passes through to the caller.
  RentResult result;
  try {
    return step();
  } catch (const LineRefused& refused) {
    result.outcome = refused.outcome;
    result.return_bill = refused.return_bill;
  } catch (const std::exception& error) {
    result.outcome = IsLockFailure(error) ? RentOutcome::kRefused : RentOutcome::kFailed;
    // The exception must be captured inside the handler; after it, current_exception would no
    // longer give this failure. A lock failure keeps none, as kRefused says enough.
    if (result.outcome == RentOutcome::kFailed) result.failure = std::current_exception();
  }
  // Only failures reach this line, and they report the slip passed in, which is empty when the
  // visit's first line failed.
  result.rent_bill = rent_bill;
  return result;
}

// Runs `step` while the stock lock is held; the outcome of its tests, or
// of a failure.
RentResult UnderStockLock(rz::TRZDatabase& database, const std::string& rent_bill,
                          const LockPatience& patience, const std::function<RentResult()>& step) {
  // The lock is taken inside the guarded step, so an error while taking it also ends as a result.
  // It lives until the step returns or throws, which covers both the tests and the write.
  return Outcome(rent_bill, [&]() -> RentResult {
    const StockLock lock(database, patience);
    if (!lock.Held()) return {RentOutcome::kRefused, rent_bill, {}, {}};
    return step();
  });
}

// Runs `write` while v_rent's write lock is held and the stored line `id`
// carries the return slip `return_bill` and is as the window listed it
// (`as_read`); raises LineRefused when it is not.
RentResult WriteUnchangedLine(rz::TRZDatabase& database, const std::string& rent_bill, int32_t id,
                              const std::vector<std::string>& as_read,
                              const std::string& return_bill, const std::function<void()>& write,
                              const LockPatience& patience) {
  // No other copy writes the line between its comparison and its write.
  const TableWriteLock lines_lock(database, "v_rent", patience);
  if (!lines_lock.Held()) return {RentOutcome::kRefused, rent_bill, {}, {}};
  // Read only once the lock is held; a line read earlier could be changed before `write` runs.
  const std::optional<StoredRentalLine> stored = StoredLine(database.DatabaseName(), id);
  if (!stored) throw LineRefused{RentOutcome::kDeletedElsewhere};
  // Before the comparison: the list shown after a refusal holds the line
  // as returned, and a retry from it must not undo that return.
  if (stored->return_bill != return_bill) {
    throw LineRefused{RentOutcome::kOnReturnSlip, stored->return_bill};
  }
  if (!SameAsListed(stored->values, as_read)) throw LineRefused{RentOutcome::kChangedElsewhere};
  write();
  // Here kAdded means that `write` ran to its end, be it a correction, a delete or a cancel.
  return {RentOutcome::kAdded, rent_bill, {}, {}};
}

// The caller must have run TestLine under the same stock lock, as nothing is tested here. The
// column list and the parameter list run in parallel, so a column added to one needs its parameter
// at the same place in the other.
void InsertLine(rz::TRZQuery& query, const NewRentalLine& line, const std::string& rent_bill) {
  const double price = DiscountedPrice(line.item.list_price, line.discount);
  const LineAmounts amounts = AmountsOf(price, line.quantity, kTaxRate, true, line.type_vat);
  // Drops the time of day, so both dates are whole days: 39000.75 becomes 39000, and with 3 rental
  // days the limit is 39003.
  const plat::TDateTime today = std::floor(line.today);
  ExecStatement(
      query,
      {" insert into v_rent ", " (V_BILL,V_MEDIA,R_BILL,S_BILL, ",
       " V_CODE,V_NAME,M_CODE,D_BORROW,D_LIMIT, ", " QTY,P_PER_U,PRICE,M_DISPER,M_DISBATH, ",
       " M_F_VAT,TAX_RATE,FINE_C,FINE_R,FINE_BATH,EARN, ", " TOTAL,TAX,GRAND_TOTAL, ",
       " STK_POST,STK_RET,F_END,F_OK ) ", " values ", " (:pV_BILL,:pV_MEDIA,:pR_BILL,:pS_BILL, ",
       " :pV_CODE,:pV_NAME,:pM_CODE,:pD_BORROW,:pD_LIMIT, ",
       " :pQTY,:pP_PER_U,:pPRICE,:pM_DISPER,:pM_DISBATH, ",
       " :pM_F_VAT,:pTAX_RATE,:pFINE_C,:pFINE_R,:pFINE_BATH,:pEARN, ",
       " :pTOTAL,:pTAX,:pGRAND_TOTAL, ", " :pSTK_POST,:pSTK_RET,:pF_END,:pF_OK ) "},
      {CounterParam::Text("pV_BILL", rent_bill),
       CounterParam::Text("pV_MEDIA", "5"),
       CounterParam::Text("pR_BILL", ""),
       CounterParam::Text("pS_BILL", ""),
       CounterParam::Text("pV_CODE", line.item.code),
       CounterParam::Text("pV_NAME", line.item.name),
       CounterParam::Text("pM_CODE", line.member),
       CounterParam::Date("pD_BORROW", today),
       CounterParam::Date("pD_LIMIT", today + line.item.rental_days),
       CounterParam::Number("pQTY", line.quantity),
       CounterParam::Number("pP_PER_U", price),
       CounterParam::Number("pPRICE", price),
       CounterParam::Number("pM_DISPER", line.discount),
       CounterParam::Number("pM_DISBATH", 0),
       CounterParam::Text("pM_F_VAT", "1"),
       CounterParam::Number("pTAX_RATE", kTaxRate),
       CounterParam::Number("pFINE_C", line.item.fine_per_unit),
       CounterParam::Number("pFINE_R", 0),
       CounterParam::Number("pFINE_BATH", 0),
       CounterParam::Number("pEARN", line.quantity * line.item.deposit),
       CounterParam::Number("pTOTAL", amounts.total),
       CounterParam::Number("pTAX", amounts.tax),
       CounterParam::Number("pGRAND_TOTAL", amounts.grand_total),
       CounterParam::Number("pSTK_POST", kRentalOut),
       CounterParam::Number("pSTK_RET", 0),
       CounterParam::Text("pF_END", kLineOut),
       CounterParam::Text("pF_OK", "1")});
}

}  // namespace

// Leaves `item` untouched when the product has no row. Price and deposit are rounded to four
// decimals, while a fraction in rent_d is cut off: 3.7 gives 3 days.
bool ReadRentedItem(const std::string& alias, const std::string& code, RentedItem& item) {
  rz::TRZQuery query;
  query.SetDatabaseName(alias);
  OpenStatement(query, {" select * from product", " where pro_no =:p_pro_no "},
                {CounterParam::Text("p_pro_no", code)});
  if (query.IsEmpty()) return false;
  item.code = query.FieldByName("pro_no")->AsString();
  item.name = query.FieldByName("pro_name")->AsString();
  item.list_price = Currency(query.FieldByName("pro_rprice")->AsFloat());
  item.deposit = Currency(query.FieldByName("earn")->AsFloat());
  item.rental_days = static_cast<int32_t>(query.FieldByName("rent_d")->AsFloat());
  item.fine_per_unit = query.FieldByName("fine_c")->AsFloat();
  return true;
}

// An empty rent_bill marks the visit's first line, which gets its number and its row in one step.
// The result carries that number, and passing it as rent_bill puts further lines on the same slip.
RentResult AddRentalLine(rz::TRZDatabase& database, const NewRentalLine& line,
                         const LockPatience& patience) {
  rz::TRZQuery query;
  query.SetDatabaseName(database.DatabaseName());
  return UnderStockLock(database, line.rent_bill, patience, [&]() -> RentResult {
    if (line.rent_bill.empty()) {
      const std::optional<std::string> number = AssignDocumentNumber(
          database, DocumentKind::kRentalSlip, line.head5,
          [&](const std::string& bill) {
            // Tested inside the numbering's writer, so a refusal leaves through
            // AssignDocumentNumber before the row is inserted.
            TestLine(query, line);
            InsertLine(query, line, bill);
          },
          line.first_serial);
      if (!number) return {RentOutcome::kNotNumbered, {}, {}, {}};
      return {RentOutcome::kAdded, *number, {}, {}};
    }
    TestLine(query, line);
    InsertLine(query, line, line.rent_bill);
    return {RentOutcome::kAdded, line.rent_bill, {}, {}};
  });
}

RentResult CorrectRentalLine(rz::TRZDatabase& database, const NewRentalLine& line, int32_t replaced,
                             const std::vector<std::string>& as_read,
                             const std::function<void()>& write, const LockPatience& patience) {
  rz::TRZQuery query;
  query.SetDatabaseName(database.DatabaseName());
  return UnderStockLock(database, line.rent_bill, patience, [&]() -> RentResult {
    // A line being corrected belongs to the rental slip being written,
    // which no return slip has yet.
    return WriteUnchangedLine(
        database, line.rent_bill, replaced, as_read, {},
        [&] {
          // Runs after the stored line was compared, so a line changed elsewhere is reported as
          // such and not as a quota or stock refusal. Throwing here keeps `write` from running.
          TestLine(query, line, replaced);
          write();
        },
        patience);
  });
}

// Takes no stock lock, since neither quota nor stock is tested on this path. The result's
// rent_bill is always empty.
RentResult WriteListedLine(rz::TRZDatabase& database, int32_t id,
                           const std::vector<std::string>& as_read, const std::string& return_bill,
                           const std::function<void()>& write, const LockPatience& patience) {
  return Outcome({}, [&] {
    return WriteUnchangedLine(database, {}, id, as_read, return_bill, write, patience);
  });
}

}  // namespace app
