#include "platform/report/page_output.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "platform/report/page_painter.h"
#include "platform/report/printer_facts.h"
#include "platform/rtl/exception.h"

namespace plat::report {
namespace {

// The resolution PDF coordinates are written in; fine enough for barcodes.
constexpr int kPdfDpi = 600;

QPageSize PaperOf(const PageModel& model) {
  return QPageSize(QSizeF(model.width / 10.0, model.height / 10.0), QPageSize::Millimeter,
                   QString(), QPageSize::ExactMatch);
}

// Paints the pages on a device whose painter is already begun.
template <class Device>
void PaintPages(const PageModel& model, Device& device, QPainter& painter,
                const PrinterFacts& facts) {
  for (size_t i = 0; i < model.pages.size(); ++i) {
    if (i > 0) device.newPage();
    PaintPage(painter, model.pages[i], facts);
  }
}

}  // namespace

void WritePdf(const PageModel& model, const QString& path) {
  QPdfWriter writer(path);
  writer.setResolution(kPdfDpi);
  writer.setPageSize(PaperOf(model));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter;
  if (!painter.begin(&writer)) {
    throw Exception("Cannot create file \"" + path.toStdString() + "\"");
  }
  PrinterFacts facts;
  facts.dpi_x = facts.dpi_y = kPdfDpi;
  facts.printable_width_mm = model.width / 10.0;
  facts.printable_height_mm = model.height / 10.0;
  PaintPages(model, writer, painter, facts);
  painter.end();
}

void PrintPages(const PageModel& model, QPrinter& printer) {
  printer.setPageSize(PaperOf(model));
  printer.setPageOrientation(QPageLayout::Portrait);
  PrinterFacts facts = FactsOf(printer);
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer)) throw Exception("Printing in progress failed");
  PaintPages(model, printer, painter, facts);
  painter.end();
}

}  // namespace plat::report
