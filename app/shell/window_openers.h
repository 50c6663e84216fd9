#pragma once

// Which window each item of the main menu opens: the program fills the table
// (item name -> opener), the main window looks an item up when it is chosen.

#include <QString>
#include <functional>
#include <map>

#include "platform/ui/main_frame.h"

namespace app {

// Creates the item's window and shows it as a child window of `frame`.
using WindowOpener = std::function<void(plat::ui::MainFrame& frame)>;
// Keyed by the menu item's name ("N5", "m_rent"); an item without an entry
// opens nothing.
using WindowOpeners = std::map<QString, WindowOpener>;

// The openers of the windows of this folder: login, about box, shop
// settings, data folder and database check.
WindowOpeners ShellOpeners();

}  // namespace app
