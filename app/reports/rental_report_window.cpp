/*
 * Carries out a report window's processing and printing. Process calls the window's own Run to
 * rebuild Query1 and, if that throws, leaves the query closed and the figures cleared before the
 * error goes on to the caller. Printout relies on Query1 being open as the sign that a processing
 * succeeded and runs one first when it is not; Preview then keeps the result in report_ for as
 * long as it is shown.
 */
#include "app/reports/rental_report_window.h"

#include <QAbstractButton>
#include <cmath>

#include "app/shop/database/database_setup.h"
#include "app/shop/database/shop_error_text.h"
#include "app/shop/unread_figures.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/enter_order.h"
#include "platform/ui/wait_cursor.h"

namespace app {
RentalReportWindow::RentalReportWindow(std::string window_class, const std::string& alias,
                                       Clock today)
    : ChildWindow(std::move(window_class)), alias_(alias), today_(std::move(today)) {
  DeclareDatabase(database_, alias);
  SetUpDatabase(database_);
  query1_.SetDatabaseName(alias);
  source_.SetDataSet(&query1_);
}

RentalReportWindow::~RentalReportWindow() {
  // Torn down from the top: the printout over the list, the source's link to the query, the query,
  // and last the database it reads from.
  report_.reset();
  source_.SetDataSet(nullptr);
  query1_.Close();
  database_.Close();
}

// Dates count in days, so the floor drops the time: 18:00 on a day is that day plus 0.75.
plat::TDateTime RentalReportWindow::Today() const { return std::floor(today_()); }

void RentalReportWindow::Process() {
  if (FirstActivation()) return;
  const plat::ui::WaitCursor wait;
  try {
    Run();
  } catch (const std::exception& error) {
    query1_.Close();
    ClearFigures();
    // Another copy's lock says nothing of the file: it is told as a lock,
    // and the next run reads afresh.
    if (IsLockFailure(error)) throw;
    throw EUnreadFigures(error);
  }
}

void RentalReportWindow::ConnectButtons(std::vector<QWidget*> entry_fields) {
  auto* process = findChild<QAbstractButton*>("ProcessButton");
  auto* report = findChild<QAbstractButton*>("ReportButton");
  auto* close = findChild<QAbstractButton*>("CloseButton");
  entry_fields.insert(entry_fields.end(), {process, report, close});
  new plat::ui::EnterOrder(*this, std::move(entry_fields));
  plat::ui::OnClick(*process, [this] {
    SetFirstActivation(false);
    Process();
  });
  plat::ui::OnClick(*report, [this] { Preview(); });
  connect(close, &QAbstractButton::clicked, this, &QWidget::close);
}

std::unique_ptr<plat::report::TQuickRep> RentalReportWindow::Printout() {
  if (!query1_.Active()) {
    SetFirstActivation(false);
    Process();
  }
  return MakeReport();
}

void RentalReportWindow::Preview() {
  report_ = Printout();
  report_->AfterPreview = [this] { report_.reset(); };
  report_->Preview();
}

}  // namespace app
