/*
 * Runs the edit, save and cancel cycle for one money status over a group of documents. The save
 * button's enabled state is the editing state itself: Edit turns it on, LeaveEditing turns it off
 * and Editing() reads it back. Saving hands the rows of the open group dataset to SaveGroupStatus,
 * then calls the owner's callback to open the group again, for a saved and for a changed group
 * alike.
 */
#include "app/trade/billing/bill_status_panel.h"

#include <QKeyEvent>
#include <QRadioButton>

#include "app/trade/billing/bill_status_save.h"
#include "app/trade/trade_window_support.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/enter_order.h"

namespace app {
namespace {

// Enter on a status choice takes it and moves on to `next`.
class ChoiceEnter : public QObject {
 public:
  // Owned by `owner` as its QObject parent, so it needs no delete; `next` is borrowed.
  ChoiceEnter(QObject& owner, QWidget& next) : QObject(&owner), next_(next) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    // The cast holds because the panel's constructor installs this filter on radio buttons alone.
    static_cast<QRadioButton*>(watched)->setChecked(true);
    next_.setFocus(Qt::TabFocusReason);
    return true;
  }

 private:
  QWidget& next_;
};

}  // namespace

BillStatusPanel::BillStatusPanel(Controls controls, rz::TRZDatabase& database, const char* table,
                                 rz::TRZQuery& group, const BillStatement& statement,
                                 std::function<void()> show_group, bool cancel_disables_status)
    : controls_(controls),
      database_(database),
      table_(table),
      group_(group),
      statement_(statement),
      show_group_(std::move(show_group)),
      cancel_disables_status_(cancel_disables_status) {
  for (QAbstractButton* button : {controls_.edit, controls_.save, controls_.cancel}) {
    button->setEnabled(false);
  }
  plat::ui::OnClick(*controls_.edit, [this] { Edit(); });
  plat::ui::OnClick(*controls_.save, [this] { Save(); });
  plat::ui::OnClick(*controls_.cancel, [this] { Cancel(); });
  auto* enter = new ChoiceEnter(*controls_.status, *controls_.save);
  for (QRadioButton* choice : controls_.status->findChildren<QRadioButton*>()) {
    choice->installEventFilter(enter);
  }
  // Enter on "บันทึก" saves.
  new plat::ui::EnterOrder(*controls_.save, {controls_.save});
}

void BillStatusPanel::GroupShown() {
  if (!Editing()) controls_.edit->setEnabled(group_.Active() && !group_.IsEmpty());
}

void BillStatusPanel::Edit() {
  if (!group_.Active() || group_.IsEmpty()) return;
  controls_.status->setEnabled(true);
  // FG_OK doubles as the index of the choice: a document with status 2 selects the third one.
  controls_.status->SetItemIndex(group_.FieldByName("FG_OK")->AsInteger());
  controls_.edit->setEnabled(false);
  controls_.save->setEnabled(true);
  controls_.cancel->setEnabled(true);
  controls_.status->setFocus();
}

void BillStatusPanel::Save() {
  const int32_t status = controls_.status->ItemIndex();
  // No choice made gives a negative index; nothing is written and editing goes on.
  if (status < 0) return;
  GroupSaveResult result;
  try {
    result = SaveGroupStatus(database_, table_, statement_, ShownBillDocuments(group_), status);
  } catch (const std::exception&) {
    trade::Say("ขณะนี้ ไม่สามารถบันทึกข้อมูลได้ ");
    return;
  }
  // Still editing here, so a GroupShown reached from the callback leaves the edit button off.
  show_group_();
  if (result == GroupSaveResult::kGroupChanged) {
    trade::Say(kGroupChangedMessage);
    return;
  }
  controls_.status->setEnabled(false);
  LeaveEditing();
}

void BillStatusPanel::Cancel() {
  if (cancel_disables_status_) controls_.status->setEnabled(false);
  LeaveEditing();
}

void BillStatusPanel::LeaveEditing() {
  // Comes before GroupShown, which would otherwise still see Editing() and leave the edit button
  // disabled.
  controls_.save->setEnabled(false);
  controls_.cancel->setEnabled(false);
  GroupShown();
}

}  // namespace app
