#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QAction;
class QMenuBar;
class QWidget;

// A window's menu as data: the items in order, each with its component name,
// caption, state and handler, so that a menu and the tables that enable its
// items per user level are written as tables, not as code.
namespace plat::ui {

struct MenuItem {
  MenuItem() = default;
  // An item that runs `handler` when chosen.
  MenuItem(QString name, QString caption, std::function<void()> handler = nullptr)
      : name(std::move(name)), caption(std::move(caption)), handler(std::move(handler)) {}
  // A submenu.
  MenuItem(QString name, QString caption, std::vector<MenuItem> items)
      : name(std::move(name)), caption(std::move(caption)), items(std::move(items)) {}

  QString name;     // the component name; becomes the action's object name
  QString caption;  // "&" marks the access key
  std::function<void()> handler;
  std::vector<MenuItem> items;  // not empty: a submenu
  bool enabled = true;
  bool visible = true;
  bool separator = false;
  QIcon picture;  // an item shown as a picture

  static MenuItem Separator() {
    MenuItem item;
    item.separator = true;
    return item;
  }
};

// Item names and the enabled state each gets.
using MenuEnableTable = std::vector<std::pair<QString, bool>>;

// Fills `bar` (emptied first) with the items, submenus included. Every item
// and submenu can then be found by its name with FindMenuAction.
void BuildMenuBar(QMenuBar& bar, const std::vector<MenuItem>& items);

// The action of the item or submenu named `name`, or nullptr.
QAction* FindMenuAction(const QWidget& bar, const QString& name);

// Sets the enabled state of each named item; a name that the menu does not
// have is left out. A disabled submenu greys out all it holds.
void ApplyMenuEnableTable(const QWidget& bar, const MenuEnableTable& table);

}  // namespace plat::ui
