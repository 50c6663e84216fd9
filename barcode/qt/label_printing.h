#pragma once

#include "barcode/qt/ean_control.h"
#include "platform/report/printer_facts.h"

class QPagedPaintDevice;

namespace barcode {

// A grid of labels on sheets: how many copies, whether the code counts up
// between them, and the sizes, in millimetres.
struct LabelGrid {
  bool increment = false;
  int count = 0;
  double gap_vertical = 0;
  double gap_horizontal = 0;
  double bottom_margin = 0;
  double right_margin = 0;
  double top_margin = 0;
  double left_margin = 0;
  double height = 0;
  double width = 0;
};

// Prints `grid.count` copies of the control's symbol on the default printer,
// row by row from the top left margin corner, starting a new page when a row
// no longer fits above the bottom margin. With `increment` the code counts
// up between copies and is set back afterwards. Raises plat::Exception when
// there is no printer.
void PrintBarCodeLabels(TCustomEAN& control, const LabelGrid& grid);

// The same on a paged device whose painter is not begun yet, `facts` being
// that device's printable area, resolution and offsets.
void PrintBarCodeLabels(TCustomEAN& control, const LabelGrid& grid, QPagedPaintDevice& device,
                        const plat::report::PrinterFacts& facts);

}  // namespace barcode
