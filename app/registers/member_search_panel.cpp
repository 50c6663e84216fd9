// The member register's search panel: form TRef_Cust.
#include "app/registers/member_search_panel.h"

#include <QKeyEvent>

#include "app/shop/unread_figures.h"
#include "platform/data/variant_convert.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/qt_text.h"
#include "ui_TRef_Cust.h"

namespace app {
namespace {

using plat::ui::RunUserAction;
using plat::ui::ToCp874;
using plat::ui::ToQString;

// The type is tested before the cast because a QKeyEvent may be assumed for a key event and not
// for other events. Both the main Return key and the keypad's Enter count.
bool IsEnter(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// Wires the controls but opens no rows; the list stays closed until Open() or a click on the order
// choice runs Reload().
MemberSearchPanel::MemberSearchPanel(Ui::TRef_Cust& form, RegisterController& members)
    : form_(form), members_(members) {
  list_.SetDatabaseName(members_.Database().DatabaseName());
  // Read in place through the index of the chosen order instead of copied
  // whole at every change of order; the list is only read.
  list_.SetRequestLive(true);
  list_source_.SetDataSet(&list_);
  form_.ListMember->SetReadOnly(true);
  form_.ListMember->setSelectionBehavior(QAbstractItemView::SelectRows);
  form_.ListMember->SetColumns(
      {plat::ui::DataGridColumn("cust_no", QString::fromUtf8("รหัสสมาชิก"), 110),
       plat::ui::DataGridColumn("cust_name", QString::fromUtf8("ชื่อสมาชิก"), 310)});
  form_.ListMember->SetDataSource(&list_source_);
  form_.ListMember->OnMoveFailed = CloseOnUnreadRows(list_);
  form_.SearchPanel->hide();

  connect(form_.SearchBy, &plat::ui::RadioGroup::clicked, this,
          [this] { RunUserAction([this] { Reload(); }); });
  connect(form_.EditSearch, &QLineEdit::returnPressed, this,
          [this] { RunUserAction([this] { Search(); }); });
  form_.ListMember->OnCellClick = [this](int) { TakeListRow(); };
  // Enter in the list copies the row into the text and moves on to the "กลับ" button, so a second
  // Enter carries the choice to the register.
  form_.ListMember->OnEnterKey = [this] {
    TakeListRow();
    form_.BackButton->setFocus();
  };
  connect(form_.BackButton, &QPushButton::clicked, this,
          [this] { RunUserAction([this] { Back(); }); });
  form_.BackButton->installEventFilter(this);
}

// The grid belongs to the form while its data source is a member here, so the grid is detached
// before that member goes. The form must still exist at this point.
MemberSearchPanel::~MemberSearchPanel() {
  form_.ListMember->SetDataSource(nullptr);
  list_.Close();
}

// The choice is set before Reload(), which takes the sort order from it and also puts the focus in
// the search text.
void MemberSearchPanel::Open() {
  form_.SearchPanel->show();
  form_.SearchPanel->BringToFront();
  form_.SearchBy->SetItemIndex(1);
  form_.EditSearch->clear();
  Reload();
}

bool MemberSearchPanel::ByCode() const { return form_.SearchBy->ItemIndex() == 0; }

// Sorts by the same column that Search() looks in and TakeListRow() copies, so all three must
// follow ByCode().
void MemberSearchPanel::Reload() {
  OpenStatement(list_,
                {" select cust_no, cust_name from customer_rent ",
                 ByCode() ? " order by cust_no " : " order by cust_name "},
                {});
  form_.EditSearch->setFocus();
}

// A code must match as a whole: "a01" finds "A01", not "A012". With no hit the typed text and the
// focus stay as they are.
void MemberSearchPanel::Search() {
  const std::string text = ToCp874(form_.EditSearch->text());
  if (ByCode()) {
    if (!list_.Locate("cust_no", {plat::VarFromString(text)}, plat::loCaseInsensitive)) return;
    TakeListRow();
    form_.BackButton->setFocus();
  } else {
    // Several names may share a beginning, so the focus goes to the list, where a neighbouring row
    // can still be picked.
    if (!list_.Locate("cust_name", {plat::VarFromString(text)}, plat::loPartialKey)) return;
    TakeListRow();
    form_.ListMember->setFocus();
  }
}

void MemberSearchPanel::TakeListRow() {
  if (!list_.Active() || list_.IsEmpty()) return;
  form_.EditSearch->setText(
      ToQString(list_.FieldByName(ByCode() ? "cust_no" : "cust_name")->AsString()));
}

// Moves by code in either order, since both statements select cust_no. With an empty list the
// panel just hides and the register stays on its row.
void MemberSearchPanel::Back() {
  if (list_.Active() && !list_.IsEmpty()) {
    members_.Browse().Locate("Cust_no",
                             {plat::VarFromString(list_.FieldByName("cust_no")->AsString())},
                             plat::loCaseInsensitive);
  }
  form_.SearchPanel->hide();
}

bool MemberSearchPanel::eventFilter(QObject* watched, QEvent* event) {
  // Any key but Enter on "กลับ" leaves the panel without moving the register.
  if (watched == form_.BackButton && event->type() == QEvent::KeyPress && !IsEnter(event)) {
    form_.SearchPanel->hide();
    return true;
  }
  // Returning true keeps the key from the button itself; mouse clicks reach Back() through the
  // clicked signal.
  if (watched == form_.BackButton && IsEnter(event)) {
    RunUserAction([this] { Back(); });
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace app
