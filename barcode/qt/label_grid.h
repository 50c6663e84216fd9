#pragma once

namespace barcode {

// A label sheet in millimetres: label size, page margins and the gaps
// between labels.
struct LabelSheet {
  double width = 40;
  double height = 20;
  double left = 10;
  double top = 10;
  double right = 10;
  double bottom = 10;
  double space_x = 10;
  double space_y = 10;
};

struct LabelGrid {
  int cols = 0;
  int rows = 0;
};

// How many labels fit across and down a printable area of the given size:
// a label counts while it ends short of the far margin.
LabelGrid CountLabelGrid(const LabelSheet& sheet, double printable_width_mm,
                         double printable_height_mm);

}  // namespace barcode
