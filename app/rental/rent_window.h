#pragma once

// The rental counter TRent: one member at a time, in one of three modes:
// renting (each scanned item becomes a v_rent line under the visit's slip
// number), returning (lines out are taken back with days late and fines
// under the visit's return number, and returns of the visit can be
// cancelled) and returned (the member's returned lines listed). Finishing a
// visit opens the cash drawer and offers the slip; the list of all slips
// reprints any slip. Every write is one statement; renting tests quota and
// stock under v_rent's write lock (rent_line.h), and a return changes a line
// only while it is still out.

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "platform/data/component.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/child_window.h"
#include "serial/ser_comm.h"

class QKeyEvent;
class QLineEdit;

namespace plat {
class TDataSource;
}
namespace plat::ui {
class MainFrame;
}
namespace rz {
class TRZDatabase;
class TRZQuery;
}  // namespace rz
namespace Ui {
class Rent;
}

namespace app {

class TRent : public plat::ui::ChildWindow {
  Q_OBJECT

 public:
  enum class Mode { kRent = 1, kReturn = 2, kReturned = 3 };

  explicit TRent(QWidget* parent = nullptr);
  ~TRent() override;

  // Today's date for lines and returns; the program's date unless set.
  void SetClock(std::function<plat::TDateTime()> today) { today_ = std::move(today); }
  // The cash drawer's port component (SerComm1).
  ser::TSerComm& SerComm1() { return ser_comm1_; }
  // How a slip is shown: by default preview or print as VIEW1 says; set,
  // the layout's name and whether it was a preview go there instead.
  using SlipSink = std::function<void(const std::string& layout, bool preview)>;
  void SetSlipSink(SlipSink sink) { slip_sink_ = std::move(sink); }

  Mode CurrentMode() const { return mode_; }
  const std::string& RentBill() const;
  const std::string& ReturnBill() const { return return_bill_; }

 protected:
  void FormActivate() override;
  void FormClose() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Settings {
    std::string type_vat, prefix1, prefix2, business, view1, line3, line4, cash_drawer;
    int32_t com_port = 1;
  };
  struct Totals {
    int64_t count = 0;
    double sum = 0, vat = 0, deposit = 0, grand = 0;
  };

  plat::TDateTime Today() const;
  void ReadSettings();
  void StartState();
  void ModeClick();
  void SetModeLayout();
  void ShowTotals(const Totals& totals);
  Totals SumLines(rz::TRZQuery& query);
  void SlipTotals();
  void MemberTotals();
  void OpenLines(const char* condition, const std::string& param_name, const std::string& value);
  void OpenMemberLines();
  void LinesChanged();
  bool PreviewKey(const QKeyEvent& key);

  // Renting.
  void MemberLookup();
  void AddLine();
  void QuantityEntered();
  void QuantityKey();
  void AbandonMember();

  // Returning.
  void ItemEnteredForReturn();
  void OpenReturnPanel();
  // The fine and the state that the days late give the line being
  // returned: late, the days' fine and state "3"; on time, the fine the
  // line carries and state "2".
  void ProposeForDaysLate(double days_late);
  void ReturnDateEntered();
  void DaysLateEntered(bool move_focus);
  void SaveReturn();
  void CancelReturnPanel();
  void ShowReturnedOfSlip();
  void ShowCancelPage();
  void OpenCancelPanel();
  void SaveCancelReturn();
  void BackFromCancelPage();

  // Finishing, correcting, printing.
  void FinishVisit();
  void OpenCorrection();
  void SaveCorrection();
  void CancelCorrection();
  void DeleteLine();
  void ShowSlipList();
  void OpenSlipList();
  void PrintRentalSlip();
  void PrintReturnSlip();
  void PrintSlip(const char* condition, const std::string& bill, const std::string& layout_setting,
                 bool rental);
  void BackToMain();
  void SetTopButtonsEnabled(bool enabled);
  void ShowMessage(const char* utf8);
  void ShowLockMessage();

  std::unique_ptr<Ui::Rent> ui_;
  plat::TComponent form_;
  rz::TRZDatabase* d_rent_;
  rz::TRZQuery* Table_Mem_;
  rz::TRZQuery* Table1_;
  rz::TRZQuery* Q_Sum_;
  rz::TRZQuery* Query_Temp_;
  rz::TRZQuery* q_view_return_;
  rz::TRZQuery* q_returned_;
  rz::TRZQuery* Query_Print_;
  plat::TDataSource* lines_source_;
  plat::TDataSource* view_return_source_;
  plat::TDataSource* returned_source_;
  plat::TDataSource* print_source_;
  ser::TSerComm ser_comm1_;

  std::function<plat::TDateTime()> today_;
  SlipSink slip_sink_;
  Settings settings_;
  Mode mode_ = Mode::kRent;
  std::string return_bill_;  // the current return slip number
  std::string member_;       // the member being served
  bool rent_number_needed_ = false;
  bool return_number_needed_ = false;
  int32_t quantity_ = 1;
  double discount_ = 0;
  int32_t rental_days_ = 0;  // of the item scanned last
  bool correcting_ = false;
};

// Opens the rental counter in the frame, or brings the open one back.
void OpenRentalCounter(plat::ui::MainFrame& frame);

}  // namespace app
