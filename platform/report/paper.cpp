/*
 * Holds the paper's dimensions as for portrait and swaps them only when they are read, so size and
 * orientation can be set in either order.
 */
#include "platform/report/paper.h"

#include <QString>

namespace plat::report {

void TQRPage::SetSize(PaperSize size) {
  size_ = size;
  if (size == PaperSize::kLetter) {
    width_ = Length::Mm(215.9), height_ = Length::Mm(279.4);
  } else if (size == PaperSize::kA4) {
    width_ = Length::Mm(210), height_ = Length::Mm(297);
  }
}

// Both lengths are taken as portrait ones: in landscape, Width() returns the `height` given here.
void TQRPage::SetCustomSize(Length width, Length height) {
  size_ = PaperSize::kCustom;
  width_ = width, height_ = height;
}

Length TQRPage::Width() const { return orientation_ == Orientation::kPortrait ? width_ : height_; }

Length TQRPage::Height() const { return orientation_ == Orientation::kPortrait ? height_ : width_; }

// `size` is written only on a match, so the caller's value survives an unknown name.
bool PaperSizeFromName(std::string_view name, PaperSize& size) {
  QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  struct Named {
    const char* name;
    PaperSize size;
  };
  for (Named entry : {Named{"Letter", PaperSize::kLetter}, Named{"A4", PaperSize::kA4},
                      Named{"Custom", PaperSize::kCustom}}) {
    if (text.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
      size = entry.size;
      return true;
    }
  }
  return false;
}

}  // namespace plat::report
