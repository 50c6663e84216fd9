#pragma once

// The login window: form Tpasswd.
// The login window: checks a login name and password against table
// "market", sets user_level and the main menu for it, logs out, and lets a
// level-1 user add and change users.

#include <string>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "platform/data/data_source.h"
#include "platform/ui/child_window.h"
#include "platform/ui/main_frame.h"
#include "ui_Tpasswd.h"

namespace app {

// Login ("Login"): the name is looked up without regard to case, the
// password compared exactly. A login that fails for either reason leaves
// nobody logged in (user_level 0, the logged-out menu, the user panel
// hidden); the previous user's level is never kept.
class Tpasswd : public plat::ui::ChildWindow {
  Q_OBJECT

 public:
  // `frame` is the main window whose menu the login sets; it outlives the
  // window.
  explicit Tpasswd(plat::ui::MainFrame& frame, QWidget* parent = nullptr);

  Ui::Tpasswd form;

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void Login();
  // Nobody logged in: level 0, the logged-out menu, no greeting, no user
  // panel, the focus on "Login Name".
  void ShowLoggedOut();
  void Logout();
  void AddUser();
  void EditUser();
  void SaveUser();
  // Another user's login name that equals `name` without regard to case
  // (code page 874); empty when there is none.
  std::string NameTakenIgnoringCase(const QString& name);
  void CancelUser();
  // Fills the user fields from the current row (while browsing).
  void ShowUser();
  // "ชื่อตำแหน่ง", "User Name" and "Password" from the current row.
  void FillUserFields();
  void SetUserEditing(bool editing);
  // The level the row's AC1 gives: its place among "1" to "5" plus one, 0
  // for none of them.
  int32_t RowLevel() const;

  plat::ui::MainFrame& frame_;
  rz::TRZDatabase Database1;
  rz::TRZTable Table1;
  plat::TDataSource DataSource1;
};

// Opens the login window in `frame`, or brings forward the one open.
void OpenPasswd(plat::ui::MainFrame& frame);

}  // namespace app
