#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/report/band.h"
#include "platform/report/page_model.h"
#include "platform/report/paper.h"
#include "platform/report/preview_window.h"

namespace plat {
class TDataSet;
}

// A banded printout. The layout (paper, bands, elements) is read from a
// forms/<name>.report file when the printout is created; the printout's class
// then binds its datasets by the names the layout uses and adds its events.
//
// A run (Prepare, and so every preview, print and PDF) is:
//   1. the report's BeforePrint, which may stop the run;
//   2. a counting pass over the data that places every band exactly as the
//      final pass will, firing the same band events, and keeps where each
//      page starts (see ReportRun);
//   3. the final pass, which makes the pages that are shown, printed or
//      returned, each from where it starts; only this pass asks custom
//      elements to print. Prepare makes every page after the counting pass;
//      the preview, the printer and PDF make each page when they come to it,
//      while the counting pass goes on, so that only a few pages are in
//      memory at once. Band events so see the record of the band they print
//      and must take what they set from it, not from the bands before.
// Each pass walks the report's dataset from its first record: group headers
// when a group field's value changes, one detail band per record, the group
// footers after a group's last record (with that record still current), then
// the summary. A band that does not fit above the page footer starts a new
// page. Without a dataset the detail band prints once; with an empty one the
// run prints the pages' bands and the summary only when PrintIfEmpty is on,
// and nothing at all otherwise.
namespace plat::report {

class PageSource;
class ReportRun;

class TQuickRep {
 public:
  using BeforePrintEvent = std::function<void(TQuickRep& sender, bool& print_report)>;
  using NotifyEvent = std::function<void()>;

  TQuickRep();
  // Reads the layout file; raises plat::Exception when it is missing or not
  // a valid layout.
  explicit TQuickRep(const QString& layout_path);
  // Closes a preview window still open, without AfterPreview.
  ~TQuickRep();
  TQuickRep(const TQuickRep&) = delete;
  TQuickRep& operator=(const TQuickRep&) = delete;

  TQRPage& Page() { return page_; }
  const TQRPage& Page() const { return page_; }
  // The unit the layout file is written in; also what events and custom
  // elements read to convert their own lengths.
  ReportUnit Units() const { return units_; }
  void SetUnits(ReportUnit units) { units_ = units; }
  bool FirstPageHeader() const { return first_page_header_; }
  void SetFirstPageHeader(bool value) { first_page_header_ = value; }
  bool LastPageFooter() const { return last_page_footer_; }
  void SetLastPageFooter(bool value) { last_page_footer_ = value; }
  bool PrintIfEmpty() const { return print_if_empty_; }
  void SetPrintIfEmpty(bool value) { print_if_empty_ = value; }

  TDataSet* DataSet() const { return data_set_; }
  void SetDataSet(TDataSet* data_set) { data_set_ = data_set; }
  // Binds `data_set` (borrowed) wherever the layout names `name`: the
  // report's own dataset (which expressions read) and data texts.
  void BindDataSet(const QString& name, TDataSet* data_set);
  const QString& DataSetName() const { return data_set_name_; }
  void SetDataSetName(const QString& name) { data_set_name_ = name; }

  TQRBand& AddBand(std::unique_ptr<TQRBand> band);
  const std::vector<std::unique_ptr<TQRBand>>& Bands() const { return bands_; }
  TQRBand* FindBand(const QString& name) const;
  TQRPrintable* FindElement(const QString& name) const;
  // The element of that name and kind; raises plat::Exception otherwise.
  template <class T>
  T& Element(const QString& name) const {
    T* element = dynamic_cast<T*>(FindElement(name));
    if (element == nullptr) MissingElement(name);
    return *element;
  }
  TQRBand& Band(const QString& name) const;

  // State of the run, for events.
  bool FinalPass() const { return final_pass_; }
  int PageNumber() const { return page_number_; }
  // Pages of the counting pass: known once it has ended, 0 before.
  int PageCount() const { return page_count_; }
  int RecordNumber() const { return record_number_; }

  BeforePrintEvent BeforePrint;
  // After the preview window has closed; the printout may free itself here.
  NotifyEvent AfterPreview;
  // After Print has sent the pages; the printout may free itself here.
  NotifyEvent AfterPrint;

  // Runs the report and returns its pages (none when BeforePrint stopped the
  // run). Errors of events and datasets pass to the caller.
  PageModel Prepare();
  // Runs the report and shows the pages in a preview window (not modal),
  // its first page at once while the window counts the rest. AfterPreview
  // fires when the window closes; its print button prints the pages it
  // shows (PrintWithDialog), without AfterPrint. The window closes when the
  // report's dataset closes, whose records its pages are made from.
  void Preview();
  TQRPreview* PreviewWindow() const { return preview_; }
  // Runs the report and prints it at once on the system's default printer,
  // then fires AfterPrint (also when BeforePrint stopped the run and nothing
  // printed). Raises plat::Exception, in Thai, when there is no printer or
  // none is the default.
  void Print();
  // Prints `pages` (a preview's) on the printer the user picks in the
  // system's print dialog, the pages the dialog's range names or all of
  // them, with a progress box whose button stops the printing; false when
  // the user cancels the dialog.
  bool PrintWithDialog(QWidget* parent, PageSource& pages);
  // Runs the report into a PDF file. Raises plat::Exception when the file
  // cannot be written.
  void ExportToPdf(const QString& path);

 private:
  friend class PageBuilder;
  friend class ReportRun;
  [[noreturn]] static void MissingElement(const QString& name);
  // BeforePrint, then a run over the data; none when BeforePrint stopped it.
  std::unique_ptr<ReportRun> Start();

  TQRPage page_;
  ReportUnit units_ = ReportUnit::kMillimetres;
  bool first_page_header_ = true;
  bool last_page_footer_ = true;
  bool print_if_empty_ = false;
  TDataSet* data_set_ = nullptr;
  QString data_set_name_;
  std::vector<std::unique_ptr<TQRBand>> bands_;
  bool final_pass_ = false;
  int page_number_ = 0;
  int page_count_ = 0;
  int record_number_ = 0;
  int64_t walks_ = 0;  // pages walked by any pass, so a pass knows it was the last
  QPointer<TQRPreview> preview_;
};

}  // namespace plat::report
