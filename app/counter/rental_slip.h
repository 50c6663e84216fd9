#pragma once

// The rental and return slips: forms TPrnRent1 to TPrnRent8.
// The rental and return slips TPrnRent1 to TPrnRent8: one printout class on
// the layouts forms/TPrnRent<n>.report, which share their bands and differ
// only where the slips differ (paper, captions, columns, the amounts). The
// slip reads its lines by the number in rent_bill (rental and loan slips,
// layouts 1, 3, 5, 7) or retn_bill (return slips, 2, 4, 6, 8), the member of
// its first line, the shop (veltosys) and the slip options (rent_sys).

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "platform/data/component.h"
#include "platform/report/page_model.h"
#include "platform/report/report.h"

namespace rz {
class TRZDatabase;
class TRZQuery;
}  // namespace rz

namespace app {

// The layout a LINE3 (rental) or LINE4 (return) setting chooses: 1 to 8, or
// 0 when the setting is not "0" to "3" (nothing prints).
int SlipLayoutFor(bool rental, const std::string& setting);

class TPrnRent {
 public:
  // Reads forms/TPrnRent<number>.report; number 1 to 8.
  explicit TPrnRent(int number);
  ~TPrnRent();
  TPrnRent(const TPrnRent&) = delete;
  TPrnRent& operator=(const TPrnRent&) = delete;

  int Number() const { return number_; }
  bool Rental() const { return number_ % 2 == 1; }
  plat::report::TQuickRep& QuickRep() { return quickrep_; }

  // Prepares and runs the slip (see report.h); errors of the database pass.
  plat::report::PageModel Prepare() { return quickrep_.Prepare(); }
  void ExportToPdf(const QString& path) { quickrep_.ExportToPdf(path); }

  // Shows the slip as VIEW1 says ("0" preview, else printed at once) and
  // frees it afterwards; `slip` is given up.
  static void Show(std::unique_ptr<TPrnRent> slip, bool preview);

 private:
  void PrnDOBeforePrint(bool& print_report);
  void DetailBand1BeforePrint();
  void SumRentalSlipTotals();
  void SumReturnSlipTotals();
  void SetMode(bool full);
  void FillShopLines();
  void FillMemberLines();
  void FillAmounts();
  void Close();

  int number_;
  plat::report::TQuickRep quickrep_;
  plat::TComponent form_;
  rz::TRZDatabase* Database1_;
  rz::TRZQuery* Query1_;
  rz::TRZQuery* Query2_;
  rz::TRZQuery* Query101_;
  rz::TRZQuery* Q_Off_;
  rz::TRZQuery* Q_Sum_;
  QStringList preprinted_keep_;
  bool logo_ = false;
  double deposits_ = 0;
  double fines_ = 0;
  double grand_total_ = 0;
};

}  // namespace app
