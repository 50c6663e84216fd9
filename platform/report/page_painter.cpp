/*
 * Draws placed items, laid out in tenths of a millimetre, at the resolution of the painter's
 * device. PaintPage derives one scale from the facts and passes it with each item, in list order,
 * to PaintItem, so later items cover earlier ones. RenderPage takes the same path on a white image
 * it makes itself, with facts filled in to match that image.
 */
#include "platform/report/page_painter.h"

#include <QPainter>
#include <cmath>

#include "platform/report/text_painter.h"

namespace plat::report {
namespace {

// An inch is 254 tenths of a millimetre, so at 600 dpi a length of 127 becomes 300 pixels. Results
// stay fractional; nothing is rounded to whole pixels here.
class DeviceMap {
 public:
  explicit DeviceMap(double dpi) : scale_(dpi / 254.0) {}
  QRectF Rect(const QRect& tenths) const {
    return QRectF(tenths.x() * scale_, tenths.y() * scale_, tenths.width() * scale_,
                  tenths.height() * scale_);
  }
  double Length(double tenths) const { return tenths * scale_; }

 private:
  double scale_;
};

QPen PenOf(const PlacedItem& item, const DeviceMap& map) {
  QPen pen(item.color);
  // A pen of 1 at 96 dpi would be about 0.38 pixels wide; the minimum of one pixel keeps thin
  // lines visible.
  pen.setWidthF(std::max(1.0, map.Length(item.pen_width)));
  pen.setStyle(item.pen_style == PenStyle::kDot    ? Qt::DotLine
               : item.pen_style == PenStyle::kDash ? Qt::DashLine
                                                   : Qt::SolidLine);
  // Flat caps end a line at its box; Qt's default square caps would run half a pen width past it.
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

void PaintItem(QPainter& painter, const PlacedItem& item, const DeviceMap& map,
               const PrinterFacts& facts) {
  QRectF box = map.Rect(item.box);
  switch (item.kind) {
    case PlacedItem::Kind::kFill:
      painter.fillRect(box, item.color);
      break;
    case PlacedItem::Kind::kText:
      PaintText(painter, item, map.Length(1));
      break;
    case PlacedItem::Kind::kLine:
      painter.setPen(PenOf(item, map));
      if (item.vertical) {
        painter.drawLine(QPointF(box.center().x(), box.top()),
                         QPointF(box.center().x(), box.bottom()));
      } else {
        painter.drawLine(QPointF(box.left(), box.center().y()),
                         QPointF(box.right(), box.center().y()));
      }
      break;
    case PlacedItem::Kind::kRectangle: {
      QPen pen = PenOf(item, map);
      painter.setPen(pen);
      painter.setBrush(item.brush.isValid() ? QBrush(item.brush) : QBrush(Qt::NoBrush));
      // A stroke is centred on its path, so the path moves in by half the pen width to keep the
      // outline inside the box.
      double inset = pen.widthF() / 2;
      painter.drawRect(box.adjusted(inset, inset, -inset, -inset));
      painter.setBrush(Qt::NoBrush);
      break;
    }
    case PlacedItem::Kind::kImage:
      if (item.stretch) {
        painter.drawImage(box, item.image);
      } else {
        // One picture pixel per layout unit (1/96 inch), cut to the box.
        QSizeF natural(map.Length(item.image.width() * 254.0 / 96.0),
                       map.Length(item.image.height() * 254.0 / 96.0));
        painter.save();
        painter.setClipRect(box);
        painter.drawImage(QRectF(box.topLeft(), natural), item.image);
        painter.restore();
      }
      break;
    case PlacedItem::Kind::kCustom:
      // Whatever the callback changes on the painter is undone before the next item is drawn.
      painter.save();
      item.paint(painter, box, facts);
      painter.restore();
      break;
  }
}

}  // namespace

void PaintPage(QPainter& painter, const Page& page, const PrinterFacts& facts) {
  DeviceMap map(facts.dpi_x);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  for (const PlacedItem& item : page.items) PaintItem(painter, item, map, facts);
}

QImage RenderPage(const PageModel& model, int page_index, double dpi) {
  return RenderPage(model.pages.at(page_index), model.width, model.height, dpi);
}

QImage RenderPage(const Page& page, int width, int height, double dpi) {
  // Rounded up so that a partly covered last pixel is kept: 2100 tenths at 96 dpi is 793.7, which
  // gives 794 pixels.
  QSize size(static_cast<int>(std::ceil(width * dpi / 254.0)),
             static_cast<int>(std::ceil(height * dpi / 254.0)));
  QImage image(size, QImage::Format_RGB32);
  int dots_per_metre = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(dots_per_metre);
  image.setDotsPerMeterY(dots_per_metre);
  image.fill(Qt::white);
  PrinterFacts facts;
  facts.dpi_x = facts.dpi_y = static_cast<int>(std::lround(dpi));
  facts.printable_width_mm = width / 10.0;
  facts.printable_height_mm = height / 10.0;
  QPainter painter(&image);
  PaintPage(painter, page, facts);
  return image;
}

}  // namespace plat::report
