#pragma once

// The data-folder window: form TRef_Database.
// The data-folder window: shows the folder that the data folder's copy of
// app_path.txt names, offers the default folder, tests whether a folder
// holds a database with the shop's settings, and saves the folder to the
// app_path.txt that start-up reads. Each of the first three points db_file
// at the folder shown, so windows opened afterwards use it.
//
// A folder text is read as start-up reads app_path.txt (data_folder.h):
// without a line break or blanks at its end, Windows separators as "/",
// with a final separator added when missing. The text is saved as typed.

#include <memory>

#include "platform/data/component.h"
#include "platform/ui/child_window.h"

namespace plat::ui {
class MainFrame;
}
namespace rz {
class TRZDatabase;
class TRZQuery;
}  // namespace rz
namespace Ui {
class Ref_Database;
}

namespace app {

class TRef_Database : public plat::ui::ChildWindow {
  Q_OBJECT

 public:
  explicit TRef_Database(QWidget* parent = nullptr);
  ~TRef_Database() override;

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void UseDefaultClick();
  void TestClick();
  void ShowTestResult(bool connected);
  void SaveClick();
  // db_file := the folder of the memo's text + the database file's name.
  void PointAtMemoFolder();

  std::unique_ptr<Ui::Ref_Database> ui_;
  plat::TComponent form_;  // owns the non-visual components
  rz::TRZDatabase* d_path_;
  rz::TRZQuery* query_;
};

// Opens the data-folder window "Corvi_Database" in the frame.
void OpenDataFolder(plat::ui::MainFrame& frame);

}  // namespace app
