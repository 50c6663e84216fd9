// The rental counter's list of slips: form TRent.
// The slips by rental or return slip or by date, and the printing of a rental
// or return slip from the visit or from the list.
#include <algorithm>
#include <memory>
#include <string>

#include "app/counter/counter_panels.h"
#include "app/counter/counter_statement.h"
#include "app/counter/rental_slip.h"
#include "app/shop/app_values.h"
#include "engine/sql/query.h"
#include "platform/ui/data_aware/user_action.h"
#include "ui_TRent.h"

namespace app {

// Lists the slips on TabSheet2 and prints a rental or return slip. The page in front decides which
// slip is printed: the list's current row, or the one of the visit. Both print methods then meet
// in PrintSlip, which rereads the print settings, picks the layout and hands it to
// state_.slip_sink or the TPrnRent form. BackToMain closes the visit's lines and the list.
void SlipsPanel::ShowList() {
  plat::ui::RunUserAction([this] {
    ui_.PageControl1->setCurrentWidget(ui_.TabSheet2);
    OpenList();
  });
}

void SlipsPanel::OpenList() {
  // Indexed by RadioGroup2's choice, clamped below to the four entries: an index of -1, with
  // nothing chosen, sorts by v_bill.
  static const char* const kOrders[] = {" order by v_bill ", " order by r_bill ",
                                        " order by d_borrow ", " order by d_return "};
  // "distinct" covers the four columns together, so a rental slip whose lines came back on two
  // dates takes two rows.
  OpenStatement(*state_.Query_Print,
                {" select distinct(v_bill) , r_bill , d_borrow , d_return from v_rent ",
                 kOrders[std::clamp(ui_.RadioGroup2->ItemIndex(), 0, 3)]});
}

void SlipsPanel::PrintRentalSlip() {
  plat::ui::RunUserAction([this] {
    if (ui_.PageControl1->currentWidget() == ui_.TabSheet2) {
      if (state_.Query_Print->IsEmpty()) return;
      rent_bill = state_.Query_Print->FieldByName("V_BILL")->AsString();
    }
    PrintSlip(" Where v_bill =:mEdit  ", rent_bill, "line3", true);
  });
}

void SlipsPanel::PrintReturnSlip() {
  plat::ui::RunUserAction([this] {
    if (ui_.PageControl1->currentWidget() == ui_.TabSheet2) {
      if (state_.Query_Print->IsEmpty()) return;
      retn_bill = state_.Query_Print->FieldByName("R_BILL")->AsString();
      // The chosen row's number also becomes the counter's current return slip and stays so after
      // printing.
      state_.return_bill = retn_bill;
    }
    PrintSlip(" Where r_bill =:mEdit  ", state_.return_bill, "line4", false);
  });
}

void SlipsPanel::PrintSlip(const char* condition, const std::string& bill,
                           const std::string& layout_setting, bool rental) {
  // Read anew for each print, so that settings changed while the counter is open take effect on
  // the next slip.
  OpenStatement(*state_.Query_Temp, {"select * from  rent_sys"});
  state_.settings.view1 = state_.Query_Temp->FieldByName("view1")->AsString();
  state_.settings.line3 = state_.Query_Temp->FieldByName("line3")->AsString();
  state_.settings.line4 = state_.Query_Temp->FieldByName("line4")->AsString();
  state_.settings.com_port = state_.Query_Temp->FieldByName("Com_Port")->AsInteger();
  state_.Query_Temp->Close();
  const bool on_list = ui_.PageControl1->currentWidget() == ui_.TabSheet2;
  if (!on_list) state_.OpenLines(condition, "mEdit", bill);
  const int layout = SlipLayoutFor(
      rental, layout_setting == "line3" ? state_.settings.line3 : state_.settings.line4);
  // Layout 0 prints nothing, and a return slip's lines then stay open in Table1.
  if (layout == 0) return;
  const bool preview = state_.settings.view1 == "0";
  // A sink, where one is set, receives the form's name in place of the form being shown: layout 2
  // arrives as "TPrnRent2".
  if (state_.slip_sink) {
    state_.slip_sink("TPrnRent" + std::to_string(layout), preview);
  } else {
    TPrnRent::Show(std::make_unique<TPrnRent>(layout), preview);
  }
  if (!rental && !on_list) state_.Table1->Close();
}

// Sets the buttons outright instead of working them out from the visit, so the main page looks the
// same wherever the clerk comes from.
void SlipsPanel::BackToMain() {
  state_.Table1->Close();
  state_.Query_Print->Close();
  ui_.PageControl1->setCurrentWidget(ui_.TabSheet1);
  for (QLineEdit* edit : {ui_.Edit1, ui_.Edit2, ui_.Edit6}) edit->clear();
  ui_.Memo1->clear();
  ui_.Button10->hide();
  ui_.Button17->hide();
  ui_.Button16->hide();
  ui_.Button11->show();
  ui_.Button11->setEnabled(true);
  ui_.Button15->show();
  ui_.Button15->setEnabled(true);
  ui_.Button12->hide();
  ui_.Button12->setEnabled(false);
}

}  // namespace app
