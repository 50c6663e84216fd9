// The rental counter's renting: form TRent.
// A scanned item becomes a line of the visit's rental slip (quota and stock
// tested in rent_line.h), its quantity typed after "*".
#include <optional>
#include <string>

#include "app/counter/counter_panels.h"
#include "app/counter/counter_statement.h"
#include "app/counter/rent_line.h"
#include "app/shop/app_values.h"
#include "app/shop/document_number.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ui/data_aware/user_action.h"
#include "ui_TRent.h"

namespace app {
namespace {

using counter_text::Cp;
using counter_text::FocusAndSelect;
using counter_text::Text874;

}  // namespace

// Turns a scanned code into a line of the visit's rental slip, or sets the quantity the next scan
// takes. A scan goes from the item read, through the line filled from state_, to AddRentalLine,
// whose outcome decides what the clerk sees. The visit's first line gets the slip its number;
// rent_bill and state_.rent_number_needed carry it on to later lines. An exception on the way ends
// here, in the save-failure message and an emptied code box.
void RentingPanel::AddLine() {
  try {
    AddScannedItem();
  } catch (const std::exception& error) {
    state_.ShowSaveFailure(error);
    ReadyForNextScan();
  }
}

void RentingPanel::ReadyForNextScan() {
  ui_.Edit2->clear();
  ui_.Edit2->setFocus();
}

void RentingPanel::AddScannedItem() {
  const std::string code = Text874(*ui_.Edit2);
  // The lookup has no condition on the line's state, so a copy the member returned long ago brings
  // up the question as well as one still out.
  OpenStatement(
      *state_.Query_Temp,
      {" select m_code, v_code from v_rent ", " where m_code =:pm_code and v_code =:pv_code "},
      {CounterParam::Text("pm_code", state_.member), CounterParam::Text("pv_code", code)});
  const bool rented_before = !state_.Query_Temp->IsEmpty();
  // The query is shared by the counter's panels, so only the bool outlives it and it is closed
  // before the box waits for the clerk.
  state_.Query_Temp->Close();
  if (rented_before && !plat::AskYesNo(Cp("เคยเช่า - ยืม สินค้านี้แล้ว... ต้องการเช่าอีก ? "))) {
    return;
  }
  NewRentalLine line;
  if (!ReadRentedItem(state_.d_rent->DatabaseName(), code, line.item)) {
    state_.ShowMessage(kItemNotFound);
    ReadyForNextScan();
    return;
  }
  // Once an item is found the clerk can no longer switch the visit between renting and returning.
  ui_.RadioGroup1->setEnabled(false);
  state_.rental_days = line.item.rental_days;
  line.member = state_.member;
  line.quantity = state_.quantity;
  line.discount = state_.discount;
  line.type_vat = state_.settings.type_vat;
  line.today = state_.Today();
  // A line carries either the number of the slip it joins or, below, the head and first serial
  // from which a new slip is numbered.
  if (!state_.rent_number_needed) line.rent_bill = rent_bill;
  if (state_.rent_number_needed) {
    const std::optional<std::string> head5 =
        DocumentHead(DocumentKind::kRentalSlip, state_.settings.prefix1, state_.settings.type_vat);
    if (!head5) return;
    line.head5 = *head5;
    // The clerk's answer is awaited before the line's locks are taken, so
    // that no other counter waits on it.
    line.first_serial =
        AskFirstSerialWhenFirst(*state_.d_rent, DocumentKind::kRentalSlip, *head5);
  }
  const RentResult result = AddRentalLine(*state_.d_rent, line);
  switch (result.outcome) {
    case RentOutcome::kAdded:
      break;
    case RentOutcome::kQuotaUsedUp:
      state_.ShowMessage(kQuotaUsedUp);
      state_.quantity = 1;
      ui_.Edit8->setText("1");
      ui_.Edit8->hide();
      ui_.Edit2->clear();
      return;
    // Unlike the quota's refusal, this one keeps the typed quantity: after 5 was typed, the next
    // scan asks for 5 again.
    case RentOutcome::kStockShort:
      state_.ShowMessage(kStockShort);
      ReadyForNextScan();
      return;
    case RentOutcome::kNotNumbered:
      return;
    case RentOutcome::kChangedElsewhere:  // never: a new line is compared with nothing
    case RentOutcome::kDeletedElsewhere:
    case RentOutcome::kOnReturnSlip:
    case RentOutcome::kRefused:
    case RentOutcome::kFailed:
      state_.ShowLineFailure(result);
      ReadyForNextScan();
      return;
  }
  // The number is taken over only after the line is stored. A refused first line leaves
  // rent_number_needed set, so the next scan goes through the numbering again.
  rent_bill = result.rent_bill;
  state_.rent_number_needed = false;
  ui_.Button11->setEnabled(true);
  ui_.Edit8->setVisible(state_.settings.business == "2");
  state_.OpenLines(" Where v_bill =:p_post_inv_no ", "p_post_inv_no", rent_bill);
  ui_.Label22->setText(QString::fromUtf8("เช่า"));
  if (!state_.Table1->IsEmpty()) {
    ui_.Button11->setEnabled(false);
    ui_.Button12->setEnabled(true);
  }
  state_.SlipTotals();
  ui_.Edit2->clear();
  // A typed quantity holds for one stored line: with 3 typed, the next item is rented three times
  // and the one after it once.
  state_.quantity = 1;
  ui_.Edit8->setText("1");
  ui_.Edit8->setReadOnly(true);
  ui_.Edit2->setFocus();
}

// Opens the quantity box for typing. state_.quantity does not change until QuantityEntered reads
// the box.
void RentingPanel::QuantityKey() {
  ui_.Edit8->show();
  ui_.Edit8->setReadOnly(false);
  FocusAndSelect(*ui_.Edit8);
  ui_.Edit2->clear();
}

void RentingPanel::QuantityEntered() {
  plat::ui::RunUserAction([this] {
    const std::optional<int32_t> typed = state_.ReadQuantity(*ui_.Edit8);
    // A quantity that cannot be read leaves state_.quantity as it was and the box open for typing.
    if (!typed) return;
    state_.quantity = *typed;
    ui_.Edit8->setReadOnly(true);
    ui_.Edit2->setFocus();
  });
}

}  // namespace app
