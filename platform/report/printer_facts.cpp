#include "platform/report/printer_facts.h"

#include <QPrinter>

namespace plat::report {

PrinterFacts FactsOf(QPrinter& printer) {
  // The hardware's own margins bound the printable area, whatever margins
  // the page was given.
  QPageLayout layout = printer.pageLayout();
  layout.setMargins(layout.minimumMargins());
  QRectF printable = layout.paintRect(QPageLayout::Millimeter);
  QRect printable_px = layout.paintRectPixels(printer.resolution());
  PrinterFacts facts;
  facts.printable_width_mm = printable.width();
  facts.printable_height_mm = printable.height();
  facts.dpi_x = facts.dpi_y = printer.resolution();
  facts.offset_x = printable_px.left();
  facts.offset_y = printable_px.top();
  facts.is_printer_canvas = printer.outputFormat() == QPrinter::NativeFormat;
  return facts;
}

}  // namespace plat::report
