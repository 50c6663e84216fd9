#pragma once

// What the program is made of beyond its main block: the application-wide
// set-up once the application object exists, and the window each item of
// the main menu opens. The program and the runner of whole-day scenarios
// both start from here, so they show the same menus.

#include "app/shell/window_openers.h"

namespace app {

// The application's title, the desktop's font substitutions, the Thai date
// rules of the date controls, the program's clock for printout dates and
// the Thai texts of the error boxes.
void SetUpApplication();

// Every menu item that opens a window, with its opener.
WindowOpeners ProgramOpeners();

}  // namespace app
