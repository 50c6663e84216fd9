/*
 * Paints one black-outlined figure over the widget's area; the setters store their value and call
 * update(), which queues a repaint.
 */
#include "platform/ui/shape.h"

#include <QPainter>
#include <algorithm>

namespace plat::ui {

Shape::Shape(QWidget* parent) : QWidget(parent) {}

void Shape::SetShapeKind(Kind kind) {
  kind_ = kind;
  update();
}

void Shape::SetBrushColor(const QColor& color) {
  brush_color_ = color;
  update();
}

void Shape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(brush_color_);
  // The half-pixel inset keeps the 1 px outline inside the widget: a width of 20 is drawn from 0.5
  // to 19.5.
  QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  switch (kind_) {
    case Kind::kRectangle:
      painter.drawRect(area);
      break;
    case Kind::kRoundRect:
      painter.drawRoundedRect(area, area.width() / 4, area.height() / 4);
      break;
    case Kind::kEllipse:
      painter.drawEllipse(area);
      break;
    case Kind::kCircle: {
      // The shorter side is the diameter, so the circle stays round and centred.
      const qreal side = std::min(area.width(), area.height());
      painter.drawEllipse(QRectF(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
      break;
    }
  }
}

}  // namespace plat::ui
