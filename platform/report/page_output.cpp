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

QPageSize PaperOf(const PageSource& pages) {
  return QPageSize(QSizeF(pages.Width() / 10.0, pages.Height() / 10.0), QPageSize::Millimeter,
                   QString(), QPageSize::ExactMatch);
}

// Paints the pages on a device whose painter is already begun, one page
// made at a time; false when `progress` stopped it.
template <class Device>
bool PaintPages(PageSource& pages, Device& device, QPainter& painter, const PrinterFacts& facts,
                const PageProgress& progress) {
  for (int i = 0;; ++i) {
    while (i >= pages.PageCount() && !pages.Counted()) pages.CountUntil(QDeadlineTimer(0));
    if (i >= pages.PageCount()) return true;
    if (i > 0) device.newPage();
    PaintPage(painter, pages.PageAt(i), facts);
    if (progress && !progress(i + 1, pages.PageCount())) return false;
  }
}

}  // namespace

void WritePdf(PageSource& pages, const QString& path, const PageProgress& progress) {
  QPdfWriter writer(path);
  writer.setResolution(kPdfDpi);
  writer.setPageSize(PaperOf(pages));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter;
  if (!painter.begin(&writer)) {
    throw Exception("Cannot create file \"" + path.toStdString() + "\"");
  }
  PrinterFacts facts;
  facts.dpi_x = facts.dpi_y = kPdfDpi;
  facts.printable_width_mm = pages.Width() / 10.0;
  facts.printable_height_mm = pages.Height() / 10.0;
  PaintPages(pages, writer, painter, facts, progress);
  painter.end();
}

void WritePdf(const PageModel& model, const QString& path) {
  ModelPages pages(model);
  WritePdf(pages, path);
}

void PrintPages(PageSource& pages, QPrinter& printer, const PageProgress& progress) {
  printer.setPageSize(PaperOf(pages));
  printer.setPageOrientation(QPageLayout::Portrait);
  PrinterFacts facts = FactsOf(printer);
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer)) throw Exception("Printing in progress failed");
  // A job cut short by the clerk or by a page that cannot be made is not
  // sent: a part of a printout would pass for all of it.
  bool whole = false;
  try {
    whole = PaintPages(pages, printer, painter, facts, progress);
  } catch (...) {
    printer.abort();
    throw;
  }
  if (!whole) printer.abort();
  painter.end();
}

void PrintPages(const PageModel& model, QPrinter& printer) {
  ModelPages pages(model);
  PrintPages(pages, printer);
}

}  // namespace plat::report
