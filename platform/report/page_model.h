#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "platform/report/printer_facts.h"

class QPainter;

// What a report run produces: every page as a list of placed items. All
// positions and sizes are whole tenths of a millimetre from the paper's top
// left corner. The painters draw this model to the preview, the printer and
// PDF; tests read it directly.
namespace plat::report {

// A font as the layout names it (an original desktop family); the painters
// map it to an installed one.
struct FontStyle {
  QString family = QStringLiteral("Arial");
  double point_size = 10;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const FontStyle&) const = default;
};

enum class PenStyle { kSolid, kDot, kDash };

// Draws a custom element (a barcode) into its box, given in device pixels of
// the canvas, with the facts of that canvas.
using CustomPaint =
    std::function<void(QPainter& painter, const QRectF& device_box, const PrinterFacts& facts)>;

struct PlacedItem {
  enum class Kind { kFill, kText, kLine, kRectangle, kImage, kCustom };
  Kind kind = Kind::kText;
  QRect box;  // tenths of a millimetre; a line runs along its box's middle
  QColor color = Qt::black;
  // Text.
  QString text;
  FontStyle font;
  Qt::Alignment alignment = Qt::AlignLeft;
  bool word_wrap = false;
  // Lines and rectangles: pen width in tenths of a millimetre, brush (a
  // rectangle is filled when its brush is valid).
  int pen_width = 1;
  PenStyle pen_style = PenStyle::kSolid;
  QColor brush;
  bool vertical = false;  // a line drawn top to bottom
  // Images, stretched to the box or drawn at their own size.
  QImage image;
  bool stretch = true;
  // Custom elements.
  CustomPaint paint;
  QString name;  // the element's name in the layout
};

struct Page {
  std::vector<PlacedItem> items;
};

struct PageModel {
  int width = 0;  // tenths of a millimetre
  int height = 0;
  std::vector<Page> pages;
};

}  // namespace plat::report
