/*
 * Places a bar code element in a printed report. TQrCustomEan holds a live control whose code and
 * type set the element's width; Print copies that control and returns a function that paints the
 * copy when the pages are drawn. TQrDBEan fills the code from a data field whenever its link
 * reports a change.
 */
#include "barcode/qt/qr_ean.h"

#include <algorithm>
#include <cmath>

#include "barcode/qt/barcode_painter.h"
#include "platform/data/field.h"

namespace barcode {
namespace {

using plat::report::Length;
using plat::report::ReportUnit;

// The symbol as it stands now: printing paints after the run has moved on to
// other records and codes.
std::shared_ptr<TEan> SnapshotOf(const TEan& ean) {
  // A property added to the control must reach the copy through Assign or through a line here, or
  // pages are painted with its default.
  auto copy = std::make_shared<TEan>();
  copy->Assign(ean);
  copy->SetFont(ean.Font());
  copy->SetFontColor(ean.FontColor());
  copy->SetAutoCheckDigit(ean.AutoCheckDigit());
  const TpsPDF417& options = ean.PDF417();
  TpsPDF417& pdf417 = copy->PDF417();
  pdf417.SetMode(options.Mode());
  pdf417.SetRows(options.Rows());
  pdf417.SetCols(options.Cols());
  pdf417.SetSecurityLevel(options.SecurityLevel());
  pdf417.SetTruncated(options.Truncated());
  pdf417.SetPaintIfSmall(options.PaintIfSmall());
  return copy;
}

}  // namespace

TQrCustomEan::TQrCustomEan(plat::report::TQRCustom& place, const plat::report::TQuickRep& report)
    : place_(place), report_(report), ean_(std::make_unique<TEan>()) {
  ean_->SetSecurity(false);
  // Only a place with neither width nor height takes the control's size; one given side is enough
  // to leave both alone.
  if (place_.Width().Tenths() == 0 && place_.Height().Tenths() == 0) {
    place_.SetWidth(Length::In(ReportUnit::kLayout, ean_->width()));
    place_.SetHeight(Length::In(ReportUnit::kLayout, ean_->height()));
  }
}

void TQrCustomEan::SetBarCode(const std::string& value) {
  if (value == ean_->BarCode()) return;
  ean_->SetBarCode(value);
  UpdateWidthFromCharWidth();
}

void TQrCustomEan::SetTypBarCode(TTypBarCode value) {
  if (value == ean_->TypBarCode()) return;
  ean_->SetTypBarCode(value);
  UpdateWidthFromCharWidth();
  // Comes last, since the width worked out from the characters may be less than the symbol needs.
  WidenToMinSymbolWidth();
}

void TQrCustomEan::SetAutoSize(bool value) {
  ean_->SetAutoSize(value);
  WidenToMinSymbolWidth();
}

void TQrCustomEan::SetCharWidthMM(double value) {
  char_width_mm_ = value;
  UpdateWidthFromCharWidth();
}

void TQrCustomEan::UpdateWidthFromCharWidth() {
  // Zero turns this off, and the place keeps its width.
  if (char_width_mm_ == 0) return;
  // 13 characters of 2.5 mm make 32.5: in millimetres that rounds to 32, in native units it is
  // 325, in inches 1.28 rounds to 1. Layout units leave the width unchanged.
  double width = static_cast<double>(ean_->BarCode().size()) * char_width_mm_;
  const ReportUnit units = report_.Units();
  switch (units) {
    case ReportUnit::kMillimetres:
      break;
    case ReportUnit::kInches:
      width /= 25.4;
      break;
    case ReportUnit::kNative:
      width *= 10;
      break;
    case ReportUnit::kLayout:
      return;
  }
  // The default rounding mode takes halves to the even neighbour.
  place_.SetWidth(Length::In(units, std::nearbyint(width)));
}

void TQrCustomEan::WidenToMinSymbolWidth() {
  // Widening to the symbol's least width must not run the element into the
  // next label of a sheet: the cell bounds it.
  const plat::report::TQRPage& page = report_.Page();
  // Without a cell width the bound is what the page leaves to the right of the element: 2100 less
  // margins of 100 and 100 and a left of 300 gives 1600. A symbol that needs 1800 then gets 1600.
  const double cell = cell_width_.Tenths() > 0
                          ? cell_width_.Tenths()
                          : page.Width().Tenths() - page.LeftMargin().Tenths() -
                                page.RightMargin().Tenths() - place_.Left().Tenths();
  const double least =
      std::min(Length::In(ReportUnit::kLayout, ean_->MinSymbolWidth()).Tenths(), cell);
  // Widens only; a place already wide enough is not narrowed.
  if (place_.Width().Tenths() < least) place_.SetWidth(Length::Tenths(least));
}

plat::report::CustomPaint TQrCustomEan::Print(const plat::report::PrintContext& /*context*/,
                                              QRect& box_tenths) {
  // Must run before the width and the copy are taken, so that a handler can still change the code.
  // Changes made in OnAfterPrint come too late for this symbol.
  if (OnBeforePrint) OnBeforePrint(this);
  UpdateWidthFromCharWidth();
  box_tenths.setWidth(static_cast<int>(std::lround(place_.Width().Tenths())));
  std::shared_ptr<TEan> symbol = SnapshotOf(*ean_);
  // A character the PDF417 mode rejects stops the run here, not while the
  // pages are painted later.
  if (symbol->TypBarCode() == bcPDF417) symbol->MinSymbolWidth();
  if (OnAfterPrint) OnAfterPrint(this);
  if (symbol->BarCode().empty()) return {};
  // The function shares ownership of the copy and does not use the element, so it may run after
  // the element has changed or gone.
  return [symbol](QPainter& painter, const QRectF& device_box,
                  const plat::report::PrinterFacts& facts) {
    // QRect's second corner lies inside the rectangle, hence the -1: edges 10 and 110 give pixels
    // 10 to 109, 100 wide.
    const QRect rect(QPoint(qRound(device_box.left()), qRound(device_box.top())),
                     QPoint(qRound(device_box.right()) - 1, qRound(device_box.bottom()) - 1));
    symbol->SetBounds(0, 0, rect.width(), rect.height());
    PaintBarCode(painter, rect, *symbol,
                 facts.is_printer_canvas ? PaintTarget::kPrinter : PaintTarget::kScreen);
  };
}

TQrDBEan::TQrDBEan(plat::report::TQRCustom& place, const plat::report::TQuickRep& report)
    : TQrEan(place, report) {
  // The handler keeps `this`, so the object must stay at its address while linked.
  link_.OnDataChange = [this] { DataChange(); };
}

void TQrDBEan::DataChange() {
  plat::TField* field = link_.Field();
  // A link without a field clears the code. This sets the control directly, so the width follows
  // only when Print works it out again.
  Ean().SetBarCode(field != nullptr ? field->DisplayText() : std::string());
}

}  // namespace barcode
