#pragma once

#include <QMainWindow>
#include <string>
#include <vector>

#include "platform/ui/menu_tree.h"

class QMdiArea;
class QMdiSubWindow;

namespace plat::ui {

class ChildWindow;

// The program's main window: a menu bar built from a menu tree and a
// multi-document area in which child windows are shown. Each child window
// activated in the area runs its activation handler.
class MainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainFrame(QWidget* parent = nullptr);

  QMdiArea& MdiArea() const { return *mdi_area_; }

  // Shows the frame maximised. Without a window manager (a kiosk session,
  // a bare virtual display) nothing maximises a window: it then covers the
  // screen's available area by itself.
  void ShowMaximizedOnScreen();

  // Builds the menu bar from `items` (replacing what it held).
  void SetMenu(const std::vector<MenuItem>& items);
  void ApplyMenuEnableTable(const MenuEnableTable& table);
  QAction* MenuAction(const QString& name) const;

  // Shows `window` (taken over: it is freed when it closes) as a child
  // window in the size it was laid out with and where it asks to start,
  // fixed in size when its border is, maximised when it asks to be, and
  // active; its title bar offers only the buttons its border icons name.
  QMdiSubWindow* ShowChild(ChildWindow* window);
  // When a window of the class is open, brings the earliest opened one to
  // the front in its normal state and returns it; else nullptr.
  ChildWindow* RestoreOpen(const std::string& window_class);

 private:
  QMdiArea* mdi_area_;
};

}  // namespace plat::ui
