// The program's entry: the engine starts before the application object, the
// desktop takes over the dialog service and the engine's wait window, and the
// main window runs until it is closed. Each menu item opens the window its
// opener names; an item without one opens nothing yet.

#include <QApplication>

#include "app/program.h"
#include "app/shell/main_window.h"
#include "engine/components/session_list.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_wait_window.h"

int main(int argc, char* argv[]) {
  // The engine's start: "MEMORY", "TEMP" and the session "Default".
  rz::SessionList();

  QApplication application(argc, argv);
  app::SetUpApplication();
  plat::ui::QtDialogs dialogs;

  app::TMAIN frame(app::ProgramOpeners());
  plat::ui::QtWaitWindow wait_window(&frame);
  frame.ShowMaximizedOnScreen();
  return QApplication::exec();
}
