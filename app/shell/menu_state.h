#pragma once

// Which items of the main menu a user level may use.

#include <cstdint>

#include "platform/ui/menu_tree.h"

namespace app {

// Nobody logged in: only login, exit and Help of the listed items are
// enabled (the picture item, search, the database check and "รายการ" are
// never listed, so they keep their state).
plat::ui::MenuEnableTable LoggedOutMenuState();

// The items a logged-in user of `level` (1 administrator to 5 counter
// staff) may use; any other level means nobody is logged in and gives the
// logged-out state.
plat::ui::MenuEnableTable MenuStateForLevel(int32_t level);

}  // namespace app
