#pragma once

// Popular items, TRproduct2: the quantity ever rented of every item that
// has rental lines (every state and date), with the item's name as its
// rental lines give it, in the order chosen: least popular first, most
// popular first, or by item code.

#include <map>
#include <memory>
#include <string>

#include "app/reports/rental_report_window.h"

namespace Ui {
class TRproduct2;
}  // namespace Ui

namespace app {

class TRproduct2 : public RentalReportWindow {
 public:
  explicit TRproduct2(Clock today = ShopToday);
  ~TRproduct2() override;

 protected:
  std::unique_ptr<plat::report::TQuickRep> MakeReport() override;
  void FormActivate() override;
  void Run() override;

 private:
  // The v_name of the item's first rental line, at most 40 characters;
  // empty when it has none.
  std::string NameOf(const std::string& code);

  std::unique_ptr<Ui::TRproduct2> form_;
  rz::TRZQuery names_;
  // Names already looked up in this processing.
  std::map<std::string, std::string> known_names_;
};

}  // namespace app
