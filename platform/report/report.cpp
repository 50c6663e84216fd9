#include "platform/report/report.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/report/layout_reader.h"
#include "platform/report/page_builder.h"
#include "platform/report/page_output.h"
#include "platform/report/preview_window.h"
#include "platform/report/run_date.h"
#include "platform/report/text_elements.h"
#include "platform/rtl/exception.h"
#include "platform/ui/qt_text.h"

namespace plat::report {

TQuickRep::TQuickRep() = default;

TQuickRep::TQuickRep(const QString& layout_path) { ReadLayout(layout_path, *this); }

TQuickRep::~TQuickRep() {
  if (preview_ != nullptr) {
    preview_->Detach();
    preview_->close();
  }
}

void TQuickRep::BindDataSet(const QString& name, TDataSet* data_set) {
  if (name == data_set_name_) data_set_ = data_set;
  for (const auto& band : bands_) {
    for (const auto& element : band->Elements()) {
      auto* text = dynamic_cast<TQRDBText*>(element.get());
      if (text != nullptr && text->DataSetName() == name) text->SetDataSet(data_set);
    }
  }
}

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

PageModel TQuickRep::Prepare() {
  QDateTime started = RunStarted();
  bool print = true;
  if (BeforePrint) BeforePrint(*this, print);
  if (!print) return {};
  page_count_ = 0;
  page_count_ = static_cast<int>(PageBuilder(*this, false, started).Run().pages.size());
  return PageBuilder(*this, true, started).Run();
}

void TQuickRep::Preview() {
  PageModel model = Prepare();
  if (preview_ != nullptr) {
    preview_->Detach();
    preview_->close();
  }
  preview_ = new TQRPreview(
      std::move(model), [this](QWidget* window) { PrintWithDialog(window); },
      [this] {
        preview_ = nullptr;
        if (AfterPreview) AfterPreview();
      });
  preview_->show();
}

void TQuickRep::Print() {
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
  PageModel model = Prepare();
  if (!model.pages.empty()) PrintPages(model, printer);
  if (AfterPrint) AfterPrint();
}

bool TQuickRep::PrintWithDialog(QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  PageModel model = Prepare();
  if (!model.pages.empty()) PrintPages(model, printer);
  return true;
}

void TQuickRep::ExportToPdf(const QString& path) { WritePdf(Prepare(), path); }

}  // namespace plat::report
