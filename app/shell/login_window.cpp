// The login window: form Tpasswd.
#include "app/shell/login_window.h"

#include "app/shell/menu_state.h"
#include "app/shell/start_folder.h"
#include "app/shop/app_values.h"
#include "app/shop/database/database_setup.h"
#include "engine/sql/query.h"
#include "platform/data/variant_convert.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/enter_order.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

constexpr char kAlias[] = "d_pass";
const QPoint kPosition(150, 100);  // left, top

}  // namespace

Tpasswd::Tpasswd(plat::ui::MainFrame& frame, QWidget* parent)
    : ChildWindow("Tpasswd", parent), frame_(frame) {
  form.setupUi(this);
  SetStartPosition(kPosition);
  // Typed characters are shown as "x".
  form.Edit2->setStyleSheet(QStringLiteral("lineedit-password-character: 120"));
  form.Label9->setStyleSheet(QStringLiteral("color: red"));
  form.DBRadioGroup1->SetItems({"1", "2", "3", "4", "5"});
  // RowLevel takes a value's position in this list as the level, so the order matters.
  form.DBRadioGroup1->SetValues({"1", "2", "3", "4", "5"});
  form.DBRadioGroup1->SetColumns(5);
  form.DBRadioGroup1->SetDataSource(&DataSource1);
  // The radio group is bound to AC1 and writes the level into the row itself, which is why
  // SaveUser sets only the three text fields.
  form.DBRadioGroup1->SetDataField("AC1");
  form.DBNavigator1->SetVisibleButtons(
      {plat::ui::NavigateButton::kPrior, plat::ui::NavigateButton::kNext});
  form.DBNavigator1->SetDataSource(&DataSource1);
  new plat::ui::EnterOrder(*this, {form.Edit1, form.Edit2, form.Button1});
  new plat::ui::EnterOrder(*this,
                           {form.Edit3, form.Edit4, form.Edit5, form.Edit6, form.DBRadioGroup1});

  Database1.SetDatabaseName(kAlias);
  SetUpDatabase(Database1);
  Table1.SetDatabaseName(kAlias);
  Table1.SetTableName("market");
  Table1.SetIndexName("idxPrimaryKey");
  // Each move to another row refills the plain edits, which are not bound to the table.
  Table1.AfterScroll = [this](plat::TDataSet*) { ShowUser(); };
  // Without this the bound radio group could start an edit by itself; the row is to change only
  // after AddUser or EditUser.
  DataSource1.SetAutoEdit(false);
  DataSource1.SetDataSet(&Table1);

  connect(form.Button1, &QPushButton::clicked, this,
          [this] { plat::ui::RunUserAction([this] { Login(); }); });
  connect(form.Button2, &QPushButton::clicked, this, &QWidget::close);
  connect(form.Button3, &QPushButton::clicked, this, [this] { Logout(); });
  connect(form.Button4, &QPushButton::clicked, this,
          [this] { plat::ui::RunUserAction([this] { AddUser(); }); });
  connect(form.Button5, &QPushButton::clicked, this,
          [this] { plat::ui::RunUserAction([this] { EditUser(); }); });
  connect(form.Button6, &QPushButton::clicked, this,
          [this] { plat::ui::RunUserAction([this] { SaveUser(); }); });
  connect(form.Button7, &QPushButton::clicked, this,
          [this] { plat::ui::RunUserAction([this] { CancelUser(); }); });
}

void Tpasswd::FormActivate() {
  if (!FirstActivation()) return;
  // Cleared before the table opens, so a failed open is not repeated on the next activation. Login
  // opens the table itself when it finds it closed.
  SetFirstActivation(false);
  form.Button1->setEnabled(true);
  form.Panel2->hide();
  form.Label9->clear();
  form.Button2->hide();
  form.Edit1->setFocus();
  plat::ui::RunUserAction([this] {
    RequireKnownDataFolder();
    Table1.Open();
  });
}

void Tpasswd::FormClose() { Table1.Close(); }

void Tpasswd::Login() {
  // Nobody is logged in until the password is found right, whatever fails
  // on the way: the previous user's rights end here.
  ShowLoggedOut();
  // An unsaved user edit is no one's to keep.
  if (Table1.State() == plat::TDataSetState::dsEdit ||
      Table1.State() == plat::TDataSetState::dsInsert) {
    Table1.Cancel();
    SetUserEditing(false);
  }
  if (!Table1.Active()) {
    RequireKnownDataFolder();
    Table1.Open();
  }
  // Locate also moves the table to the row it finds, and the password, level and name below are
  // read from that row. The name matches in either case, so "ADMIN" finds "admin", but the
  // password must match exactly.
  const bool found =
      Table1.Locate("USRNAME", {plat::VarFromString(plat::ui::ToCp874(form.Edit1->text()))},
                    plat::loCaseInsensitive);
  if (!found || Table1.FieldByName("PASSWD")->AsString() != plat::ui::ToCp874(form.Edit2->text())) {
    // A wrong name or password gives no message; the window simply stays as ShowLoggedOut left it,
    // with the focus on Edit1.
    return;
  }
  user_level = RowLevel();
  form.Button3->setEnabled(true);
  form.Button2->show();
  form.Label9->setText(QStringLiteral("Hello ") +
                       plat::ui::ToQString(Table1.FieldByName("NAME")->AsString()));
  form.Panel2->setVisible(user_level == 1);
  SetUserEditing(false);
  form.Button2->setFocus();
  frame_.ApplyMenuEnableTable(MenuStateForLevel(user_level));
}

