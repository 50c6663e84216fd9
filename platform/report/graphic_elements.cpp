/*
 * Turns shapes and pictures into placed items for the page painter, with the box moved to the
 * band's position and the element's settings copied in, so later changes to the element leave
 * placed items alone.
 */
#include "platform/report/graphic_elements.h"

#include <QFileInfo>
#include <cmath>

#include "platform/rtl/exception.h"

namespace plat::report {

void TQRShape::Place(const PrintContext&, QPoint band_origin, std::vector<PlacedItem>& out) {
  PlacedItem item;
  item.box = BoxAt(band_origin);
  item.kind =
      shape_ == ShapeKind::kRectangle ? PlacedItem::Kind::kRectangle : PlacedItem::Kind::kLine;
  // Both line kinds share kLine, and this flag tells them apart.
  item.vertical = shape_ == ShapeKind::kVerticalLine;
  item.color = pen_color_;
  // At least one tenth, so that a hairline does not round to nothing: 0.3 becomes 1, while the
  // default stays 2.
  item.pen_width = std::max(1, static_cast<int>(std::lround(pen_width_.Tenths())));
  item.pen_style = style_;
  item.brush = brush_color_;
  item.name = Name();
  out.push_back(std::move(item));
}

void TQRImage::LoadPicture(const QString& path) {
  QImage picture;
  // Loads into a local image, so a failed load cannot damage the current picture.
  if (!QFileInfo(path).isFile() || !picture.load(path)) {
    throw Exception("Cannot open file \"" + path.toStdString() + "\"");
  }
  picture_ = std::move(picture);
}

void TQRImage::Place(const PrintContext&, QPoint band_origin, std::vector<PlacedItem>& out) {
  if (picture_.isNull()) return;
  PlacedItem item;
  item.kind = PlacedItem::Kind::kImage;
  item.box = BoxAt(band_origin);
  // QImage shares its pixels between copies, so repeating a picture on many pages costs little
  // memory.
  item.image = picture_;
  item.stretch = stretch_;
  item.name = Name();
  out.push_back(std::move(item));
}

}  // namespace plat::report
