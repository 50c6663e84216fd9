// The rental counter's return panel: form TRent.
// A line out taken back with its return date, days late, fine and state; the
// line changes only while it is still out.
#include <QLineEdit>
#include <exception>
#include <optional>
#include <string>

#include "app/counter/counter_panels.h"
#include "app/counter/counter_statement.h"
#include "app/counter/rental_money.h"
#include "app/shop/date_box.h"
#include "app/shop/document_number.h"
#include "app/shop/number_box.h"
#include "app/shop/shop_codes.h"
#include "app/shop/text/thai_date.h"
#include "engine/sql/query.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exception.h"
#include "platform/ui/qt_text.h"
#include "ui_TRent.h"

namespace app {
namespace {

// A return that another counter saved first.
constexpr char kReturnedElsewhere[] = "รายการนี้ถูกคืนไปแล้วจากเครื่องอื่น... กรุณาตรวจสอบรายการใหม่ ";

using counter_text::DateText;
using counter_text::FocusAndSelect;
using counter_text::NumberText;
using counter_text::Qt874;
using counter_text::ReadNumber;
using counter_text::Text874;

}  // namespace

// Takes rented lines back: finds the line by its typed code in Table1, shows it in Panel_Return
// with a proposed fine and state, and stores what the clerk leaves in the boxes. Table1 must stay
// on the found line until Save, which takes the row's AUTO from it, as the proposals take its
// limit and fine rate. state_.return_bill and return_number_needed span the visit, so the first
// line saved gets the return slip its number and later lines join it.
void ReturningPanel::ItemEntered() {
  if (!state_.Table1->Active() || state_.Table1->IsEmpty()) return;
  const std::string code = Text874(*ui_.Edit2);
  // The loop stops with Table1 on the match, and that position is how Open learns which line to
  // show. Of two lines with the same item, the first in the table's order is taken; case is
  // ignored, so "b001" finds B001.
  for (state_.Table1->First(); !state_.Table1->Eof(); state_.Table1->Next()) {
    if (plat::ui::ToQString(state_.Table1->FieldByName("V_CODE")->AsString())
            .compare(plat::ui::ToQString(code), Qt::CaseInsensitive) == 0) {
      // The top buttons stay off while the panel is open; Save and Cancel turn them on again.
      state_.SetTopButtonsEnabled(false);
      Open();
      return;
    }
  }
}

// Fills the panel from Table1's current line, taking today as the return date. Nothing is stored
// yet: the boxes are proposals that the clerk may change before Save.
void ReturningPanel::Open() {
  if (!state_.Table1->Active() || state_.Table1->IsEmpty()) return;
  auto field = [this](const char* column) { return state_.Table1->FieldByName(column); };
  ui_.Panel_Return->show();
  ui_.Panel_Return->raise();
  ui_.Button_ReturnSave->setEnabled(true);
  ui_.Button_ReturnCancel->setEnabled(true);
  const plat::TDateTime today = state_.Today();
  const plat::TDateTime due = field("D_LIMIT")->AsDateTime();
  const double days_late = DaysLate(today, due);
  ui_.rV_CODE->setText(Qt874(field("V_CODE")->AsString()));
  ui_.rV_NAME->setText(Qt874(field("V_NAME")->AsString()));
  ui_.rV_NAME->setCursorPosition(0);  // a long title shows from its start
  ui_.rQTY->setText(NumberText(field("QTY")->AsFloat()));
  ui_.rD_BORROW->setText(DateText(*field("D_BORROW")));
  ui_.rD_LIMIT->setText(DateText(*field("D_LIMIT")));
  ui_.rEARN->setText(NumberText(field("EARN")->AsFloat()));
  ui_.rPRICE->setText(NumberText(field("PRICE")->AsFloat()));
  ui_.rFINE_C->setText(NumberText(field("FINE_C")->AsFloat()));
  ui_.rD_RETURN->setText(Qt874(ThaiDateStr(today)));
  ui_.rFINE_R->setText(NumberText(days_late));
  ProposeForDaysLate(days_late);
  FocusAndSelect(*ui_.rD_RETURN);
}

// Overwrites both the fine and the state, whatever was typed there, so a fine set by hand survives
// only if the date and the days late are not entered again after it. The rate comes from the
// stored line and not from the rFINE_C box.
void ReturningPanel::ProposeForDaysLate(double days_late) {
  ui_.rFINE_BATH->setText(
      NumberText(FineOf(days_late, state_.Table1->FieldByName("FINE_C")->AsFloat(),
                        state_.Table1->FieldByName("QTY")->AsFloat(),
                        state_.Table1->FieldByName("FINE_BATH")->AsFloat())));
  ui_.rF_END->setText(days_late > 0 ? kLineReturnedLate : kLineReturnedOnTime);
}

// Works out the days late again from the typed date and the line's D_LIMIT, then the fine and
// state that follow from them. Save reads the date box afresh, so nothing is kept here.
void ReturningPanel::ReturnDateEntered() {
  // An unreadable date is refused when the return is saved.
  const std::optional<plat::TDateTime> returned = TypedDate(Text874(*ui_.rD_RETURN));
  if (!returned) return;
  const double days = DaysLate(*returned, state_.Table1->FieldByName("D_LIMIT")->AsDateTime());
  ui_.rFINE_R->setText(NumberText(days));
  ProposeForDaysLate(days);
}

// Lets the clerk overrule the days counted from the dates. Text that is not a number leaves the
// proposed fine and state standing; Save tests the box again and refuses it.
void ReturningPanel::DaysLateEntered(bool move_focus) {
  double days = 0;
  if (plat::TryStrToFloat(Text874(*ui_.rFINE_R), days)) ProposeForDaysLate(days);
  if (move_focus) FocusAndSelect(*ui_.rF_END);
}

// Tests the boxes first, then writes the line, and resets the screen only once the write has
// succeeded. A return before that point leaves the panel open with what was typed.
void ReturningPanel::Save() {
  const std::optional<plat::TDateTime> returned = ReadDateBox(*ui_.rD_RETURN);
  if (!returned) return;
  // A returned line is in state "2" or "3": any other would list it as out
  // while its stock is back.
  if (!CheckMoneyBox(*ui_.rFINE_C) || !CheckWholeNumberBox(*ui_.rFINE_R, 0, kMaxDaysLate) ||
      !CheckMoneyBox(*ui_.rFINE_BATH) || !CheckWholeNumberBox(*ui_.rF_END, 2, 3)) {
    return;
  }
  const double fine_per_unit = ReadNumber(*ui_.rFINE_C);
  const double days_late = ReadNumber(*ui_.rFINE_R);
  const double fine = ReadNumber(*ui_.rFINE_BATH);
  // The checks above let only a whole 2 or 3 through, so FloatToStr below stores plain "2" or "3".
  const double state = ReadNumber(*ui_.rF_END);
  // AUTO picks out the one row, since the same item code can stand on several lines of v_rent.
  const int32_t line = state_.Table1->FieldByName("AUTO")->AsInteger();
  std::string number = state_.return_bill;
  // Lets the handler below tell a line already taken back from any other failure, as both arrive
  // there as exceptions.
  bool gone = false;
  try {
    // The number is a parameter because a new slip's number is known only inside
    // AssignDocumentNumber, which is handed this function. The update also sets STK_POST to 0, so
    // a second save of the same row matches nothing.
    auto write = [&](const std::string& bill) {
      // Only while the line is still out: a line another counter took back
      // meanwhile is left as that counter wrote it.
      const int32_t changed = ExecStatement(
          *state_.Query_Temp,
          {" update v_rent ", " set ", " R_BILL=:pR_BILL, ",
           " D_RETURN=:pD_RETURN,FINE_C=:pFINE_C, ",
           " FINE_R=:pFINE_R,FINE_BATH=:pFINE_BATH,F_END=:pF_END,STK_POST=:pSTK_POST ",
           " where AUTO =:p_AUTO and STK_POST = 1 "},
          {CounterParam::Text("pR_BILL", bill), CounterParam::Date("pD_RETURN", *returned),
           CounterParam::Number("pFINE_C", fine_per_unit),
           CounterParam::Number("pFINE_R", days_late), CounterParam::Number("pFINE_BATH", fine),
           CounterParam::Text("pF_END", plat::FloatToStr(state)),
           CounterParam::Text("pSTK_POST", "0"), CounterParam::Integer("p_AUTO", line)});
      // No row matched, so the line is no longer out. Throwing leaves AssignDocumentNumber too,
      // and skips the steps after the try that would show the line as returned.
      if (changed == 0) {
        gone = true;
        throw plat::Exception("the line is no longer out");
      }
    };
    if (state_.return_number_needed) {
      const std::optional<std::string> head5 = DocumentHead(
          DocumentKind::kReturnSlip, state_.settings.prefix2, state_.settings.type_vat);
      if (!head5) return;
      const std::optional<std::string> assigned =
          AssignDocumentNumber(*state_.d_rent, DocumentKind::kReturnSlip, *head5, write);
      // Without a number the method ends here, with the panel open and return_number_needed still
      // set.
      if (!assigned) return;
      number = *assigned;
    } else {
      write(number);
    }
  } catch (const std::exception& error) {
    if (gone) {
      state_.ShowMessage(kReturnedElsewhere);
    } else {
      state_.ShowSaveFailure(error);
    }
    return;
  }
  // Set only after a successful write: had the first line failed, the next attempt would have to
  // number the slip again.
  state_.return_bill = number;
  state_.return_number_needed = false;
  ui_.Button11->setEnabled(true);
  ui_.Edit8->hide();
  // Reloads the member's lines in state "1". The line just saved is now in state "2" or "3" and
  // drops out of the grid.
  state_.OpenLines(" Where (f_end = \"1\") and (m_code = :mEdit) order by AUTO ", "mEdit",
                   state_.member);
  ui_.Label22->setText(QString::fromUtf8("คืน"));
  // Replaces the setting made before the reload: Button11 comes back only when the member has no
  // line left out.
  ui_.Button11->setEnabled(state_.Table1->IsEmpty());
  ui_.Button12->setEnabled(true);
  state_.SlipTotals();
  ui_.Edit2->clear();
  state_.quantity = 1;
  ui_.Panel_Return->hide();
  ui_.DBGrid1->setEnabled(true);
  ui_.Edit2->setEnabled(true);
  ui_.Edit2->setFocus();
  state_.SetTopButtonsEnabled(true);
  panels_.cancelling.ShowReturnedOfSlip();
}

// Closes the panel without writing anything. The line's code goes back into Edit2, so that
// entering it opens the same item again; with no current line there is no code to put back.
void ReturningPanel::Cancel() {
  ui_.Button_ReturnSave->setEnabled(false);
  ui_.Button_ReturnCancel->setEnabled(false);
  if (state_.Table1->Active() && !state_.Table1->IsEmpty()) {
    ui_.Edit2->setText(Qt874(state_.Table1->FieldByName("V_CODE")->AsString()));
  }
  ui_.Panel_Return->hide();
  ui_.DBGrid1->setEnabled(true);
  ui_.Edit2->setEnabled(true);
  state_.SetTopButtonsEnabled(true);
  ui_.Edit2->setFocus();
}

}  // namespace app
