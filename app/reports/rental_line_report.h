#pragma once

// The rental line reports TRflag1 to TRflag4: one window over the lines of
// v_rent in one state of F_END, told apart only by their description
// (RentalLineReportKind): items out (TRflag1), returned on time (TRflag2),
// returned late (TRflag3), and out past their due date (TRflag4).
//
// TRflag1 to TRflag3 list the lines borrowed from the from-date to the
// to-date, both days included; TRflag4 the lines still out whose due date
// lies before today (a line due today is not yet overdue), with the days
// overdue in the calculated field count_day. The panel under the list
// counts the quantities as whole numbers; TRflag1 adds the money of the
// lines, PRICE x QTY each.

#include <cstdint>
#include <memory>

#include "app/reports/rental_report_window.h"
#include "platform/ui/main_frame.h"

namespace Ui {
class TRflag;
}  // namespace Ui

namespace app {

class ReportPeriod;
struct RentalLineReportKind;

// Which of the four reports a window is.
enum class RentalLineState { kOut, kReturnedOnTime, kReturnedLate, kOverdue };

class TRflag : public RentalReportWindow {
 public:
  explicit TRflag(RentalLineState state, Clock today = ShopToday);
  ~TRflag() override;

  // The totals of the last processing: whole-number count and the money of
  // TRflag1, in ten-thousandths.
  int64_t Count() const { return count_; }
  int64_t Money() const { return money_; }

 protected:
  std::unique_ptr<plat::report::TQuickRep> MakeReport() override;
  void FormActivate() override;
  void Run() override;
  void ClearFigures() override;

 private:
  void ShowTotals();

  const RentalLineReportKind& kind_;
  std::unique_ptr<Ui::TRflag> form_;
  std::unique_ptr<ReportPeriod> period_;
  int64_t count_ = 0;
  int64_t money_ = 0;
};

}  // namespace app
