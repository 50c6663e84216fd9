#pragma once

// The main window's menu as a tree: every item in its order, with its
// caption and the separators between the groups. No item has a shortcut.

#include <QIcon>
#include <QString>
#include <functional>
#include <vector>

#include "platform/ui/menu_tree.h"

namespace app {

// Choosing an item calls `choose` with the item's name; `picture` is the
// picture item's ("AB2"). Every item starts enabled.
std::vector<plat::ui::MenuItem> MainMenu(const std::function<void(const QString& item)>& choose,
                                         const QIcon& picture);

}  // namespace app
