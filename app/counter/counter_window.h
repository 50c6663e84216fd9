#pragma once

// The rental counter: form TRent.
// One member at a time, in one of three modes:
// renting (each scanned item becomes a v_rent line under the visit's slip
// number), returning (lines out are taken back with days late and fines
// under the visit's return number, and returns of the visit can be
// cancelled) and returned (the member's returned lines listed). Finishing a
// visit opens the cash drawer and offers the slip; the list of all slips
// reprints any slip. Every write is one statement; renting tests quota and
// stock under v_rent's write lock (rent_line.h), and a return changes a line
// only while it is still out. This window only shows the panels and passes
// its keys and buttons to them (counter_panels.h); they share one
// CounterState.

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "app/counter/counter_state.h"
#include "platform/data/component.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/child_window.h"

class QKeyEvent;

namespace plat::ui {
class MainFrame;
}
namespace Ui {
class Rent;
}

namespace app {

struct CounterPanels;

class TRent : public plat::ui::ChildWindow {
  Q_OBJECT

 public:
  using Mode = CounterMode;

  explicit TRent(QWidget* parent = nullptr);
  ~TRent() override;

  // Today's date for lines and returns; the program's date unless set.
  void SetClock(std::function<plat::TDateTime()> today);
  // The cash drawer's port component (SerComm1).
  ser::TSerComm& SerComm1();
  // How a slip is shown (counter_state.h).
  void SetSlipSink(SlipSink sink);

  Mode CurrentMode() const;
  const std::string& RentBill() const;
  const std::string& ReturnBill() const;

 protected:
  void FormActivate() override;
  void FormClose() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ModeClick();
  void SetModeLayout();
  void LinesChanged();
  bool PreviewKey(const QKeyEvent& key);

  std::unique_ptr<Ui::Rent> ui_;
  plat::TComponent form_;
  std::unique_ptr<CounterState> state_;
  std::unique_ptr<CounterPanels> panels_;
};

// Opens the rental counter in the frame, or brings the open one back.
void OpenRentalCounter(plat::ui::MainFrame& frame);

}  // namespace app
