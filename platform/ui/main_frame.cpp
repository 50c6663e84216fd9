#include "platform/ui/main_frame.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>

#include "platform/ui/child_window.h"
#include "platform/ui/window_registry.h"

namespace plat::ui {

void MainFrame::ShowMaximizedOnScreen() {
  if (const QScreen* screen = this->screen()) setGeometry(screen->availableGeometry());
  showMaximized();
}

MainFrame::MainFrame(QWidget* parent) : QMainWindow(parent), mdi_area_(new QMdiArea(this)) {
  mdi_area_->setObjectName(QStringLiteral("MdiArea"));
  mdi_area_->setBackground(palette().brush(QPalette::Dark));
  setCentralWidget(mdi_area_);
  menuBar()->setNativeMenuBar(false);
  connect(mdi_area_, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* frame) {
    if (frame == nullptr) return;
    if (auto* window = qobject_cast<ChildWindow*>(frame->widget())) window->Activate();
  });
}

void MainFrame::SetMenu(const std::vector<MenuItem>& items) { BuildMenuBar(*menuBar(), items); }

void MainFrame::ApplyMenuEnableTable(const MenuEnableTable& table) {
  plat::ui::ApplyMenuEnableTable(*menuBar(), table);
}

QAction* MainFrame::MenuAction(const QString& name) const {
  return FindMenuAction(*menuBar(), name);
}

QMdiSubWindow* MainFrame::ShowChild(ChildWindow* window) {
  const QSize laid_out = window->size();
  QMdiSubWindow* frame = mdi_area_->addSubWindow(window);
  frame->setAttribute(Qt::WA_DeleteOnClose);
  const bool fixed = window->BorderStyle() == ChildWindow::Border::kFixed;
  const ChildWindow::BorderIcons& icons = window->Icons();
  Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (icons.system_menu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (icons.minimize) flags |= Qt::WindowMinimizeButtonHint;
  if (icons.maximize && !fixed) flags |= Qt::WindowMaximizeButtonHint;
  frame->setWindowFlags(flags);
  // A window without a layout hints no size: held at its laid-out size, it
  // gives the frame the size that shows it whole, which a sizeable window
  // then leaves free to change.
  window->setFixedSize(laid_out);
  frame->adjustSize();
  if (fixed) {
    frame->setFixedSize(frame->size());
  } else {
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  if (window->StartMaximized()) {
    frame->showMaximized();
  } else {
    frame->show();
    // After the show: the area places a new window where it likes.
    if (window->StartCentered()) {
      frame->move(QRect(QPoint(), mdi_area_->viewport()->size()).center() - frame->rect().center());
    } else if (window->StartPosition()) {
      frame->move(*window->StartPosition());
    } else {
      // Beside the windows already open the area may leave part of a new
      // one beyond its edges, out of reach: it is moved back inside, and a
      // window larger than the area keeps its title bar in view.
      const QSize area = mdi_area_->viewport()->size();
      frame->move(std::max(0, std::min(frame->x(), area.width() - frame->width())),
                  std::max(0, std::min(frame->y(), area.height() - frame->height())));
    }
  }
  mdi_area_->setActiveSubWindow(frame);
  return frame;
}

ChildWindow* MainFrame::RestoreOpen(const std::string& window_class) {
  ChildWindow* window = Windows().Find(window_class);
  if (window == nullptr) return nullptr;
  if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
    frame->showNormal();
    mdi_area_->setActiveSubWindow(frame);
    frame->raise();
  } else {
    window->showNormal();
    window->raise();
  }
  return window;
}

}  // namespace plat::ui
