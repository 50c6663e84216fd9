#pragma once

// TP_Bill2, billing and collection of credit sales (kind 1, "ใบส่งของ"):
// the sale documents due in a date range with a chosen money status, one
// list row per document; the documents of the current row's bill group
// with their total; one money status saved for the whole group in one
// transaction (bill_status_save.h); and the billing note, receipt and list
// of issued bills, which take a copy of what they print when they start
// (bill_printout.h).

#include <memory>
#include <string>

#include "app/shop/shop_clock.h"
#include "app/trade/billing/bill_printout.h"
#include "app/trade/billing/bill_statements.h"
#include "app/trade/billing/bill_status_panel.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/data/data_source.h"
#include "platform/ui/child_window.h"

namespace Ui {
class TP_Bill2;
}

namespace plat::ui {
class MainFrame;
}

namespace app {

class TP_Bill2 : public plat::ui::ChildWindow {
  Q_OBJECT

 public:
  // FormCreate: the due range is the month of `clock`'s today.
  explicit TP_Bill2(ShopClock clock = ShopToday, QWidget* parent = nullptr);
  ~TP_Bill2() override;

  // What the printout of `layout` takes from the window now.
  BillPrintRequest PrintRequest(BillLayout layout);

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void SetCaption(const char* suffix);
  void ProcessClick(const char* busy);
  void List();
  void GroupDocuments();
  // After figures that could not all be read (the group's rows closed): no
  // totals, nothing to print or to mark.
  void ShowNoTotals();
  void SetPrintButtonsEnabled(bool enabled);
  void Print(BillLayout layout);
  std::string ReceiptAddress();

  std::unique_ptr<Ui::TP_Bill2> ui_;
  rz::TRZDatabase Database1;
  rz::TRZQuery Query1;
  rz::TRZQuery Query2;
  rz::TRZQuery Name_recv;
  plat::TDataSource DataSource1;
  plat::TDataSource DataSource2;
  BillStatement list_;   // the last listing
  BillStatement group_;  // the group shown
  std::unique_ptr<BillStatusPanel> status_panel_;
  bool processed_ = false;
  bool listing_ = false;
};

// Opens the billing window as a child window of `frame`.
void OpenBilling(plat::ui::MainFrame& frame);

}  // namespace app
