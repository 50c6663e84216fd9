// The rental counter's cancel page: form TRent.
// The returns of the visit's return slip, any of which can be put back out.
#include <QLineEdit>
#include <exception>

#include "app/counter/counter_panels.h"
#include "app/counter/counter_statement.h"
#include "app/counter/rental_line_fields.h"
#include "app/counter/rental_money.h"
#include "app/shop/number_box.h"
#include "app/shop/shop_codes.h"
#include "engine/sql/query.h"
#include "platform/rtl/convert.h"
#include "platform/ui/data_aware/user_action.h"
#include "ui_TRent.h"

namespace app {
namespace {

using counter_text::DateText;
using counter_text::NumberText;
using counter_text::Qt874;
using counter_text::ReadNumber;

}  // namespace

// Runs the slip's query on its own dataset, q_returned, separate from the q_view_return that
// ShowPage fills. Save has to call both, or one of the two lists would still show the line just
// put back out.
void CancellingPanel::ShowReturnedOfSlip() {
  OpenStatement(*state_.q_returned, {" select * from v_rent ", " where r_bill =:p_post_ret_no "},
                {CounterParam::Text("p_post_ret_no", state_.return_bill)});
  const bool has_rows = !state_.q_returned->IsEmpty();
  ui_.SpeedButton10->setVisible(has_rows);
  // In return mode the button stays even when the slip has no returns; in another mode it needs at
  // least one row.
  ui_.Button12->setVisible(has_rows || state_.mode == CounterMode::kReturn);
}

// Loads the page afresh each time, both on entry and after Save. Open and Save work on the current
// row of the query opened here, so a column they read by name must be in this select list.
void CancellingPanel::ShowPage() {
  plat::ui::RunUserAction([this] {
    ui_.PageControl2->setCurrentWidget(ui_.TabSheet4);
    ui_.Panel_Cancel->hide();
    OpenStatement(*state_.q_view_return,
                  {" select distinct(v_bill) , r_bill  , d_borrow , d_return , v_code , v_name , "
                   "qty , stk_ret , fine_c , auto , d_limit  from v_rent ",
                   " where r_bill =:p_post_ret_no "},
                  {CounterParam::Text("p_post_ret_no", state_.return_bill)});
  });
}

void CancellingPanel::Open() {
  // Without a current row there is nothing to fill the boxes or listed_ from.
  if (!state_.q_view_return->Active() || state_.q_view_return->IsEmpty()) return;
  auto field = [this](const char* column) { return state_.q_view_return->FieldByName(column); };
  ui_.Panel_Cancel->show();
  ui_.Panel_Cancel->raise();
  ui_.cV_CODE->setText(Qt874(field("V_CODE")->AsString()));
  ui_.cV_NAME->setText(Qt874(field("V_NAME")->AsString()));
  ui_.cV_NAME->setCursorPosition(0);
  ui_.cQTY->setText(NumberText(field("QTY")->AsFloat()));
  ui_.cD_BORROW->setText(DateText(*field("D_BORROW")));
  ui_.cD_LIMIT->setText(DateText(*field("D_LIMIT")));
  ui_.cFINE_C->setText(NumberText(field("FINE_C")->AsFloat()));
  ui_.cR_BILL->setText(Qt874(field("R_BILL")->AsString()));
  // From here the boxes hold what the line will become, not what is stored: no return date, no
  // days late, no fine, and the state of a line that is out.
  ui_.cD_RETURN->clear();
  ui_.cFINE_R->setText("0");
  ui_.cFINE_BATH->setText("0");
  ui_.cF_END->setText(kLineOut);
  // Taken from the same row as the boxes. Save hands it to WriteListedLine, which uses it to
  // notice a change made by another copy in between.
  listed_ = LineValues(*state_.q_view_return);
  ui_.Button_CancelSave->setFocus();
}

void CancellingPanel::Save() {
  // A line out again is in state "1": any other would list it as returned
  // while its stock counts it out.
  if (!CheckWholeNumberBox(*ui_.cFINE_R, 0, kMaxDaysLate) || !CheckMoneyBox(*ui_.cFINE_BATH) ||
      !CheckWholeNumberBox(*ui_.cF_END, 1, 1)) {
    return;
  }
  const double days_late = ReadNumber(*ui_.cFINE_R);
  const double fine = ReadNumber(*ui_.cFINE_BATH);
  // The check above lets only 1 through, so this is 1 and F_END is written as the text "1".
  const double state = ReadNumber(*ui_.cF_END);
  const int32_t line = state_.q_view_return->FieldByName("AUTO")->AsInteger();
  // The slip number passed along marks a return on this visit's own slip as acceptable. A line
  // that has meanwhile moved to another return slip is refused, and the message names that slip.
  const RentResult result = WriteListedLine(*state_.d_rent, line, listed_, state_.return_bill, [&] {
    ExecStatement(
        *state_.Query_Temp,
        {" update v_rent ", " set ", " R_BILL=:pR_BILL,FINE_R=:pFINE_R, ",
         " FINE_BATH=:pFINE_BATH,F_END=:pF_END,STK_POST=:pSTK_POST  ", " where AUTO =:p_AUTO "},
        {CounterParam::Text("pR_BILL", ""), CounterParam::Number("pFINE_R", days_late),
         CounterParam::Number("pFINE_BATH", fine),
         CounterParam::Text("pF_END", plat::FloatToStr(state)),
         CounterParam::Text("pSTK_POST", "1"), CounterParam::Integer("p_AUTO", line)});
  });
  // kAdded is the success outcome for this update too, although nothing is added.
  if (result.outcome != RentOutcome::kAdded) {
    state_.ShowLineFailure(result);
    // Changed elsewhere: the returns as stored now.
    if (!IsChangedElsewhere(result)) return;
  }
  plat::ui::RunUserAction([this] {
    // The line is out again, so an open list of lines must be read again to include it.
    if (state_.Table1->Active()) state_.Table1->Refresh();
    ui_.Panel_Cancel->hide();
    ShowPage();
    ShowReturnedOfSlip();
  });
}

void CancellingPanel::Back() {
  plat::ui::RunUserAction([this] {
    // With the query closed, Open does nothing until ShowPage has loaded the returns again.
    state_.q_view_return->Close();
    ui_.PageControl2->setCurrentWidget(ui_.TabSheet3);
    state_.OpenMemberLines();
    state_.MemberTotals();
  });
}

}  // namespace app
