#pragma once

// Rental income, TRdebit1: every rental line borrowed from the from-date to
// the to-date (both days included), returned or not, with its rent
// (sum_total, the quantity counted whole times PRICE) and its fine; the panel
// adds the count, the rent, the fines and their grand total.

#include <cstdint>
#include <memory>

#include "app/reports/rental_report_window.h"

namespace Ui {
class TRdebit1;
}  // namespace Ui

namespace app {

class ReportPeriod;

class TRdebit1 : public RentalReportWindow {
 public:
  explicit TRdebit1(Clock today = ShopToday);
  ~TRdebit1() override;

  // The totals of the last processing; money in ten-thousandths.
  int64_t Count() const { return count_; }
  int64_t Rent() const { return rent_; }
  int64_t Fines() const { return fines_; }
  int64_t GrandTotal() const { return rent_ + fines_; }

 protected:
  std::unique_ptr<plat::report::TQuickRep> MakeReport() override;
  void FormActivate() override;
  void Run() override;
  void ClearFigures() override;

 private:
  std::unique_ptr<Ui::TRdebit1> form_;
  std::unique_ptr<ReportPeriod> period_;
  int64_t count_ = 0;
  int64_t rent_ = 0;
  int64_t fines_ = 0;
};

}  // namespace app
