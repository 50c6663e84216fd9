#pragma once

// The member list, TRmember1: the members of customer_rent, of every grade
// ("ทั้งหมด", also those without a grade) or of the grade chosen, in the
// order chosen, shown as panels four at a time and printed with their
// addresses.

#include <cstdint>
#include <memory>

#include "app/reports/rental_report_window.h"

namespace Ui {
class TRmember1;
}  // namespace Ui

namespace app {

class TRmember1 : public RentalReportWindow {
 public:
  explicit TRmember1(Clock today = ShopToday);
  ~TRmember1() override;

  // Members listed by the last processing.
  int32_t Count() const { return count_; }

 protected:
  std::unique_ptr<plat::report::TQuickRep> MakeReport() override;
  void FormActivate() override;
  void Run() override;
  void ClearFigures() override;

 private:
  std::unique_ptr<Ui::TRmember1> form_;
  int32_t count_ = 0;
};

}  // namespace app
