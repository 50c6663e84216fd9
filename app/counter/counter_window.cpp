// The rental counter: form TRent. The window shows the panels and hands its
// keys and buttons to them; what they do is in the *_panel.cpp files.
#include "app/counter/counter_window.h"

#include <QColor>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <algorithm>

#include "app/counter/counter_panels.h"
#include "app/counter/rental_money.h"
#include "app/shop/app_values.h"
#include "app/shop/shop_clock.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/data/data_source.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/enter_order.h"
#include "platform/ui/key_preview.h"
#include "platform/ui/main_frame.h"
#include "ui_TRent.h"

namespace app {

// Puts the window together once; what depends on the shop's settings waits for FormActivate. The
// controls must exist before the state, which is built on them, and the state before the panels,
// which share it.
TRent::TRent(QWidget* parent) : ChildWindow("TRent", parent), ui_(std::make_unique<Ui::Rent>()) {
  ui_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  SetStartPosition({0, 0});
  // Only minimising: a visit ends with "เลิก", never half way.
  SetBorderIcons({.system_menu = false, .minimize = true, .maximize = false});

  state_ = std::make_unique<CounterState>(*ui_, form_);
  // The default clock; SetClock replaces it, as a test does to move the day.
  state_->today = ShopToday;
  panels_ = std::make_unique<CounterPanels>(*state_);

  // The order of these items is fixed: ModeClick turns the index into the mode by adding 1, and
  // takes its caption from a list in the same order.
  ui_->RadioGroup1->SetItems({"เ&ช่า - ยืมใหม่", "&คืน(ระหว่าง)", "คืนแล้&ว"});
  ui_->RadioGroup1->SetItemIndex(0);
  ui_->RadioGroup2->SetItems({"ใบเช่า", "ใบคืน", "วันที่เช่า", "วันที่คืน"});
  ui_->RadioGroup2->SetColumns(4);
  ui_->RadioGroup2->SetItemIndex(0);
  ui_->eF_END->setToolTip("1 เช่า 2 คืนปกติ   3 คืนเกินกำหนด");
  ui_->rF_END->setToolTip("2 คืนปกติ   3 คืนเกินกำหนด");
  for (QLineEdit* read_only :
       {ui_->rV_CODE, ui_->rV_NAME, ui_->rQTY, ui_->rD_BORROW, ui_->rD_LIMIT, ui_->rEARN,
        ui_->rPRICE, ui_->cV_CODE, ui_->cV_NAME, ui_->cQTY, ui_->cD_BORROW, ui_->cD_LIMIT,
        ui_->cR_BILL, ui_->cFINE_C, ui_->eD_RETURN, ui_->eFINE_C, ui_->eFINE_BATH}) {
    read_only->setReadOnly(true);
  }

  new plat::ui::EnterOrder(*this, {ui_->eV_CODE, ui_->eV_NAME, ui_->eQTY, ui_->eD_BORROW,
                                   ui_->eD_LIMIT, ui_->eEARN, ui_->ePRICE, ui_->Button_EditSave});
  // rD_RETURN and rFINE_R come before these fields but are not in the list: Enter there must first
  // recompute the days late or the fine, so eventFilter handles it and moves the focus on.
  new plat::ui::EnterOrder(*this,
                           {ui_->rFINE_C, ui_->rFINE_BATH, ui_->rF_END, ui_->Button_ReturnSave});
  new plat::ui::EnterOrder(
      *this, {ui_->cD_RETURN, ui_->cFINE_R, ui_->cFINE_BATH, ui_->cF_END, ui_->Button_CancelSave});
  new plat::ui::KeyPreview(*this, [this](const QKeyEvent& key) { return PreviewKey(key); });
  // Enter on a focused button presses it, as Space does.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(true);
  // These fields need more from a key or a change of focus than moving on, so their events pass
  // through eventFilter first.
  for (QWidget* watched : {static_cast<QWidget*>(ui_->Edit1), static_cast<QWidget*>(ui_->Edit2),
                           static_cast<QWidget*>(ui_->Edit8), static_cast<QWidget*>(ui_->rD_RETURN),
                           static_cast<QWidget*>(ui_->rFINE_R)}) {
    watched->installEventFilter(this);
  }

  connect(ui_->RadioGroup1, &plat::ui::RadioGroup::clicked, this, [this] { ModeClick(); });
  connect(ui_->RadioGroup2, &plat::ui::RadioGroup::clicked, this,
          [this] { plat::ui::RunUserAction([this] { panels_->slips.OpenList(); }); });
  plat::ui::OnClick(*ui_->Button15, [this] { panels_->member.Abandon(); });
  plat::ui::OnClick(*ui_->Button12, [this] { panels_->finishing.Finish(); });
  plat::ui::OnClick(*ui_->Button10, [this] { panels_->correcting.Open(); });
  plat::ui::OnClick(*ui_->Button17, [this] { panels_->correcting.DeleteLine(); });
  plat::ui::OnClick(*ui_->Button16, [this] { panels_->returning.Open(); });
  plat::ui::OnClick(*ui_->SpeedButton10, [this] { panels_->cancelling.ShowPage(); });
  plat::ui::OnClick(*ui_->Button13, [this] { panels_->slips.ShowList(); });
  plat::ui::OnClick(*ui_->Button_EditSave, [this] { panels_->correcting.Save(); });
  plat::ui::OnClick(*ui_->Button_EditCancel, [this] { panels_->correcting.Cancel(); });
  plat::ui::OnClick(*ui_->Button_ReturnSave, [this] { panels_->returning.Save(); });
  plat::ui::OnClick(*ui_->Button_ReturnCancel, [this] { panels_->returning.Cancel(); });
  plat::ui::OnClick(*ui_->Button_CancelReturn, [this] { panels_->cancelling.Open(); });
  plat::ui::OnClick(*ui_->Button_Back, [this] { panels_->cancelling.Back(); });
  plat::ui::OnClick(*ui_->Button_CancelSave, [this] { panels_->cancelling.Save(); });
  plat::ui::OnClick(*ui_->Button_CancelCancel, [this] { ui_->Panel_Cancel->hide(); });
  plat::ui::OnClick(*ui_->Button_PrintRent, [this] { panels_->slips.PrintRentalSlip(); });
  plat::ui::OnClick(*ui_->Button_PrintReturn, [this] { panels_->slips.PrintReturnSlip(); });
  plat::ui::OnClick(*ui_->Button_Home, [this] { panels_->slips.BackToMain(); });
  connect(ui_->Button11, &QPushButton::clicked, this, &QWidget::close);
  ui_->DBGrid1->OnEnterKey = [this] { panels_->correcting.Open(); };
  // A double click opens the line in the panel that fits the mode; with returned lines listed it
  // does nothing.
  ui_->DBGrid1->OnDblClick = [this] {
    if (state_->mode == CounterMode::kRent) panels_->correcting.Open();
    if (state_->mode == CounterMode::kReturn) panels_->returning.Open();
  };
  // A null field means that the row or the whole data set changed. A change to one field's value
  // is passed over, so it does not clear Edit2 or switch the buttons.
  state_->lines_source->OnDataChange = [this](plat::TDataSource*, plat::TField* field) {
    if (field == nullptr) LinesChanged();
  };
}

// Defined here, where Ui::Rent and CounterPanels are complete, as the unique_ptr members need to
// delete them. Members go in reverse order of declaration, so the panels are gone before the state
// and the state before the controls.
TRent::~TRent() = default;

void TRent::SetClock(std::function<plat::TDateTime()> today) { state_->today = std::move(today); }
ser::TSerComm& TRent::SerComm1() { return state_->ser_comm1; }
void TRent::SetSlipSink(SlipSink sink) { state_->slip_sink = std::move(sink); }
TRent::Mode TRent::CurrentMode() const { return state_->mode; }
// The rental number is the program's shared rent_bill, while the return number is kept in this
// counter's state and reaches the shared retn_bill when a visit finishes.
const std::string& TRent::RentBill() const { return rent_bill; }
const std::string& TRent::ReturnBill() const { return state_->return_bill; }

// Does its work on the first activation; coming back to the window later must not reset a visit in
// progress.
void TRent::FormActivate() {
  if (!FirstActivation()) return;
  plat::ui::RunUserAction([this] {
    rent_open = true;
    state_->ShowTotals({});
    ui_->PageControl1->setCurrentWidget(ui_->TabSheet1);
    ui_->PageControl2->setCurrentWidget(ui_->TabSheet3);
    ui_->Button10->hide();
    ui_->SpeedButton10->hide();
    ui_->Button11->setEnabled(true);
    ui_->Button12->setEnabled(false);
    ui_->Button15->setEnabled(false);
    ui_->Button13->show();
    // Read before the colour and the quantity field below, which are chosen from the settings.
    state_->ReadSettings();
    // The state panel tells a VAT shop (red) from one without VAT (yellow).
    QPalette palette = ui_->Panel_State->palette();
    palette.setColor(QPalette::Window, state_->settings.type_vat != kShopWithoutVat
                                           ? QColor(Qt::red)
                                           : QColor(Qt::yellow));
    ui_->Panel_State->setPalette(palette);
    state_->StartState();
    ui_->Panel_Edit->hide();
    ui_->Panel_Return->hide();
    ui_->Panel_Cancel->hide();
    const bool quantities = state_->settings.business == "2";
    ui_->Edit8->setVisible(quantities);
    ui_->Label_Qty->setVisible(quantities);
    SetModeLayout();
    // Cleared as the last step, so a set-up that throws part way is tried again at the next
    // activation.
    SetFirstActivation(false);
  });
}

// Closes the data sets and takes back the rent_open flag that FormActivate raised.
void TRent::FormClose() {
  state_->Table1->Close();
  state_->d_rent->Close();
  rent_open = false;
}

// Switches the mode and clears what belonged to the previous one: the totals and the button to the
// returns page. The focus goes to the member code, since each mode starts with a member.
void TRent::ModeClick() {
  static const char* const kWords[] = {"เช่า", "คืน", "คืนแล้ว"};
  // With no item chosen the index is negative; it then counts as 0, renting, and stays inside
  // kWords.
  const int index = std::max(0, ui_->RadioGroup1->ItemIndex());
  // The modes count from 1 and the items from 0: the second item, index 1, gives mode 2,
  // returning.
  state_->mode = static_cast<Mode>(index + 1);
  ui_->Label22->setText(QString::fromUtf8(kWords[index]));
  ui_->Button13->setVisible(state_->mode != CounterMode::kRent);
  SetModeLayout();
  ui_->SpeedButton10->hide();
  state_->ShowTotals({});
  ui_->Edit1->setFocus();
}

// Return mode shows the lines already returned in DBGrid6, so the grid of lines gives up 120
// pixels, from 300 to 180.
void TRent::SetModeLayout() {
  const bool returning = state_->mode == CounterMode::kReturn;
  ui_->DBGrid1->setFixedHeight(returning ? 180 : 300);
  ui_->Label_Returned->setVisible(returning);
  ui_->DBGrid6->setVisible(returning);
}

// Fits the buttons to the lines shown, each time the current row or the data set changes. In the
// third mode the buttons stay as they are.
void TRent::LinesChanged() {
  ui_->Edit2->clear();
  // Whether the table is open is asked first, so a closed one counts as having no rows.
  const bool has_rows = state_->Table1->Active() && !state_->Table1->IsEmpty();
  // Follows the current row, so a reprint takes the return number of the line the clerk stands on;
  // without rows the last number stays.
  if (has_rows) retn_bill = state_->Table1->FieldByName("R_BILL")->AsString();
  if (state_->mode == CounterMode::kRent) {
    // Renting disables the close button even before the first line, while returning disables it
    // once there are rows.
    ui_->Button11->setEnabled(false);
    ui_->Button10->setVisible(has_rows);
    ui_->Button17->setVisible(has_rows);
    ui_->Button12->setVisible(has_rows);
    ui_->Button16->hide();
  } else if (state_->mode == CounterMode::kReturn) {
    ui_->Button12->show();
    if (has_rows) {
      ui_->Button11->setEnabled(false);
      ui_->Button10->hide();
      ui_->Button17->hide();
      ui_->Button16->show();
    }
  }
}

// Turns keys into commands while Edit2 has the focus and returns true for those it used. Elsewhere
// they remain plain text: the slashes of a return date such as 05/03/2551 must reach rD_RETURN.
bool TRent::PreviewKey(const QKeyEvent& key) {
  if (!ui_->Edit2->hasFocus()) return false;
  const int code = key.key();
  if (code == Qt::Key_Asterisk) {
    panels_->renting.QuantityKey();
  } else if (code == Qt::Key_Plus) {
    panels_->finishing.Finish();
  } else if (code == Qt::Key_Minus || code == Qt::Key_Slash) {
    panels_->correcting.Open();
  } else {
    return false;
  }
  return true;
}

// Enter in a watched field starts that field's work and is consumed, so nothing else acts on it.
// Focus changes are just observed and still go on to the base class.
bool TRent::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // An empty code is not looked up, nor is one in a read-only Edit1, which is how the field
      // stands once a member is found; Enter then takes its usual way.
      if (watched == ui_->Edit1 && !ui_->Edit1->text().isEmpty() && !ui_->Edit1->isReadOnly()) {
        plat::ui::RunUserAction([this] { panels_->member.Lookup(); });
        return true;
      }
      if (watched == ui_->Edit2 && !ui_->Edit2->text().isEmpty()) {
        if (state_->mode == CounterMode::kRent)
          plat::ui::RunUserAction([this] { panels_->renting.AddLine(); });
        // When returned lines are listed neither branch applies, and Enter is still consumed.
        if (state_->mode == CounterMode::kReturn) panels_->returning.ItemEntered();
        return true;
      }
      if (watched == ui_->Edit8) {
        panels_->renting.QuantityEntered();
        return true;
      }
      if (watched == ui_->rD_RETURN) {
        panels_->returning.ReturnDateEntered();
        // Moving the focus also sends rD_RETURN a FocusOut, which calls ReturnDateEntered again
        // below, so that method must bear being run twice for one date.
        counter_text::FocusAndSelect(*ui_->rFINE_R);
        return true;
      }
      if (watched == ui_->rFINE_R) {
        // True lets the panel move the focus on to rF_END after recomputing the fine; the FocusOut
        // case below passes false, because there the focus is already on its way elsewhere.
        panels_->returning.DaysLateEntered(true);
        return true;
      }
    }
  } else if (event->type() == QEvent::FocusIn && watched == ui_->Edit2) {
    // Each scan starts from an empty field, so a code left from before cannot run into the next
    // one.
    ui_->Edit2->clear();
  } else if (event->type() == QEvent::FocusOut && ui_->Panel_Return->isVisible()) {
    // Leaving by mouse or Tab must recompute just as Enter does, or the days late and the fine
    // would still belong to the old entry.
    if (watched == ui_->rD_RETURN) panels_->returning.ReturnDateEntered();
    if (watched == ui_->rFINE_R) panels_->returning.DaysLateEntered(false);
  }
  return ChildWindow::eventFilter(watched, event);
}

void OpenRentalCounter(plat::ui::MainFrame& frame) {
  // A second counter would write the same shared rent_open, rent_bill and retn_bill, so an open
  // one is brought back instead.
  if (frame.RestoreOpen("TRent") == nullptr) frame.ShowChild(new TRent);
}

}  // namespace app
