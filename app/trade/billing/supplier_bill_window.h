#pragma once

// TR_Bill, the suppliers' twin of billing (intake kind 3, "ใบส่งของ"): the
// bill groups of goods-intake documents due in one month, one row per group
// with the supplier's name and the group's sum; the documents of the
// current group; one money status saved for the whole group in one
// transaction; and the list of received bills.

#include <memory>
#include <string>

#include "app/shop/shop_clock.h"
#include "app/trade/billing/bill_printout.h"
#include "app/trade/billing/bill_statements.h"
#include "app/trade/billing/bill_status_panel.h"
#include "app/trade/billing/supplier_bill_groups.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/data/data_source.h"
#include "platform/ui/child_window.h"

namespace Ui {
class TR_Bill;
}

namespace plat::ui {
class MainFrame;
}

namespace app {

class TR_Bill : public plat::ui::ChildWindow {
  Q_OBJECT

 public:
  // FormCreate: the month and year boxes show `clock`'s today; the year box
  // lists "2539" up to the year after it.
  explicit TR_Bill(ShopClock clock = ShopToday, QWidget* parent = nullptr);
  ~TR_Bill() override;

  // What the list of received bills takes from the window now.
  BillPrintRequest PrintRequest();
  double Total() const { return total_; }

 protected:
  void FormClose() override;

 private:
  void SetCaption(const char* suffix);
  void Process(const char* busy);
  void List();
  void GroupDocuments();

  std::unique_ptr<Ui::TR_Bill> ui_;
  rz::TRZDatabase Database1;
  SupplierBillGroups groups_;
  rz::TRZQuery& Query1;
  rz::TRZQuery Query2;
  plat::TDataSource DataSource1;
  plat::TDataSource DataSource2;
  BillStatement list_;
  BillStatement group_;
  std::unique_ptr<BillStatusPanel> status_panel_;
  bool processed_ = false;
  bool listing_ = false;
  double total_ = 0;
};

// Opens the supplier bills window as a child window of `frame`.
void OpenSupplierBills(plat::ui::MainFrame& frame);

}  // namespace app
