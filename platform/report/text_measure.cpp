#include "platform/report/text_measure.h"

#include <QFontMetricsF>
#include <QImage>

#include "platform/ui/font_substitution.h"

namespace plat::report {

QFont DeviceFont(const FontStyle& style) {
  QFont font = plat::ui::MappedFont(style.family, style.point_size, style.bold, style.italic);
  font.setUnderline(style.underline);
  return font;
}

double TextWidth(const FontStyle& style, const QString& text) {
  // At 254 dots per inch one dot is a tenth of a millimetre.
  QImage device(1, 1, QImage::Format_Mono);
  device.setDotsPerMeterX(10000);
  device.setDotsPerMeterY(10000);
  return QFontMetricsF(DeviceFont(style), &device).horizontalAdvance(text);
}

}  // namespace plat::report
