/*
 * Holds a report's bands and sends its runs to a page list, a preview, a printer or a PDF file.
 * Prepare, Preview, Print and ExportToPdf get their run from Start, which fires BeforePrint and
 * returns null when the event stopped it; each of them treats null as a run without pages. Preview
 * hands its run over to the window, which then owns it, and PrintWithDialog later prints from
 * those same pages.
 */
#include "platform/report/report.h"

#include <QPrintDialog>
#include <QProgressDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <optional>

#include "platform/report/layout_reader.h"
#include "platform/report/page_output.h"
#include "platform/report/preview_window.h"
#include "platform/report/report_run.h"
#include "platform/report/run_date.h"
#include "platform/report/text_elements.h"
#include "platform/rtl/exception.h"
#include "platform/ui/qt_text.h"

namespace plat::report {

TQuickRep::TQuickRep() = default;

TQuickRep::TQuickRep(const QString& layout_path) { ReadLayout(layout_path, *this); }

TQuickRep::~TQuickRep() {
  if (preview_ != nullptr) {
    // Detach must come before close, or closing would fire AfterPreview on a report that is being
    // destroyed.
    preview_->Detach();
    preview_->close();
  }
}

void TQuickRep::BindDataSet(const QString& name, TDataSet* data_set) {
  // A name the layout does not use binds nothing and raises no error.
  if (name == data_set_name_) data_set_ = data_set;
  for (const auto& band : bands_) {
    for (const auto& element : band->Elements()) {
      auto* text = dynamic_cast<TQRDBText*>(element.get());
      if (text != nullptr && text->DataSetName() == name) text->SetDataSet(data_set);
    }
  }
}

// The returned reference stays valid when more bands are added, since the vector holds pointers to
// them.
TQRBand& TQuickRep::AddBand(std::unique_ptr<TQRBand> band) {
  bands_.push_back(std::move(band));
  return *bands_.back();
}

TQRBand* TQuickRep::FindBand(const QString& name) const {
  for (const auto& band : bands_) {
    if (band->Name() == name) return band.get();
  }
  return nullptr;
}

// Searches bands in the order they were added; the first match wins when a name occurs twice, and
// null means none.
TQRPrintable* TQuickRep::FindElement(const QString& name) const {
  for (const auto& band : bands_) {
    for (const auto& element : band->Elements()) {
      if (element->Name() == name) return element.get();
    }
  }
  return nullptr;
}

TQRBand& TQuickRep::Band(const QString& name) const {
  TQRBand* band = FindBand(name);
  if (band == nullptr) MissingElement(name);
  return *band;
}

void TQuickRep::MissingElement(const QString& name) {
  throw Exception("Report has no element \"" + name.toStdString() + "\" of that kind");
}

std::unique_ptr<ReportRun> TQuickRep::Start() {
  QDateTime started = RunStarted();
  // Starts as true, so a run goes ahead when there is no handler or the handler leaves the value
  // alone.
  bool print = true;
  if (BeforePrint) BeforePrint(*this, print);
  if (!print) return nullptr;
  return std::make_unique<ReportRun>(*this, started);
}

PageModel TQuickRep::Prepare() {
  std::unique_ptr<ReportRun> run = Start();
  return run != nullptr ? run->AllPages() : PageModel{};
}

void TQuickRep::Preview() {
  // Runs before the old window is touched: if BeforePrint throws, a preview already open stays
  // open.
  std::unique_ptr<ReportRun> run = Start();
  if (preview_ != nullptr) {
    preview_->Detach();
    preview_->close();
  }
  // Pages of a closed dataset can no longer be made: the preview closes
  // once the closing's caller is done. Set before the window is made, which
  // may already drop its pages when their data cannot be read.
  if (run != nullptr) {
    run->OnDataLost = [this] {
      if (preview_ != nullptr) {
        QMetaObject::invokeMethod(preview_.data(), &QWidget::close, Qt::QueuedConnection);
      }
    };
  }
  std::unique_ptr<PageSource> source(std::move(run));
  // A stopped run still opens a window, without pages, so AfterPreview fires when it closes.
  if (source == nullptr) source = std::make_unique<ModelPages>(PageModel{});
  // The window owns its pages and asks for printing only while it has them.
  PageSource* shown = source.get();
  preview_ = new TQRPreview(
      std::move(source), [this, shown](QWidget* window) { PrintWithDialog(window, *shown); },
      [this] {
        // Cleared before the event, whose handler may destroy this report; the destructor would
        // otherwise close the window a second time.
        preview_ = nullptr;
        if (AfterPreview) AfterPreview();
      });
  preview_->show();
}

void TQuickRep::Print() {
  // Checked before Start, so without a default printer neither BeforePrint nor AfterPrint fires.
  if (QPrinterInfo::defaultPrinter().isNull()) {
    // What the clerk can do differs: add a printer, or name one as the default.
    const bool none = QPrinterInfo::availablePrinters().isEmpty();
    throw Exception(plat::ui::ToCp874(QString::fromUtf8(
        none ? "พิมพ์ไม่ได้ เครื่องนี้ยังไม่มีเครื่องพิมพ์\n"
               "ให้เพิ่มเครื่องพิมพ์ที่การตั้งค่าเครื่องพิมพ์ของระบบ แล้วตั้งเป็นเครื่องพิมพ์หลัก"
             : "พิมพ์ไม่ได้ ยังไม่ได้เลือกเครื่องพิมพ์หลัก\n"
               "ให้ตั้งเครื่องพิมพ์หลักที่การตั้งค่าเครื่องพิมพ์ของระบบ")));
  }
  QPrinter printer(QPrinter::HighResolution);
  std::unique_ptr<ReportRun> run = Start();
  if (run != nullptr && run->PageCount() > 0) PrintPages(*run, printer);
  if (AfterPrint) AfterPrint();
}

bool TQuickRep::PrintWithDialog(QWidget* parent, PageSource& pages) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, parent);
  // The upper limit is known only once counting has ended; max keeps the range valid for a report
  // without pages.
  if (pages.Counted()) dialog.setMinMax(1, std::max(1, pages.PageCount()));
  if (dialog.exec() != QDialog::Accepted) return false;
  // The dialog only asks for pages: the printer gets every page it is sent.
  std::optional<ChosenPages> chosen;
  const QPageRanges ranges = printer.pageRanges();
  if (printer.printRange() == QPrinter::PageRange && !ranges.isEmpty()) {
    // The range may name pages not yet counted, so the count is finished first.
    while (!pages.CountUntil(QDeadlineTimer(QDeadlineTimer::Forever))) {
    }
    std::vector<int> indexes;
    for (int i = 0; i < pages.PageCount(); ++i) {
      // Ranges count from 1 and indexes from 0: pages 2-3 of 5 select indexes 1 and 2.
      if (ranges.contains(i + 1)) indexes.push_back(i);
    }
    chosen.emplace(pages, std::move(indexes));
  }
  PageSource& printed = chosen ? *chosen : pages;
  if (printed.PageCount() == 0) return true;
  // Minimum and maximum of 0 show a busy bar, as the number of known pages may still grow.
  QProgressDialog progress(QStringLiteral("กำลังพิมพ์"), QStringLiteral("หยุด"), 0, 0, parent);
  progress.setObjectName("printProgress");
  progress.setWindowModality(Qt::ApplicationModal);
  PrintPages(printed, printer, [&progress](int drawn, int known) {
    progress.setLabelText(QStringLiteral("กำลังพิมพ์หน้า %1 / %2").arg(drawn).arg(known));
    // In a modal progress dialog setValue also processes events, which lets a click on the stop
    // button arrive before wasCanceled is read.
    progress.setValue(0);
    return !progress.wasCanceled();
  });
  // Also true when the user stopped the printing; false means only that the dialog was cancelled.
  return true;
}

void TQuickRep::ExportToPdf(const QString& path) {
  std::unique_ptr<ReportRun> run = Start();
  if (run != nullptr) {
    WritePdf(*run, path);
  } else {
    WritePdf(PageModel{}, path);
  }
}

}  // namespace plat::report
