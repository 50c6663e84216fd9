#pragma once

// The supplier bills' list of groups (one row per group): p_bill, cust_no,
// s_total and the calculated mcustname, the supplier's name looked up in
// supply by cust_no (empty text when no supplier has the code). The window
// and the list of received bills both read their groups through it.

#include <string>

#include "app/trade/billing/bill_statements.h"
#include "engine/sql/query.h"
#include "platform/data/numeric_fields.h"
#include "platform/data/string_fields.h"

namespace app {

class SupplierBillGroups {
 public:
  // The query and its lookup run on the database component of `alias`.
  explicit SupplierBillGroups(const std::string& alias);
  ~SupplierBillGroups();
  SupplierBillGroups(const SupplierBillGroups&) = delete;
  SupplierBillGroups& operator=(const SupplierBillGroups&) = delete;

  rz::TRZQuery& Query1() { return query1_; }
  // Runs `groups` (SupplierGroupsStatement); engine errors pass.
  void Open(const BillStatement& groups) { groups.Open(query1_); }
  void Close();

 private:
  rz::TRZQuery query1_;
  rz::TRZQuery query_temp_;
  plat::TStringField p_bill_{nullptr};
  plat::TStringField cust_no_{nullptr};
  plat::TFloatField s_total_{nullptr};
  plat::TStringField mcustname_{nullptr};
};

}  // namespace app
