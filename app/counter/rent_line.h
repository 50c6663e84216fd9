#pragma once

// Adding one rental line: the member's quota and the item's stock are
// tested and the line inserted while this connection holds the stock lock
// (stock_on_hand.h), so two counters (in one or several copies of the
// program, renting or selling) never both take the last copy and never
// both exceed a quota. The first line of a visit numbers the slip under
// v_rent's lock besides (document_number.h), so no two visits share a slip.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/shop/database/table_write_lock.h"
#include "engine/components/database.h"
#include "platform/rtl/date_time.h"

namespace app {

// The item as the counter read it from product.
struct RentedItem {
  std::string code;          // PRO_NO
  std::string name;          // PRO_NAME
  double list_price = 0;     // PRO_RPRICE, to 4 decimals
  double deposit = 0;        // EARN per unit, to 4 decimals
  int32_t rental_days = 0;   // RENT_D
  double fine_per_unit = 0;  // FINE_C
};

struct NewRentalLine {
  std::string member;  // CUST_NO
  RentedItem item;
  int32_t quantity = 1;
  double discount = 0;   // the member's grade discount, per cent
  std::string type_vat;  // veltosys.TYPE_VAT
  plat::TDateTime today = 0;
  // The visit's slip number; empty when the line is the visit's first and
  // the slip is numbered under `head5`.
  std::string rent_bill;
  std::string head5;
  // The first serial of a head that numbers nothing yet, asked before the
  // line's locks are taken (AskFirstSerialWhenFirst); none: not asked.
  std::optional<std::string> first_serial;
};

enum class RentOutcome {
  kAdded,
  kQuotaUsedUp,       // quota - units out - quantity < 0
  kStockShort,        // stock on hand below the quantity
  kNotNumbered,       // no slip number (the reason has been shown)
  kChangedElsewhere,  // a corrected line another copy changed since it was read
  kDeletedElsewhere,  // a corrected line another copy deleted
  kOnReturnSlip,      // the line carries a return slip the write is not of
  kRefused,           // another copy held a lock the line needed past the wait
  kFailed,            // any other failure; `failure` says what happened
};

struct RentResult {
  RentOutcome outcome = RentOutcome::kRefused;
  std::string rent_bill;  // the slip the line went under
  std::exception_ptr failure;  // of kFailed, the failure as it was raised
  std::string return_bill;     // of kOnReturnSlip, the return slip the line carries
};

// Whether the line was refused for what another copy did to it meanwhile
// (changed, deleted or returned it): the window shows the lines as stored.
inline bool IsChangedElsewhere(const RentResult& result) {
  return result.outcome == RentOutcome::kChangedElsewhere ||
         result.outcome == RentOutcome::kDeletedElsewhere ||
         result.outcome == RentOutcome::kOnReturnSlip;
}

// Reads the item (product row of `code`); false when there is none. Engine
// errors pass.
bool ReadRentedItem(const std::string& alias, const std::string& code, RentedItem& item);

// Tests and inserts the line through `database` (its alias names the
// statements' component). Nothing is written unless the outcome is kAdded;
// kRefused when the stock lock could not be had within `patience` or a
// statement met another copy's lock past the wait.
RentResult AddRentalLine(rz::TRZDatabase& database, const NewRentalLine& line,
                         const LockPatience& patience = kInteractiveSave);

// A correction of the stored line `replaced` to `line` (its member, item
// and quantity), made from the line as it read `as_read` (LineValues of
// rental_line_fields.h): while the stock lock and v_rent's write lock are
// held, the stored line is compared with `as_read` (kChangedElsewhere,
// kDeletedElsewhere; kOnReturnSlip once it is returned), tested as a new
// line is, with the stored line's
// units back in stock and off the quota, and `write` (which rewrites the
// line) run. kAdded when written; nothing is written otherwise. Exceptions
// of `write` end as kRefused or kFailed.
RentResult CorrectRentalLine(rz::TRZDatabase& database, const NewRentalLine& line, int32_t replaced,
                             const std::vector<std::string>& as_read,
                             const std::function<void()>& write,
                             const LockPatience& patience = kInteractiveSave);

// A write of the listed line `id` other than a correction (its delete,
// the cancel of its return), made from the line as the window listed it
// (`as_read`, LineValues of the list) for the return slip `return_bill`
// (empty: the rental slip's line, not returned): while v_rent's write lock
// is held, `write` runs only when the stored line still carries that
// return slip and holds what was listed. kAdded when written; nothing is
// written otherwise: kOnReturnSlip when the line carries another return
// slip (a line returned is no longer its rental slip's to delete, nor
// another return slip's to cancel), kChangedElsewhere or kDeletedElsewhere
// when another copy changed or deleted it, kRefused or kFailed as for
// CorrectRentalLine.
RentResult WriteListedLine(rz::TRZDatabase& database, int32_t id,
                           const std::vector<std::string>& as_read, const std::string& return_bill,
                           const std::function<void()>& write,
                           const LockPatience& patience = kInteractiveSave);

}  // namespace app
