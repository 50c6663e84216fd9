#include "platform/ui/menu_tree.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace plat::ui {
namespace {

// Adds one item to `menu` (a QMenu or the QMenuBar; both take actions).
template <typename Menu>
void AddItem(Menu& menu, const MenuItem& item) {
  if (item.separator) {
    menu.addSeparator();
    return;
  }
  QAction* action = nullptr;
  if (!item.items.empty()) {
    QMenu* submenu = menu.addMenu(item.picture, item.caption);
    submenu->setObjectName(item.name);
    for (const MenuItem& child : item.items) AddItem(*submenu, child);
    action = submenu->menuAction();
  } else {
    action = menu.addAction(item.picture, item.caption);
    if (item.handler) QObject::connect(action, &QAction::triggered, action, item.handler);
  }
  action->setObjectName(item.name);
  action->setEnabled(item.enabled);
  action->setVisible(item.visible);
}

}  // namespace

void BuildMenuBar(QMenuBar& bar, const std::vector<MenuItem>& items) {
  // The submenus are the bar's children, which clearing its actions leaves.
  qDeleteAll(bar.findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
  bar.clear();
  for (const MenuItem& item : items) AddItem(bar, item);
}

QAction* FindMenuAction(const QWidget& bar, const QString& name) {
  return bar.findChild<QAction*>(name);
}

void ApplyMenuEnableTable(const QWidget& bar, const MenuEnableTable& table) {
  for (const auto& [name, enabled] : table) {
    if (QAction* action = FindMenuAction(bar, name)) action->setEnabled(enabled);
  }
}

}  // namespace plat::ui
