// The rental counter's finishing of a visit: form TRent.
// The cash drawer opens and the slip of the visit is offered, and the counter
// waits for the next member.
#include "app/counter/cash_drawer.h"
#include "app/counter/counter_panels.h"
#include "app/shop/app_values.h"
#include "engine/sql/query.h"
#include "platform/dialogs/dialogs.h"
#include "ui_TRent.h"

namespace app {
namespace {

// The title of the questions whether to print the slip.
constexpr char kPrintTitle[] = "พิมพ์";

using counter_text::Cp;

}  // namespace

void FinishingPanel::Finish() {
  if (!OpenCashDrawer(state_.ser_comm1, state_.settings.cash_drawer, state_.settings.com_port)) {
    state_.ShowMessage("ไม่สามารถเปิดลิ้นชักเก็บเงินได้...");
  }
  // A visit that wrote nothing has no slip: the number then current would
  // be the previous member's.
  if (state_.mode == CounterMode::kRent && !state_.rent_number_needed &&
      plat::AskYesNo(Cp("ต้องการพิมพ์ ใบเช่า... หรือไม่"), Cp(kPrintTitle))) {
    panels_.slips.PrintRentalSlip();
  } else if (state_.mode == CounterMode::kReturn && !state_.return_number_needed) {
    retn_bill = state_.return_bill;
    if (plat::AskYesNo(Cp("ต้องการพิมพ์ ใบคืน... หรือไม่"), Cp(kPrintTitle)))
      panels_.slips.PrintReturnSlip();
  }
  state_.q_returned->Close();
  state_.Table1->Close();
  state_.StartState();
  ui_.PageControl2->setCurrentWidget(ui_.TabSheet3);
  ui_.Button15->setEnabled(false);
  ui_.RadioGroup1->setEnabled(true);
}

}  // namespace app
