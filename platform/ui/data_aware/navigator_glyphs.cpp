/*
 * Paints the icons of the navigator's buttons in code instead of loading images. NavigatorGlyph
 * asks for one pixmap per icon mode, GlyphPixmap prepares a transparent canvas and a pen in the
 * wanted colour, and Draw strokes or fills the shape with that pen. Coordinates are logical units
 * in a 16 by 16 square, whatever the screen's pixel ratio.
 */
#include "platform/ui/data_aware/navigator_glyphs.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include "platform/ui/data_aware/data_navigator.h"

namespace plat::ui {
namespace {

constexpr int kSize = 16;

// A triangle pointing left (direction -1) or right (+1) with its tip at x.
void Triangle(QPainter& painter, double tip, int direction) {
  // The base lies 6 units behind the tip: tip 5 with direction -1 puts it at x = 11, tip 11 with
  // +1 at x = 5.
  QPainterPath path;
  path.moveTo(tip, 8);
  path.lineTo(tip - 6 * direction, 3);
  path.lineTo(tip - 6 * direction, 13);
  path.closeSubpath();
  painter.fillPath(path, painter.pen().color());
}

void Draw(QPainter& painter, NavigateButton button) {
  switch (button) {
    case NavigateButton::kFirst:
      painter.drawLine(QPointF(4, 3), QPointF(4, 13));
      Triangle(painter, 5, -1);
      break;
    case NavigateButton::kPrior:
      Triangle(painter, 5, -1);
      break;
    case NavigateButton::kNext:
      Triangle(painter, 11, 1);
      break;
    case NavigateButton::kLast:
      Triangle(painter, 11, 1);
      painter.drawLine(QPointF(12, 3), QPointF(12, 13));
      break;
    case NavigateButton::kInsert:
      painter.drawLine(QPointF(3, 8), QPointF(13, 8));
      painter.drawLine(QPointF(8, 3), QPointF(8, 13));
      break;
    case NavigateButton::kDelete:
      painter.drawLine(QPointF(3, 8), QPointF(13, 8));
      break;
    case NavigateButton::kEdit: {
      QPainterPath path;
      path.moveTo(8, 3);
      path.lineTo(13, 11);
      path.lineTo(3, 11);
      path.closeSubpath();
      painter.fillPath(path, painter.pen().color());
      break;
    }
    case NavigateButton::kPost:
      painter.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(6.5, 12), QPointF(13, 4)}));
      break;
    case NavigateButton::kCancel:
      painter.drawLine(QPointF(4, 4), QPointF(12, 12));
      painter.drawLine(QPointF(12, 4), QPointF(4, 12));
      break;
    case NavigateButton::kRefresh:
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
      // starts at the top and sweeps 270 degrees, which leaves the upper right quarter open for
      // the arrow head.
      painter.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
      painter.drawPolyline(QPolygonF({QPointF(8, 1), QPointF(10.5, 3), QPointF(8, 5.5)}));
      break;
  }
}

QPixmap GlyphPixmap(NavigateButton button, const QColor& color) {
  // At a ratio of 2 the pixmap holds 32 by 32 real pixels; setting the same ratio on it lets Draw
  // keep its 16-unit coordinates.
  const qreal scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  QPixmap pixmap(QSize(kSize, kSize) * scale);
  pixmap.setDevicePixelRatio(scale);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 2));
  Draw(painter, button);
  // The painter has to release the pixmap before it is handed out.
  painter.end();
  return pixmap;
}

}  // namespace

QIcon NavigatorGlyph(NavigateButton button) {
  // The style's own greying of a black glyph stays dark beside the greyed
  // captions of disabled buttons: the disabled glyph is drawn in their
  // colour.
  QIcon icon;
  for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
    const QPalette::ColorGroup group = mode == QIcon::Normal ? QPalette::Active : QPalette::Disabled;
    icon.addPixmap(GlyphPixmap(button, QGuiApplication::palette().color(group, QPalette::ButtonText)),
                   mode);
  }
  return icon;
}

}  // namespace plat::ui
