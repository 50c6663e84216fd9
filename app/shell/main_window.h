#pragma once

// The main window: form TMAIN.
// The main window: the start-up (data folder, database file, the check of
// the database), the main menu in the state of the logged-in user's level,
// the help pages and the backup reminder on close.

#include <string>

#include "app/shell/window_openers.h"
#include "engine/components/database.h"
#include "platform/ui/main_frame.h"

namespace app {

class TMAIN : public plat::ui::MainFrame {
  Q_OBJECT

 public:
  // Runs the start-up: the menu logged out, the start values from the
  // app_path.txt file named, then opening "select * from veltosys" once. A
  // failure is shown in an error box and ends the start-up there; the window
  // stays usable.
  explicit TMAIN(WindowOpeners openers, const std::string& app_path_file = "app_path.txt");

  // What choosing the menu item `item` does (the menu's handlers call it).
  // An item without a window yet opens nothing and says so in the status
  // bar; a failure is shown in an error box.
  void Choose(const QString& item);

 protected:
  // Reminds the user to back up the data; the close is never refused.
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate(const std::string& app_path_file);
  // Whether the item's own steps leave its window to be opened.
  bool PrepareOpen(const QString& item);
  void OpenWindow(const QString& item);

  rz::TRZDatabase Database1;
  WindowOpeners openers_;
};

}  // namespace app
