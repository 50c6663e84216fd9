#include "barcode/qt/label_printing.h"

#include <QPainter>
#include <QPrinter>
#include <cmath>

#include "barcode/qt/barcode_painter.h"
#include "platform/rtl/exception.h"
#include "platform/ui/wait_cursor.h"

namespace barcode {
namespace {

int DevicePixels(int dpi, double mm, int offset) {
  return static_cast<int>(std::trunc(dpi * mm / 25.4)) - offset;
}

// Ends the document and puts the code back on every way out.
class PrintJob {
 public:
  PrintJob(TCustomEAN& control, bool restore_code)
      : control_(control), code_(control.BarCode()), restore_code_(restore_code) {}
  ~PrintJob() {
    if (painter.isActive()) painter.end();
    if (restore_code_) control_.SetBarCode(code_);
  }
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  QPainter painter;

 private:
  TCustomEAN& control_;
  std::string code_;
  bool restore_code_;
};

}  // namespace

void PrintBarCodeLabels(TCustomEAN& control, const LabelGrid& grid, QPagedPaintDevice& device,
                        const plat::report::PrinterFacts& facts) {
  plat::ui::WaitCursor wait;
  PrintJob job(control, grid.increment);
  if (!job.painter.begin(&device)) throw plat::Exception("Printing in progress failed");
  const PaintTarget target = facts.is_printer_canvas ? PaintTarget::kPrinter : PaintTarget::kScreen;
  double x = grid.left_margin;
  double y = grid.top_margin;
  for (int copy = 0; copy < grid.count; ++copy) {
    const int left = DevicePixels(facts.dpi_x, x, facts.offset_x);
    const int right = DevicePixels(facts.dpi_x, x + grid.width, facts.offset_x);
    const int top = DevicePixels(facts.dpi_y, y, facts.offset_y);
    const int bottom = DevicePixels(facts.dpi_y, y + grid.height, facts.offset_y);
    PaintBarCode(job.painter, QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), control,
                 target);
    if (grid.increment) control.IncrementBarCode();
    const double next_x = x + grid.width + grid.gap_horizontal;
    if (facts.printable_width_mm - grid.right_margin - grid.width >= next_x) {
      x = next_x;
    } else {
      y += grid.height + grid.gap_vertical;
      x = grid.left_margin;
    }
    if (facts.printable_height_mm - grid.bottom_margin - grid.height < y) {
      if (copy + 1 < grid.count) device.newPage();
      y = grid.top_margin;
    }
  }
}

void PrintBarCodeLabels(TCustomEAN& control, const LabelGrid& grid) {
  QPrinter printer(QPrinter::HighResolution);
  if (!printer.isValid()) throw plat::Exception("There is no default printer currently selected");
  printer.setDocName(QStringLiteral("Barcode library - printing barcodes ..."));
  // The canvas starts where the hardware can print, as the offsets expect.
  const QPageLayout layout = printer.pageLayout();
  printer.setPageMargins(layout.minimumMargins(), layout.units());
  PrintBarCodeLabels(control, grid, printer, plat::report::FactsOf(printer));
}

}  // namespace barcode
