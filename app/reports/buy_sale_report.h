#pragma once

// Trbuy_sale, the purchase and sale report: the document lines of goods
// taken in (rep_mode "0": order0 with order1) or sold ("1": invoice with
// invoice1) whose document date lies in a range, with their amounts and two
// totals, and a detailed or a summary printout of the same lines grouped by
// document. The printout belongs to the window and reads its lines.

#include <memory>
#include <string>

#include "app/shop/shop_clock.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/data/component.h"
#include "platform/data/data_source.h"
#include "platform/report/report.h"
#include "platform/ui/child_window.h"

namespace Ui {
class Trbuy_sale;
}

namespace plat::ui {
class MainFrame;
}

namespace app {

class Trbuy_sale : public plat::ui::ChildWindow {
  Q_OBJECT

 public:
  // FormCreate: both dates today by `clock`.
  explicit Trbuy_sale(ShopClock clock = ShopToday, QWidget* parent = nullptr);
  ~Trbuy_sale() override;

  // The mode taken from rep_mode at the first activation: 0 purchases,
  // 1 sales.
  int32_t Mode() const { return mode_; }
  // The printout set to report mode "1" (detailed) or "2" (summary).
  plat::report::TQuickRep& ReportIn(const std::string& report_mode);

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void DeclareFields();
  void List();
  void Preview(const std::string& report_mode);

  std::unique_ptr<Ui::Trbuy_sale> ui_;
  rz::TRZDatabase Database1;
  rz::TRZQuery Query1;
  plat::TComponent fields_;  // owns Query1's fields
  plat::TDataSource DataSource1;
  plat::report::TQuickRep QuickRep1;
  int32_t mode_ = 0;
};

// Sets rep_mode ("0" purchases, "1" sales) and opens the window as a child
// window of `frame`.
void OpenPurchaseReport(plat::ui::MainFrame& frame);
void OpenSaleReport(plat::ui::MainFrame& frame);

}  // namespace app
