#include "platform/report/text_measure.h"

#include <QFontMetricsF>
#include <QImage>

#include "platform/ui/font_substitution.h"

namespace plat::report {

QFont DeviceFont(const FontSpec& spec) {
  QFont font = plat::ui::MappedFont(spec.family, spec.point_size, spec.bold, spec.italic);
  font.setUnderline(spec.underline);
  return font;
}

double TextWidth(const FontSpec& spec, const QString& text) {
  // At 254 dots per inch one dot is a tenth of a millimetre.
  QImage device(1, 1, QImage::Format_Mono);
  device.setDotsPerMeterX(10000);
  device.setDotsPerMeterY(10000);
  return QFontMetricsF(DeviceFont(spec), &device).horizontalAdvance(text);
}

}  // namespace plat::report
