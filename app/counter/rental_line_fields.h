#pragma once

// The fields through which the counter's lists and the slips read rental
// lines (v_rent): one persistent field per listed column, of the column's
// type, and the calculated fields the screens and slips show:
//   sum_price  PRICE x QTY, the price taken to 4 decimals and the product
//              rounded to 4 (when PRICE and QTY are listed);
//   sum_earn   EARN x QTY (when EARN and QTY are listed);
//   <date column>_TH  the date as dd/mm/yyyy in the Buddhist era, empty for
//              no date (for each of D_BORROW, D_LIMIT, D_RETURN listed).

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/data/dataset.h"

namespace app {

// Every column of v_rent, in the table's order.
extern const std::initializer_list<const char*> kAllLineColumns;

// Adds the fields to the closed `lines` (owned by `owner`) and sets its
// OnCalcFields. Raises std::invalid_argument for a name not of v_rent.
void AddRentalLineFields(plat::TComponent& owner, plat::TDataSet& lines,
                         std::initializer_list<const char*> columns = kAllLineColumns);

// The current row's value of every column of v_rent, in full (numbers and
// dates to their last digit), as texts, with a mark for the columns that
// `lines` does not list: two readings of a line through fields of
// AddRentalLineFields are equal exactly when nothing of the line changed
// between them.
std::vector<std::string> LineValues(plat::TDataSet& lines);

// Whether the line read whole as `stored` still holds the values `listed`
// (LineValues of a list that may show only some columns) had.
bool SameAsListed(const std::vector<std::string>& stored, const std::vector<std::string>& listed);

// The Thai date text of a date field; empty for an empty date.
std::string ThaiDateOfField(plat::TField& field);

}  // namespace app
