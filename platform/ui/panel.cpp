/*
 * Draws a centred caption inside a raised frame and passes mouse moves on as a signal.
 */
#include "platform/ui/panel.h"

#include <QMouseEvent>
#include <QPainter>

namespace plat::ui {

Panel::Panel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setAutoFillBackground(true);
  // Without tracking, Qt sends move events only while a button is held, and mouseMoved would miss
  // plain hovering.
  setMouseTracking(true);
}

void Panel::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void Panel::BringToFront() {
  show();
  raise();
}

void Panel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (caption_.isEmpty()) return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

void Panel::mouseMoveEvent(QMouseEvent* event) {
  emit mouseMoved();
  QFrame::mouseMoveEvent(event);
}

}  // namespace plat::ui
