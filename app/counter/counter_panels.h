#pragma once

// The rental counter's panels: form TRent.
// Each panel in its own source file over the one CounterState: the member
// looked up or let go, renting (scanned items become lines), returning (a line
// taken back with days late and fine), cancelling a return of this visit,
// correcting or deleting a rented line, finishing the visit (cash drawer and
// slip question), and the list of slips that prints or reprints a slip. A panel
// reaches the others through CounterPanels, as the counter's keys and buttons
// lead from one to another.

#include <string>
#include <vector>

#include "app/counter/counter_state.h"
#include "app/counter/rent_line.h"

namespace Ui {
class Rent;
}

namespace app {

struct CounterPanels;

class CounterPanel {
 public:
  CounterPanel(CounterState& state, CounterPanels& panels)
      : state_(state), ui_(state.ui), panels_(panels) {}

 protected:
  CounterState& state_;
  Ui::Rent& ui_;
  CounterPanels& panels_;
};

class MemberPanel : public CounterPanel {
 public:
  using CounterPanel::CounterPanel;
  // The member typed into Edit1: its lines in the current mode, its grade's
  // discount and its address.
  void Lookup();
  // "ยกเลิก": lets the member go, unless the visit left lines to settle.
  void Abandon();
};

class RentingPanel : public CounterPanel {
 public:
  using CounterPanel::CounterPanel;
  // The item scanned into Edit2 becomes a line of the visit's rental slip;
  // a failure on the way is said as a save's (the lock message for another
  // copy's lock), and Edit2 is left empty for the next scan.
  void AddLine();
  // "*": the next line's quantity is typed into Edit8.
  void QuantityKey();
  void QuantityEntered();

 private:
  void AddScannedItem();
  // Edit2 emptied and focused: a scanner types the next code after what
  // the box holds.
  void ReadyForNextScan();
};

class ReturningPanel : public CounterPanel {
 public:
  using CounterPanel::CounterPanel;
  // An item scanned in return mode opens the panel on its line out.
  void ItemEntered();
  void Open();
  // The fine and the state that the days late give the line being
  // returned: late, the days' fine and state "3"; on time, the fine the
  // line carries and state "2".
  void ProposeForDaysLate(double days_late);
  void ReturnDateEntered();
  void DaysLateEntered(bool move_focus);
  void Save();
  void Cancel();
};

class CancellingPanel : public CounterPanel {
 public:
  using CounterPanel::CounterPanel;
  // The returns of the visit's return slip, and whether there are any.
  void ShowReturnedOfSlip();
  void ShowPage();
  void Open();
  // Puts the selected return back out; a line another copy changed since
  // it was listed is left as stored.
  void Save();
  void Back();

 private:
  // The return as the panel was filled from it (LineValues).
  std::vector<std::string> listed_;
};

class CorrectingPanel : public CounterPanel {
 public:
  using CounterPanel::CounterPanel;
  void Open();
  // Refuses a box that cannot be read, naming it, and an unknown item; a
  // line another copy changed since the panel opened is left as stored.
  void Save();
  void Cancel();
  // Deletes the selected line after asking; a line another copy returned,
  // changed or deleted since it was listed is left as stored.
  void DeleteLine();

 private:
  // Says that another copy changed or deleted the line, and lists the
  // slip's lines as stored.
  void ShowChangedElsewhere(const RentResult& result);

  // The line as the panel was filled from it (LineValues).
  std::vector<std::string> read_line_;
};

class FinishingPanel : public CounterPanel {
 public:
  using CounterPanel::CounterPanel;
  // "(+) จบการยืม" / "(+) จบการคืน": the drawer opens, the slip is offered and
  // the counter waits for the next member.
  void Finish();
};

class SlipsPanel : public CounterPanel {
 public:
  using CounterPanel::CounterPanel;
  void ShowList();
  void OpenList();
  void PrintRentalSlip();
  void PrintReturnSlip();
  void BackToMain();

 private:
  void PrintSlip(const char* condition, const std::string& bill, const std::string& layout_setting,
                 bool rental);
};

struct CounterPanels {
  explicit CounterPanels(CounterState& state)
      : member(state, *this),
        renting(state, *this),
        returning(state, *this),
        cancelling(state, *this),
        correcting(state, *this),
        finishing(state, *this),
        slips(state, *this) {}

  MemberPanel member;
  RentingPanel renting;
  ReturningPanel returning;
  CancellingPanel cancelling;
  CorrectingPanel correcting;
  FinishingPanel finishing;
  SlipsPanel slips;
};

}  // namespace app
