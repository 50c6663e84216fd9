/*
 * Small helpers over QPainter, QFont and QString for text decoding, placing, measuring and sizing.
 */
#include "barcode/qt/painter_support.h"

#include <QFontMetrics>

#include "platform/text/code_page_874.h"

namespace barcode {

QString ToQString(const std::string& text) {
  const std::u16string wide = plat::Cp874ToUtf16(text);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

void DrawTextTopLeft(QPainter& painter, int x, int y, const QString& text) {
  // drawText takes the baseline, so the ascent moves it down until the text's top meets y.
  painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

int TextWidth(const QPainter& painter, const QString& text) {
  return painter.fontMetrics().horizontalAdvance(text);
}

int TextHeight(const QPainter& painter) { return painter.fontMetrics().height(); }

QFont Resized(QFont font, int size) {
  // Qt rejects point sizes below 1.
  font.setPointSize(std::max(size, 1));
  return font;
}

}  // namespace barcode
