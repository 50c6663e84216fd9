#pragma once

// For tests of layouts: where the items of a page put ink, and which of them
// meet. Not part of the library.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/report/page_model.h"
#include "platform/report/page_painter.h"

namespace plat::report::testing {

// Where a text puts ink, in tenths of a millimetre: the text drawn alone as
// the painters draw it, at one dot per tenth, and the bounds of its dark dots.
// An empty rectangle when it puts none.
inline QRect TextInk(const PlacedItem& item) {
  const int margin = item.box.height() + 20;
  const QRect area = item.box.adjusted(-margin, -margin, margin, margin);
  QImage image(area.size(), QImage::Format_RGB32);
  image.setDotsPerMeterX(10000);  // the fonts take their size from it
  image.setDotsPerMeterY(10000);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    PrinterFacts facts;
    facts.dpi_x = facts.dpi_y = 254;
    Page alone;
    alone.items.push_back(item);
    PaintPage(painter, alone, facts);
  }
  QRect ink;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(row[x]) < 128) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink.isNull() ? QRect() : ink.translated(area.topLeft());
}

// The strokes of a line or a rectangle's border, each as a thin box.
inline std::vector<QRect> Strokes(const PlacedItem& item) {
  const QRect& box = item.box;
  const int pen = std::max(1, item.pen_width);
  if (item.kind == PlacedItem::Kind::kLine) {
    return {item.vertical ? QRect(box.center().x(), box.top(), pen, box.height())
                          : QRect(box.left(), box.center().y(), box.width(), pen)};
  }
  if (item.kind != PlacedItem::Kind::kRectangle) return {};
  return {QRect(box.left(), box.top(), box.width(), pen),
          QRect(box.left(), box.bottom() + 1 - pen, box.width(), pen),
          QRect(box.left(), box.top(), pen, box.height()),
          QRect(box.right() + 1 - pen, box.top(), pen, box.height())};
}

// The pairs of items whose ink meets: two texts, or a text and a stroke. A
// text may sit on a filled background.
inline std::vector<std::string> Collisions(const Page& page) {
  std::vector<QRect> inks;
  for (const PlacedItem& item : page.items) {
    inks.push_back(item.kind == PlacedItem::Kind::kText ? TextInk(item) : QRect());
  }
  std::vector<std::string> found;
  const auto describe = [](const PlacedItem& a, const PlacedItem& b) {
    return a.name.toStdString() + " meets " + b.name.toStdString();
  };
  for (size_t i = 0; i < page.items.size(); ++i) {
    if (inks[i].isNull()) continue;
    for (size_t j = 0; j < page.items.size(); ++j) {
      const PlacedItem& other = page.items[j];
      if (other.kind == PlacedItem::Kind::kText) {
        if (j > i && inks[i].intersects(inks[j])) found.push_back(describe(page.items[i], other));
        continue;
      }
      for (const QRect& stroke : Strokes(other)) {
        if (inks[i].intersects(stroke)) {
          found.push_back(describe(page.items[i], other));
          break;
        }
      }
    }
  }
  return found;
}

}  // namespace plat::report::testing
