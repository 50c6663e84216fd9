// The rental counter's correction panel: form TRent.
// A line of the rental slip being written corrected or deleted.
#include <QLineEdit>
#include <exception>
#include <optional>
#include <string>

#include "app/counter/counter_panels.h"
#include "app/counter/counter_statement.h"
#include "app/counter/rent_line.h"
#include "app/counter/rental_line_fields.h"
#include "app/counter/rental_money.h"
#include "app/shop/app_values.h"
#include "app/shop/date_box.h"
#include "app/shop/number_box.h"
#include "app/shop/register_messages.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ui/data_aware/user_action.h"
#include "ui_TRent.h"

namespace app {
namespace {

// DeleteLine passes this text to ShowLineFailure; Save calls that method without a text of its
// own.
constexpr char kPrintLockMessage[] =
    "ไม่สามารถบันทึกข้อมูล ขณะนี้ได้ รายการพิมพ์ต้องยกเลิก อาจเกิดจาก User อื่นกำลัง Lock ข้อมูล "
    "อยู่ ";

using counter_text::Cp;
using counter_text::DateText;
using counter_text::FocusAndSelect;
using counter_text::NumberText;
using counter_text::Qt874;
using counter_text::ReadNumber;
using counter_text::Text874;

}  // namespace

// Copies the selected row of Table1 into the boxes and into read_line_. Nothing is written here,
// so another copy can still change the line while the panel is open; Save finds that out by means
// of read_line_.
void CorrectingPanel::Open() {
  // Corrections belong to the slip being rented; returns are corrected by
  // cancelling them.
  if (state_.mode != CounterMode::kRent || !state_.Table1->Active() || state_.Table1->IsEmpty())
    return;
  // They stay disabled while the panel is open, also after a refused save, until a successful Save
  // or Cancel enables them.
  state_.SetTopButtonsEnabled(false);
  auto field = [this](const char* column) { return state_.Table1->FieldByName(column); };
  ui_.Panel_Edit->show();
  ui_.Panel_Edit->raise();
  ui_.eV_CODE->setText(Qt874(field("V_CODE")->AsString()));
  ui_.eV_NAME->setText(Qt874(field("V_NAME")->AsString()));
  ui_.eV_NAME->setCursorPosition(0);
  ui_.eQTY->setText(NumberText(field("QTY")->AsFloat()));
  ui_.eD_BORROW->setText(DateText(*field("D_BORROW")));
  ui_.eD_LIMIT->setText(DateText(*field("D_LIMIT")));
  ui_.eEARN->setText(NumberText(field("EARN")->AsFloat()));
  // The price before the discount, so that saving applies it once.
  const double discount = field("M_DISPER")->AsFloat();
  const double price = field("PRICE")->AsFloat();
  // Undoes the member's discount: a stored price of 90 with a discount of 10 gives 90 * 100 / 90 =
  // 100, which Save discounts again. Without this, each correction would lower the price further.
  // The range test also keeps a discount of 100 from dividing by zero.
  ui_.ePRICE->setText(
      NumberText(discount > 0 && discount < 100 ? price * 100 / (100 - discount) : price));
  ui_.eD_RETURN->setText(DateText(*field("D_RETURN")));
  ui_.eFINE_C->setText(NumberText(field("FINE_C")->AsFloat()));
  ui_.eFINE_BATH->setText(NumberText(field("FINE_BATH")->AsFloat()));
  ui_.eF_END->setText(Qt874(field("F_END")->AsString()));
  read_line_ = LineValues(*state_.Table1);
  // Cancel disables both buttons, so each opening has to enable them again.
  ui_.Button_EditSave->setEnabled(true);
  ui_.Button_EditCancel->setEnabled(true);
  FocusAndSelect(*ui_.eEARN);
}

// Checks the boxes, looks up the item, then lets CorrectRentalLine check the line and run the
// update. A refused box leaves the panel open with what was typed and stores nothing.
void CorrectingPanel::Save() {
  auto field = [this](const char* column) { return state_.Table1->FieldByName(column); };
  // In the boxes' Enter order; the item code is looked up last.
  const std::optional<int32_t> quantity = state_.ReadQuantity(*ui_.eQTY);
  // A quantity such as 1.5 or 0 ends the save here.
  if (!quantity) return;
  const std::optional<plat::TDateTime> borrowed = ReadDateBox(*ui_.eD_BORROW);
  if (!borrowed) return;
  if (!CheckMoneyBox(*ui_.eEARN) || !CheckMoneyBox(*ui_.ePRICE)) return;
  // The fines are shown as stored, not typed.
  for (QLineEdit* box : {ui_.eFINE_C, ui_.eFINE_BATH}) {
    if (!CheckNumberBox(*box)) return;
  }
  // The state's codes, "1" to "3".
  if (!CheckWholeNumberBox(*ui_.eF_END, 1, 3)) return;
  RentResult result;
  try {
    // The due date follows the corrected line's own item.
    NewRentalLine line;
    line.member = field("M_CODE")->AsString();
    line.quantity = *quantity;
    line.rent_bill = rent_bill;
    // Fills line.item, whose code and rental days go into the update below. This reads the
    // database and may throw, which is why it stands inside the try.
    if (!ReadRentedItem(state_.d_rent->DatabaseName(), Text874(*ui_.eV_CODE), line.item)) {
      state_.ShowMessage(kItemNotFound);
      FocusAndSelect(*ui_.eV_CODE);
      return;
    }
    // The box holds the price before discount, so 100 with a discount of 10 is stored as 90. PRICE
    // must hold the discounted figure, because Open works back from it.
    const double price = DiscountedPrice(ReadNumber(*ui_.ePRICE), field("M_DISPER")->AsFloat());
    const LineAmounts amounts = AmountsOf(price, *quantity, 7, true, state_.settings.type_vat);
    const int32_t line_id = field("AUTO")->AsInteger();
    // The update is a callback, run only if the line passes the checks. The line's own copies
    // count as free: with a single copy in stock, already on this line, quantity 1 is accepted and
    // 2 is short of stock. With a quota of 2, quantity 5 is refused for the quota.
    result = CorrectRentalLine(*state_.d_rent, line, line_id, read_line_, [&] {
      // The due date is worked out again and its box is not read: borrowed on 1 March with 3
      // rental days gives 4 March. The return date box is not saved either.
      ExecStatement(
          *state_.Query_Temp,
          {" update v_rent ", " set ", " V_CODE=:pV_CODE,V_NAME=:pV_NAME, ",
           " QTY=:pQTY,D_BORROW=:pD_BORROW, ",
           " D_LIMIT=:pD_LIMIT,P_PER_U=:pP_PER_U,PRICE=:pPRICE, ", " EARN=:pEARN, ",
           " TOTAL=:pTOTAL,TAX=:pTAX,GRAND_TOTAL=:pGRAND_TOTAL, ",
           " FINE_C=:pFINE_C,FINE_BATH=:pFINE_BATH,STK_RET=:pSTK_RET  ", " where AUTO =:p_AUTO "},
          {CounterParam::Text("pV_CODE", line.item.code),
           CounterParam::Text("pV_NAME", Text874(*ui_.eV_NAME)),
           CounterParam::Number("pQTY", *quantity), CounterParam::Date("pD_BORROW", *borrowed),
           CounterParam::Date("pD_LIMIT", *borrowed + line.item.rental_days),
           CounterParam::Number("pP_PER_U", price), CounterParam::Number("pPRICE", price),
           CounterParam::Number("pEARN", ReadNumber(*ui_.eEARN)),
           CounterParam::Number("pTOTAL", amounts.total), CounterParam::Number("pTAX", amounts.tax),
           CounterParam::Number("pGRAND_TOTAL", amounts.grand_total),
           CounterParam::Number("pFINE_C", ReadNumber(*ui_.eFINE_C)),
           CounterParam::Number("pFINE_BATH", ReadNumber(*ui_.eFINE_BATH)),
           CounterParam::Number("pSTK_RET", ReadNumber(*ui_.eF_END)),
           CounterParam::Integer("p_AUTO", line_id)});
    });
  } catch (const std::exception& error) {
    state_.ShowSaveFailure(error);
    return;
  }
  switch (result.outcome) {
    case RentOutcome::kAdded:
      break;
    case RentOutcome::kQuotaUsedUp:
      // The panel stays open on the quantity, the value to lower before saving again.
      state_.ShowMessage(kQuotaUsedUp);
      FocusAndSelect(*ui_.eQTY);
      return;
    case RentOutcome::kStockShort:
      state_.ShowMessage(kStockShort);
      FocusAndSelect(*ui_.eQTY);
      return;
    case RentOutcome::kChangedElsewhere:
    case RentOutcome::kDeletedElsewhere:
    case RentOutcome::kOnReturnSlip:
      // Closes the panel, since read_line_ is out of date and saving again from the same boxes
      // would be refused again.
      ShowChangedElsewhere(result);
      return;
    case RentOutcome::kNotNumbered:  // never: the line is numbered
    case RentOutcome::kRefused:
    case RentOutcome::kFailed:
      // The panel stays open, so the same correction can be saved again, for example once another
      // copy's lock is gone.
      state_.ShowLineFailure(result);
      return;
  }
  plat::ui::RunUserAction([this] {
    ui_.Button11->setEnabled(true);
    ui_.Edit8->setVisible(state_.settings.business == "2");
    // Reads the slip's lines again before the totals are brought up to date, so the list shows the
    // corrected amounts.
    state_.OpenLines(" Where v_bill =:p_post_inv_no ", "p_post_inv_no", rent_bill);
    state_.SlipTotals();
    ui_.Edit2->clear();
    // Set together with Edit8 below, so that the next scanned item starts from quantity 1 in both
    // the state and the box.
    state_.quantity = 1;
    ui_.Edit8->setText("1");
    ui_.Panel_Edit->hide();
    ui_.DBGrid1->setEnabled(true);
    ui_.Edit2->setReadOnly(false);
    ui_.Edit2->setFocus();
    state_.SetTopButtonsEnabled(true);
  });
}

// Writes nothing to the database. ShowChangedElsewhere also uses it to close the panel after a
// refused save or delete.
void CorrectingPanel::Cancel() {
  ui_.Button_EditSave->setEnabled(false);
  ui_.Button_EditCancel->setEnabled(false);
  ui_.Panel_Edit->hide();
  ui_.DBGrid1->setEnabled(true);
  ui_.Edit2->setReadOnly(false);
  ui_.Edit2->setFocus();
  state_.SetTopButtonsEnabled(true);
}

void CorrectingPanel::DeleteLine() {
  if (!state_.Table1->Active() || state_.Table1->IsEmpty()) return;
  // The line the clerk is asked about, as listed: the delete removes it only
  // as long as no other copy has returned or changed it meanwhile.
  const std::vector<std::string> listed = LineValues(*state_.Table1);
  const int32_t line_id = state_.Table1->FieldByName("AUTO")->AsInteger();
  // Asked before WriteListedLine starts, so no lock on the line is held while the clerk decides.
  if (!plat::AskYesNo(Cp("ต้องการลบข้อมูลนี้ ?"))) return;
  // The empty slip argument means that no return slip is acceptable: a line already taken back is
  // refused even when it was listed as returned. Cancelling a return passes its slip's number here
  // instead.
  const RentResult result = WriteListedLine(*state_.d_rent, line_id, listed, {}, [&] {
    ExecStatement(*state_.Query_Temp, {" delete from v_rent ", " where AUTO =:p_AUTO "},
                  {CounterParam::Integer("p_AUTO", line_id)});
  });
  if (result.outcome != RentOutcome::kAdded) {
    // A line changed elsewhere is listed again as stored; another failure leaves the list as it
    // is.
    if (IsChangedElsewhere(result)) {
      ShowChangedElsewhere(result);
    } else {
      state_.ShowLineFailure(result, kPrintLockMessage);
    }
    return;
  }
  plat::ui::RunUserAction([this] {
    state_.Table1->Refresh();
    // Must follow the refresh. Deleting the last line leaves the slip empty and asks for a number
    // again; while other lines remain, the next item goes on the same slip.
    state_.rent_number_needed = state_.Table1->IsEmpty();
    ui_.Panel_Edit->hide();
    ui_.DBGrid1->setEnabled(true);
    ui_.Edit2->setFocus();
    state_.SlipTotals();
  });
}

// Shared by Save and DeleteLine. The message comes first, then the lines are read again, so the
// next correction or delete compares against what is stored now.
void CorrectingPanel::ShowChangedElsewhere(const RentResult& result) {
  state_.ShowLineFailure(result);
  // The lines as stored now, to be corrected again from them.
  plat::ui::RunUserAction([this] {
    Cancel();
    state_.OpenLines(" Where v_bill =:p_post_inv_no ", "p_post_inv_no", rent_bill);
    state_.SlipTotals();
  });
}

}  // namespace app
