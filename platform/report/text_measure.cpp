/*
 * Measures and cuts texts through Qt metrics built from the mapped font and one shared device, so
 * results come out in tenths of a millimetre without conversion.
 */
#include "platform/report/text_measure.h"

#include <QFontMetricsF>
#include <QImage>

#include "platform/ui/font_substitution.h"

namespace plat::report {

QFont DeviceFont(const FontStyle& style) {
  QFont font = plat::ui::MappedFont(style.family, style.point_size, style.bold, style.italic);
  // MappedFont is not given the underline; PaintText reads it back from this font.
  font.setUnderline(style.underline);
  return font;
}

const QPaintDevice& TenthsDevice() {
  // At 254 dots per inch one dot is a tenth of a millimetre.
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_Mono);
    // Only the resolution matters, not the single pixel: 14 points become 14 / 72 * 254, about 49
    // dots.
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    return image;
  }();
  return device;
}

namespace {

QFontMetricsF Metrics(const FontStyle& style) {
  return QFontMetricsF(DeviceFont(style), &TenthsDevice());
}

}  // namespace

double TextWidth(const FontStyle& style, const QString& text) {
  // The advance, not the ink bounds: a slanted glyph may reach past it.
  return Metrics(style).horizontalAdvance(text);
}

double TextAscent(const FontStyle& style) { return Metrics(style).ascent(); }

QString ElidedText(const FontStyle& style, const QString& text, double width) {
  return Metrics(style).elidedText(text, Qt::ElideRight, width);
}

}  // namespace plat::report