// Unlike Logout, this also resets the controls, because the window stays open for another try.
void Tpasswd::ShowLoggedOut() {
  user_level = 0;
  frame_.ApplyMenuEnableTable(LoggedOutMenuState());
  form.Button3->setEnabled(false);
  form.Label9->clear();
  form.Button2->hide();
  form.Panel2->hide();
  form.Edit1->setFocus();
}

void Tpasswd::Logout() {
  frame_.ApplyMenuEnableTable(LoggedOutMenuState());
  user_level = 0;
  close();
}

// The level is the place of AC1 in the radio group's values, counted from 1: "3" is at index 2 and
// gives 3. A text that is not in the list has index -1 and gives 0, the same value as when nobody
// is logged in.
int32_t Tpasswd::RowLevel() const {
  const QString level = plat::ui::ToQString(Table1.FieldByName("AC1")->AsString());
  return static_cast<int32_t>(form.DBRadioGroup1->Values().indexOf(level)) + 1;
}

void Tpasswd::ShowUser() {
  // A scroll reported while a row is being added or edited must not overwrite what is being typed.
  if (Table1.State() != plat::TDataSetState::dsBrowse) return;
  FillUserFields();
  // The repeated password starts empty for each row shown, so SaveUser refuses a non-empty
  // password until it is typed again.
  form.Edit6->clear();
}

void Tpasswd::FillUserFields() {
  form.Edit3->setText(plat::ui::ToQString(Table1.FieldByName("NAME")->AsString()));
  form.Edit4->setText(plat::ui::ToQString(Table1.FieldByName("USRNAME")->AsString()));
  form.Edit5->setText(plat::ui::ToQString(Table1.FieldByName("PASSWD")->AsString()));
}

// Switches between two exclusive sets of buttons: browsing allows adding, editing and moving to
// other rows, while editing allows only saving or cancelling.
void Tpasswd::SetUserEditing(bool editing) {
  form.Button4->setEnabled(!editing);
  form.Button5->setEnabled(!editing);
  form.DBNavigator1->setEnabled(!editing);
  form.Button6->setEnabled(editing);
  form.Button7->setEnabled(editing);
}

void Tpasswd::AddUser() {
  SetUserEditing(true);
  Table1.Append();
  // The edits still hold the row shown before, since ShowUser ignores the new row.
  for (QLineEdit* edit : {form.Edit3, form.Edit4, form.Edit5, form.Edit6}) edit->clear();
  form.Edit3->setFocus();
}

void Tpasswd::EditUser() {
  SetUserEditing(true);
  Table1.Edit();
  // Reloads the stored values, so text typed into the edits before the edit began is dropped.
  FillUserFields();
  form.Edit3->setFocus();
}

void Tpasswd::SaveUser() {
  // Both checks come before any field is written, so a refused save leaves the row in its edit
  // state and the user can correct the text and save again.
  if (form.Edit5->text() != form.Edit6->text()) {
    form.Edit5->setFocus();
    return;
  }
  if (const std::string taken = NameTakenIgnoringCase(form.Edit4->text()); !taken.empty()) {
    plat::ShowInformation(plat::ui::ToCp874(
        QString::fromUtf8("มี User Name \"%1\" อยู่แล้ว ชื่อที่ต่างกันเพียงตัวพิมพ์เล็กหรือใหญ่"
                          "ถือเป็นชื่อเดียวกัน ไม่สามารถบันทึกได้")
            .arg(plat::ui::ToQString(taken))));
    form.Edit4->setFocus();
    return;
  }
  Table1.FieldByName("NAME")->SetAsString(plat::ui::ToCp874(form.Edit3->text()));
  Table1.FieldByName("USRNAME")->SetAsString(plat::ui::ToCp874(form.Edit4->text()));
  Table1.FieldByName("PASSWD")->SetAsString(plat::ui::ToCp874(form.Edit5->text()));
  Table1.Post();
  // Reached only when Post succeeds; if it throws, the save and cancel buttons stay on.
  SetUserEditing(false);
}

// Returns the stored spelling of the clashing name, or an empty string when the name is free.
// SaveUser must call it before it sets USRNAME, because the row's own name is read from that
// field. Changing "admin" to "Admin" passes, since the stored "admin" equals the row's own name
// and is skipped; adding "ADMIN" as a new user returns "admin".
std::string Tpasswd::NameTakenIgnoringCase(const QString& name) {
  // Login finds a name without regard to case, so a second "ADMIN" beside
  // "admin" could never log in. The row being edited may keep its name.
  const std::string own = Table1.State() == plat::TDataSetState::dsEdit
                              ? Table1.FieldByName("USRNAME")->AsString()
                              : std::string();
  // A separate query reads the names, so Table1 stays on the row being edited.
  rz::TRZQuery users;
  users.SetDatabaseName(kAlias);
  users.SetSQL("select USRNAME from market");
  users.Open();
  for (; !users.Eof(); users.Next()) {
    const std::string other = users.FieldByName("USRNAME")->AsString();
    if (other != own && plat::ui::ToQString(other).compare(name, Qt::CaseInsensitive) == 0) {
      return other;
    }
  }
  return {};
}

void Tpasswd::CancelUser() {
  Table1.Cancel();
  SetUserEditing(false);
}

void OpenPasswd(plat::ui::MainFrame& frame) {
  // One login window: a second would set up the database the first has open.
  if (frame.RestoreOpen("Tpasswd") == nullptr) frame.ShowChild(new Tpasswd(frame));
}

}  // namespace app
