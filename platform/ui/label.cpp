/*
 * Adds click and mouse-move signals to a plain label; each event still goes on to QLabel.
 */
#include "platform/ui/label.h"

#include <QMouseEvent>

namespace plat::ui {

// Without tracking, Qt reports moves only while a button is held.
Label::Label(QWidget* parent) : QLabel(parent) { setMouseTracking(true); }

void Label::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the label abandons the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
  QLabel::mouseReleaseEvent(event);
}

void Label::mouseMoveEvent(QMouseEvent* event) {
  emit mouseMoved();
  QLabel::mouseMoveEvent(event);
}

}  // namespace plat::ui
