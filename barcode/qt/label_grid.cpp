#include "barcode/qt/label_grid.h"

namespace barcode {
namespace {

// A step that does not advance would never end the count.
int CountSteps(double start, double size, double gap, double limit) {
  const double step = size + gap;
  if (step <= 0) return 0;
  int count = 0;
  for (double at = start; limit > at + size; at += step) ++count;
  return count;
}

}  // namespace

LabelGrid CountLabelGrid(const LabelSheet& sheet, double printable_width_mm,
                         double printable_height_mm) {
  return {CountSteps(sheet.left, sheet.width, sheet.space_x, printable_width_mm - sheet.right),
          CountSteps(sheet.top, sheet.height, sheet.space_y, printable_height_mm - sheet.bottom)};
}

}  // namespace barcode
