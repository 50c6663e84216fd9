#pragma once

// The bill printouts: the billing note (TprnBill1) and the receipt
// (TReceipt) of the billing window's current group, the list of issued
// bills (TrBillRE) of its list and the list of received bills (TrPbill1,
// the same layout) of the supplier window's groups.
//
// A printout takes what it prints from its window when it starts (the
// window's statement, the current row's key, customer name and address) and
// reads its rows, its totals and the shop once on a connection of its own.
// It never reads the window again, so the window may close while the
// preview is open, and printing from the preview prints the same pages.

#include <memory>
#include <string>

#include "app/trade/billing/bill_statements.h"
#include "app/trade/billing/supplier_bill_groups.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/report/report.h"

namespace app {

enum class BillLayout { kBillingNote, kReceipt, kIssuedBills, kReceivedBills };

// What a printout takes from its window.
struct BillPrintRequest {
  BillLayout layout = BillLayout::kBillingNote;
  // The rows: the group's documents (note, receipt), the listed documents
  // (issued bills) or the groups (received bills).
  BillStatement rows;
  // The window's current list row: its key and (billing) customer name.
  std::string p_bill;
  std::string cust_name;
  // The receipt's customer address line.
  std::string address;
};

class BillPrintout {
 public:
  // Reads the layout, then the rows and (note, receipt) the shop; raises
  // plat::Exception for a missing layout and the engine's errors.
  explicit BillPrintout(BillPrintRequest request);
  ~BillPrintout();
  BillPrintout(const BillPrintout&) = delete;
  BillPrintout& operator=(const BillPrintout&) = delete;

  plat::report::TQuickRep& Report() { return report_; }

 private:
  void ReadRows();
  void SetShopLines();
  void SetCaption(const char* name, const std::string& cp874);

  BillPrintRequest request_;
  plat::report::TQuickRep report_;
  rz::TRZDatabase database_;
  rz::TRZQuery rows_;
  rz::TRZQuery shop_;
  std::unique_ptr<SupplierBillGroups> groups_;
  double total_ = 0;
};

// Creates the printout and shows its preview; it frees itself when the
// preview closes. Errors pass to the caller, with nothing left open.
void PreviewBill(BillPrintRequest request);

}  // namespace app
