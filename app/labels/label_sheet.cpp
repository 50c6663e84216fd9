// The label sheets: forms Tbarcode_*.
#include "app/labels/label_sheet.h"

#include <QTimer>
#include <algorithm>
#include <memory>

#include "app/shop/app_values.h"
#include "barcode/qt/barcode_elements.h"

namespace app {
namespace {

using plat::report::Length;

// The layouts travel inside the program, so a sheet prints from any folder.
QString LayoutPath(const LabelSheetForm& form) {
  // The form class doubles as the file name: "Tbarcode_a9_128" gives
  // ":/forms/Tbarcode_a9_128.report", so renaming one means renaming the other.
  return QStringLiteral(":/forms/%1.report").arg(QLatin1String(form.form_class));
}

QString Numbered(const char* prefix, size_t number) {
  return QLatin1String(prefix) + QString::number(number);
}

// 0 is left and 2 is right; 1 and whatever else arrives is centred.
Qt::Alignment NameAlignment(int32_t align) {
  switch (align) {
    case 0:
      return Qt::AlignLeft;
    case 2:
      return Qt::AlignRight;
    default:
      return Qt::AlignHCenter;
  }
}

}  // namespace

LabelSheet::LabelSheet(const LabelSheetForm& form) : form_(form), quickrep1_(LayoutPath(form)) {
  barcode::AttachBarcodeElements(quickrep1_);
  // The layout decides how many positions there are. Counting stops at the first missing number,
  // so a gap in the QrEan numbering would drop every position after it.
  for (size_t k = 1; quickrep1_.FindElement(Numbered("QrEan", k)) != nullptr; ++k) {
    auto& element = barcode::BarcodeElement<barcode::TQrEan>(quickrep1_, Numbered("QrEan", k));
    // The designed top and height are kept because each run overwrites the element's own. Working
    // from the current values would shrink the bars again on every run with names.
    positions_.push_back({&element,
                          &quickrep1_.Element<plat::report::TQRLabel>(Numbered("QRLabel", k)),
                          element.Place().Top(), element.Place().Height()});
  }
  for (size_t n = 1; auto* rule = quickrep1_.FindElement(Numbered("QRShape", n)); ++n) {
    rules_.push_back(rule);
  }
  quickrep1_.BeforePrint = [this](plat::report::TQuickRep&, bool&) { quickrep1BeforePrint(); };
  quickrep1_.Band("QRBand1").BeforePrint = [this](plat::report::TQRBand&, bool&) {
    QRBand1BeforePrint();
  };
}

void LabelSheet::quickrep1BeforePrint() {
  if (!form_.margins_from_label_values) return;
  quickrep1_.Page().SetTopMargin(Length::Mm(bar_top));
  quickrep1_.Page().SetLeftMargin(Length::Mm(bar_left));
}

void LabelSheet::QRBand1BeforePrint() {
  // The flags can outnumber the positions: 30 flags on an A10 sheet of 24 give 24.
  const size_t count = std::min(positions_.size(), bar_pos.size());
  for (size_t k = 0; k < count; ++k) {
    const Position& position = positions_[k];
    plat::report::TQRCustom& place = position.element->Place();
    position.element->SetBarCode(bar_text);
    position.name->SetCaptionCp874(bar_name);
    position.name->SetAlignment(NameAlignment(bar_align));
    const bool named = bar_pos[k] && bar_show_name == 1;
    place.SetEnabled(bar_pos[k]);
    position.name->SetEnabled(named);
    // A name printed over the bars would spoil both: the bars then start
    // below it, keeping the element's bottom edge.
    const double bottom = position.designed_top.Tenths() + position.designed_height.Tenths();
    const double name_bottom = position.name->Top().Tenths() + position.name->Height().Tenths();
    // For example, in tenths of a millimetre: bars designed at top 24 and height 146 end at 170.
    // With a name ending at 77 they start at 77 and are 93 high; without one they go back to 24
    // and 146.
    const double top = named ? std::max(position.designed_top.Tenths(), name_bottom)
                             : position.designed_top.Tenths();
    place.SetTop(Length::Tenths(top));
    place.SetHeight(Length::Tenths(bottom - top));
  }
  for (plat::report::TQRPrintable* rule : rules_) rule->SetEnabled(bar_lines != 0);
}

void PreviewLabelSheet(const LabelSheetForm& form) {
  // Until Preview returns the pointer owns the sheet, so an exception frees it. After release()
  // only the AfterPreview handler deletes it.
  auto sheet = std::make_unique<LabelSheet>(form);
  LabelSheet* shown = sheet.get();
  shown->quickrep1().AfterPreview = [shown] {
    // The report is still inside this call: the sheet goes once it returned.
    QTimer::singleShot(0, [shown] { delete shown; });
  };
  shown->quickrep1().Preview();
  sheet.release();
}

}  // namespace app
