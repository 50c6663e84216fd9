#pragma once

// The printed lists of the trade parties: form Trep_party.
// The printed lists of the trade customers (Trep_cust) and of the suppliers
// (Trep_supply): one layout over either table, by name, each party with its
// contact line below it.

#include <string>

#include "app/registers/parties/party_kind.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/data/dataset.h"
#include "platform/report/report.h"

namespace app {

class PartyList {
 public:
  // `kind` is kCustomer or kSupplier. The list reads its table when it runs.
  explicit PartyList(PartyKind kind);
  ~PartyList();

  plat::report::TQuickRep& QuickRep1() { return quickrep1_; }

 private:
  const char* table_;
  rz::TRZDatabase database_;
  rz::TRZQuery query1_;
  plat::report::TQuickRep quickrep1_;
};

// The contact line of the party `row` stands on (code page 874): address,
// province, postcode, " Tel. " phone and " Fax. " fax, each trimmed and left
// out when blank.
std::string ContactLine(plat::TDataSet& row);

// Preview the list in a window of its own; the list frees itself when the
// preview closes.
void PreviewCustomerList();
void PreviewSupplierList();

}  // namespace app
