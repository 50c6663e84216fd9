#pragma once

#include <QImage>

#include "platform/report/printable.h"

namespace plat::report {

enum class ShapeKind { kRectangle, kHorizontalLine, kVerticalLine };

// A rectangle (filled when it has a brush colour) or a line along the middle
// of its box.
class TQRShape : public TQRPrintable {
 public:
  using TQRPrintable::TQRPrintable;
  ShapeKind Shape() const { return shape_; }
  void SetShape(ShapeKind shape) { shape_ = shape; }
  QColor PenColor() const { return pen_color_; }
  void SetPenColor(QColor color) { pen_color_ = color; }
  Length PenWidth() const { return pen_width_; }
  void SetPenWidth(Length width) { pen_width_ = width; }
  PenStyle Style() const { return style_; }
  void SetStyle(PenStyle style) { style_ = style; }
  QColor BrushColor() const { return brush_color_; }  // invalid: not filled
  void SetBrushColor(QColor color) { brush_color_ = color; }

  void Place(const PrintContext& context, QPoint band_origin,
             std::vector<PlacedItem>& out) override;

 private:
  ShapeKind shape_ = ShapeKind::kRectangle;
  QColor pen_color_ = Qt::black;
  Length pen_width_ = Length::Tenths(2);
  PenStyle style_ = PenStyle::kSolid;
  QColor brush_color_;
};

// A picture, stretched to its box or drawn at its own size (one pixel per
// layout unit) from the box's top left corner. Without a picture it prints
// nothing.
class TQRImage : public TQRPrintable {
 public:
  using TQRPrintable::TQRPrintable;
  const QImage& Picture() const { return picture_; }
  void SetPicture(QImage picture) { picture_ = std::move(picture); }
  // Loads a BMP or JPEG file. Raises plat::Exception naming the file when it
  // is missing or cannot be read; the picture is then unchanged.
  void LoadPicture(const QString& path);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value) { stretch_ = value; }

  void Place(const PrintContext& context, QPoint band_origin,
             std::vector<PlacedItem>& out) override;

 private:
  QImage picture_;
  bool stretch_ = true;
};

}  // namespace plat::report
