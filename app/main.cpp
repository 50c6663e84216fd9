// The program's entry: the engine starts before the application object, the
// desktop takes over the dialog service and the engine's wait window, and the
// frame runs until it is closed.

#include <QApplication>

#include "app/shell/thai_date.h"
#include "engine/components/session_list.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/font_substitution.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_wait_window.h"

int main(int argc, char* argv[]) {
  // The engine's start: "MEMORY", "TEMP" and the session "Default".
  rz::SessionList();

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvi Shelfwise30"));
  QApplication::setApplicationDisplayName(QStringLiteral("Corvi Shelfwise30"));
  plat::ui::InstallFontSubstitutions();
  plat::ui::SetDateTextRules({&app::ThaiDateStr, &app::ThaiStrToDate});
  plat::ui::QtDialogs dialogs;

  plat::ui::MainFrame frame;
  plat::ui::QtWaitWindow wait_window(&frame);
  frame.showMaximized();
  return QApplication::exec();
}
