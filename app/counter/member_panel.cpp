// The rental counter's member panel: form TRent.
// The member looked up by code, with its lines in the mode chosen, and the
// member let go when the visit left nothing to settle.
#include <string>

#include "app/counter/counter_panels.h"
#include "app/counter/counter_statement.h"
#include "app/shop/app_values.h"
#include "engine/sql/query.h"
#include "ui_TRent.h"

namespace app {
namespace {

using counter_text::Qt874;
using counter_text::Text874;

}  // namespace

// Starts from everything switched off: the buttons are disabled and both number-needed flags
// raised before the member is read, so a code without a row leaves through the early return with
// Edit2 and those buttons off. A row found locks Edit1 and RadioGroup1, which stay locked until
// Abandon frees them.
void MemberPanel::Lookup() {
  ui_.PageControl2->setCurrentWidget(ui_.TabSheet3);
  state_.rent_number_needed = true;
  state_.return_number_needed = true;
  ui_.Button11->setEnabled(false);
  ui_.Button15->setEnabled(false);
  ui_.Button13->setEnabled(false);
  ui_.Button12->hide();
  OpenStatement(*state_.Table_Mem, {" select * from Customer_Rent ", " where cust_no =:p_code "},
                {CounterParam::Text("p_code", Text874(*ui_.Edit1))});
  if (state_.Table_Mem->IsEmpty()) {
    state_.ShowMessage("ไม่พบรหัสนี้..");
    retn_bill.clear();
    ui_.Edit2->setEnabled(false);
    ui_.Edit1->setFocus();
    state_.ShowTotals({});
    return;
  }
  // Taken from the row found, not from Edit1, so the visit carries the member's code as the
  // database spells it.
  state_.member = state_.Table_Mem->FieldByName("CUST_NO")->AsString();
  ui_.Edit1->setReadOnly(true);
  ui_.Edit2->setEnabled(true);
  state_.ShowTotals({});
  ui_.RadioGroup1->setEnabled(false);
  ui_.Button12->setEnabled(true);
  ui_.Button15->setEnabled(true);
  OpenStatement(
      *state_.Query_Temp,
      {" select grade, other_unit , disc_per from grade ", " where grade =:p_grade "},
      {CounterParam::Text("p_grade", state_.Table_Mem->FieldByName("CUST_GROUP")->AsString())});
  // A member without a grade row rents nothing (quota 0); the discount
  // is then none rather than the last member's.
  state_.discount =
      state_.Query_Temp->IsEmpty() ? 0 : state_.Query_Temp->FieldByName("disc_per")->AsFloat();
  state_.Query_Temp->Close();
  static const char* const kWords[] = {"เช่า-ยืม", "คืน", "คืนแล้ว"};
  // The modes count from 1 and the array from 0, so mode 3 takes kWords[2]. A mode added without a
  // word here would read past the end.
  ui_.Label22->setText(QString::fromUtf8(kWords[static_cast<int>(state_.mode) - 1]));
  if (state_.mode == CounterMode::kRent) ui_.Button12->setText("(+) จบการยืม");
  if (state_.mode == CounterMode::kReturn) ui_.Button12->setText("(+) จบการคืน");
  state_.OpenMemberLines();
  if (!state_.Table1->IsEmpty()) {
    // The lines listed are the member's lines of the mode: their totals
    // need no second reading of them.
    state_.ShowTotals(state_.ListedTotals());
  } else if (state_.mode == CounterMode::kReturn) {
    state_.ShowMessage("ไม่มีรายการคืน...");
    state_.return_bill.clear();
    retn_bill.clear();
  }
  ui_.Button12->setEnabled(true);
  ui_.Edit6->setText(Qt874(state_.Table_Mem->FieldByName("CUST_NAME")->AsString()));
  auto field = [this](const char* column) {
    return state_.Table_Mem->FieldByName(column)->AsString();
  };
  std::string contact;
  // One space parts the two numbers only when both exist: "Tel. 11 Fax. 22", but "Fax. 22" alone
  // when there is no telephone.
  if (!field("CUST_TEL").empty()) contact += "Tel. " + field("CUST_TEL");
  if (!field("CUST_FAX").empty()) {
    contact += (contact.empty() ? "" : " ") + std::string("Fax. ") + field("CUST_FAX");
  }
  ui_.Memo1->setPlainText(QString::fromUtf8("ที่อยู่ : ") +
                          Qt874(field("CUST_ADD1") + " " + field("CUST_ADD2") + " " +
                                field("CUST_ADD4") + "  " + contact));
  ui_.Edit2->setEnabled(true);
  ui_.Edit2->setFocus();
}

// Both refusals return before anything is cleared, so the visit stays open with its lines listed.
// Past them, the locks that Lookup set are undone and the next code can be typed.
void MemberPanel::Abandon() {
  if (state_.mode == CounterMode::kRent && state_.Table1->Active() && !state_.Table1->IsEmpty()) {
    state_.ShowMessage(" มีข้อมูลที่ยังไม่ได้บันทึกเข้าระบบ...กรุณาลบออกก่อน... ");
    return;
  }
  if (state_.mode == CounterMode::kReturn && !state_.return_bill.empty()) {
    // A return slip number alone does not hold the member; only lines in v_rent that already carry
    // it do. With none found, the visit is dropped like an empty one.
    OpenStatement(*state_.Q_Sum, {" select * from v_rent ", " where r_bill =:p_post_ret_no "},
                  {CounterParam::Text("p_post_ret_no", state_.return_bill)});
    // The answer is kept before Close, because Q_Sum has no rows to ask about afterwards.
    const bool returned = !state_.Q_Sum->IsEmpty();
    state_.Q_Sum->Close();
    if (returned) {
      state_.ShowMessage(" มีข้อมูลที่ยังค้างอยู่ในระบบ...กรุณาแก้ไขให้ถูกต้องก่อน... ");
      panels_.cancelling.ShowPage();
      return;
    }
  }
  ui_.Button11->setEnabled(true);
  ui_.Button13->setEnabled(true);
  ui_.Button15->setEnabled(false);
  ui_.Button12->setEnabled(false);
  ui_.Button12->setVisible(state_.mode == CounterMode::kReturn);
  state_.Table1->Close();
  for (QLineEdit* edit : {ui_.Edit1, ui_.Edit2, ui_.Edit6}) {
    edit->clear();
    // Edit1 and Edit2 become writable again, while Edit6 stays read-only because it only shows the
    // member's name.
    edit->setReadOnly(edit == ui_.Edit6);
  }
  ui_.Memo1->clear();
  state_.ShowTotals({});
  state_.member.clear();
  ui_.RadioGroup1->setEnabled(true);
  ui_.Edit1->setFocus();
}

}  // namespace app
