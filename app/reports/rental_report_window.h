#pragma once

// What the rental report windows share: a database component of the
// window's own alias, the query Query1 that every processing rebuilds, the
// buttons "&ประมวลผล" (ProcessButton), "&รายงาน" (ReportButton) and "เ&ลิก"
// (CloseButton), and today's date from a clock that tests may set.
//
// Processing waits for the first activation: until the window's activation
// has done its loading work (and cleared the first-activation flag), a
// choice that asks for processing does nothing; "&ประมวลผล" clears the flag
// itself. "&รายงาน" before any processing runs it first, so the report
// prints what the choices on the screen select.

#include <memory>
#include <string>
#include <vector>

#include "app/shop/shop_clock.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/data/component.h"
#include "platform/data/data_source.h"
#include "platform/report/report.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/child_window.h"

namespace app {

class RentalReportWindow : public plat::ui::ChildWindow {
 public:
  using Clock = ShopClock;

  ~RentalReportWindow() override;

  rz::TRZQuery& Query1() { return query1_; }
  // Runs the window's processing unless the first activation is still to
  // come. An engine error leaves the list closed and no totals shown, and
  // passes to the caller as the error of figures that could not be read
  // (unread_figures.h).
  void Process();
  // The window's printout over the list, processed first when it has not
  // been yet.
  std::unique_ptr<plat::report::TQuickRep> Printout();

  // Today's date, without time of day, from the window's clock.
  plat::TDateTime Today() const;

 protected:
  RentalReportWindow(std::string window_class, const std::string& alias, Clock today);

  // Connects the three buttons of the window's form (after setupUi); Enter
  // walks the entry fields given, then the buttons, and presses a button.
  void ConnectButtons(std::vector<QWidget*> entry_fields);
  // The processing proper: rebuild and open Query1, add up its rows.
  virtual void Run() = 0;
  // After a processing that failed: the totals zero and shown empty.
  virtual void ClearFigures() {}
  // The window's printout over the list as it stands.
  virtual std::unique_ptr<plat::report::TQuickRep> MakeReport() = 0;
  // Owner of the query's persistent fields.
  plat::TComponent& Fields() { return fields_; }
  plat::TDataSource& Source() { return source_; }
  const std::string& Alias() const { return alias_; }

 private:
  void Preview();

  std::string alias_;
  rz::TRZDatabase database_;
  rz::TRZQuery query1_;
  plat::TComponent fields_;
  plat::TDataSource source_;
  Clock today_;
  std::unique_ptr<plat::report::TQuickRep> report_;
};

}  // namespace app
