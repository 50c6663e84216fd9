/*
 * Prints copies of a symbol onto a grid of labels, tracking the position in millimetres and
 * turning it into device pixels for each copy. The overload without a device prepares the default
 * printer and hands over to the other one, which does the painting, counting up and page breaks. A
 * PrintJob spans the whole run, so the document is ended and the code restored even when an
 * exception passes through.
 */
#include "barcode/qt/label_printing.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

#include "barcode/qt/barcode_painter.h"
#include "platform/rtl/exception.h"
#include "platform/ui/wait_cursor.h"

namespace barcode {
namespace {

// Cuts off the fraction before taking away the offset: 40 mm at 600 dpi is 944.88, so 944. Callers
// convert absolute positions, so rounding does not add up from label to label.
int DevicePixels(int dpi, double mm, int offset) {
  return static_cast<int>(std::trunc(dpi * mm / 25.4)) - offset;
}

// Ends the document and puts the code back on every way out.
class PrintJob {
 public:
  PrintJob(TCustomEAN& control, bool restore_code)
      : control_(control), code_(control.BarCode()), restore_code_(restore_code) {}
  // The painter is inactive here when begin() failed, hence the check.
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

void PrintBarCodeLabels(TCustomEAN& control, const LabelSheet& sheet, int count, bool increment,
                        QPagedPaintDevice& device,
                        const plat::report::PrinterFacts& facts) {
  plat::ui::WaitCursor wait;
  PrintJob job(control, increment);
  if (!job.painter.begin(&device)) throw plat::Exception("Printing in progress failed");
  const PaintTarget target = facts.is_printer_canvas ? PaintTarget::kPrinter : PaintTarget::kScreen;
  double x = sheet.left;
  double y = sheet.top;
  for (int copy = 0; copy < count; ++copy) {
    const int left = DevicePixels(facts.dpi_x, x, facts.offset_x);
    const int right = DevicePixels(facts.dpi_x, x + sheet.width, facts.offset_x);
    const int top = DevicePixels(facts.dpi_y, y, facts.offset_y);
    const int bottom = DevicePixels(facts.dpi_y, y + sheet.height, facts.offset_y);
    // A QRect built from two points includes both, so one less on each side gives a width of
    // exactly right - left.
    PaintBarCode(job.painter, QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), control,
                 target);
    // Counting up after painting lets the first copy show the code the control came with.
    if (increment) control.IncrementBarCode();
    const double next_x = x + sheet.width + sheet.space_x;
    // Compares left edges: with 210 mm printable, a 10 mm margin and 40 mm labels the limit is
    // 160, so a label at 160 still fits and one at 210 starts the next row.
    if (facts.printable_width_mm - sheet.right - sheet.width >= next_x) {
      x = next_x;
    } else {
      y += sheet.height + sheet.space_y;
      x = sheet.left;
    }
    if (facts.printable_height_mm - sheet.bottom - sheet.height < y) {
      // The last copy asks for no new page, which would come out blank.
      if (copy + 1 < count) device.newPage();
      y = sheet.top;
    }
  }
}

void PrintBarCodeLabels(TCustomEAN& control, const LabelSheet& sheet, int count, bool increment) {
  // Without any printer the system's printer is not missing but unusable,
  // which would only show as a failed print.
  if (QPrinterInfo::availablePrinters().isEmpty()) throw plat::Exception(kNoPrinterInstalled);
  QPrinter printer(QPrinter::HighResolution);
  if (!printer.isValid()) throw plat::Exception("There is no default printer currently selected");
  printer.setDocName(QStringLiteral("Barcode library - printing barcodes ..."));
  // The canvas starts where the hardware can print, as the offsets expect.
  const QPageLayout layout = printer.pageLayout();
  printer.setPageMargins(layout.minimumMargins(), layout.units());
  PrintBarCodeLabels(control, sheet, count, increment, printer, plat::report::FactsOf(printer));
}

}  // namespace barcode
