#include "platform/ui/child_window.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/text_fit.h"
#include "platform/ui/window_registry.h"

namespace plat::ui {

ChildWindow::ChildWindow(std::string window_class, QWidget* parent)
    : QWidget(parent), window_class_(std::move(window_class)) {
  setAttribute(Qt::WA_DeleteOnClose);
  Windows().Created(*this);
}

ChildWindow::~ChildWindow() { Windows().Destroyed(*this); }

bool ChildWindow::FirstActivation() const { return Windows().FirstActivation(window_class_); }

void ChildWindow::SetFirstActivation(bool value) {
  Windows().SetFirstActivation(window_class_, value);
}

void ChildWindow::Activate() {
  RunUserAction([this] { FormActivate(); });
}

void ChildWindow::closeEvent(QCloseEvent* event) {
  // A window whose connection failed still closes.
  RunUserAction([this] { FormClose(); });
  event->accept();
  // Closed by its own code (a close button), the window takes its frame
  // with it; closed by the frame, the frame is already closing.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
}

void ChildWindow::showEvent(QShowEvent* event) {
  if (!shown_) FitTextHeights(*this);
  shown_ = true;
  QWidget::showEvent(event);
}

}  // namespace plat::ui
