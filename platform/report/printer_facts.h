#pragma once

class QPrinter;

namespace plat::report {

// What a barcode needs to know of the canvas it paints on: the printable
// area, the resolution, where the printable area starts on the paper, and
// whether this is a printer's own canvas (a printer page gets no error hatch).
struct PrinterFacts {
  double printable_width_mm = 0;
  double printable_height_mm = 0;
  int dpi_x = 254;
  int dpi_y = 254;
  int offset_x = 0;  // device pixels from the paper's left edge
  int offset_y = 0;
  bool is_printer_canvas = false;
};

// The facts of a configured printer (its paper, resolution and margins the
// hardware cannot print on).
PrinterFacts FactsOf(QPrinter& printer);

}  // namespace plat::report
