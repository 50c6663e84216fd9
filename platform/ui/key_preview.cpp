#include "platform/ui/key_preview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace plat::ui {

KeyPreview::KeyPreview(QWidget& window, Handler handler)
    : QObject(&window), window_(&window), handler_(std::move(handler)) {
  // Keys go to the focused control, so the window watches them where they
  // all pass: at the application.
  qApp->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !window_) return false;
  // A key the control leaves passes on to its parents; the window sees it
  // once, at the control that has the focus.
  QWidget* focused = window_->focusWidget();
  if (watched != (focused != nullptr ? focused : window_.data())) return false;
  return handler_(*static_cast<QKeyEvent*>(event));
}

}  // namespace plat::ui
