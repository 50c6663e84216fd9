/*
 * Places an element's box on the page, rounding each length separately to whole tenths before
 * adding the band's origin.
 */
#include "platform/report/printable.h"

#include <cmath>

namespace plat::report {

QRect TQRPrintable::BoxAt(QPoint band_origin) const {
  auto round = [](Length value) { return static_cast<int>(std::lround(value.Tenths())); };
  return QRect(band_origin.x() + round(left_), band_origin.y() + round(top_), round(width_),
               round(height_));
}

}  // namespace plat::report
