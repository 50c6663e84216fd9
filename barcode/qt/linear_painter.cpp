// PaintLinear: the bars, bearer bars, labels and horizontal lines of a
// linear symbol. Everything but the horizontal lines is drawn in the
// unturned symbol rectangle through the turn, whose quarter turns are exact,
// so every module stays a whole number of pixels.

#include <cmath>

#include "barcode/code_validation.h"
#include "barcode/qt/barcode_painter.h"
#include "barcode/qt/painter_support.h"
#include "barcode/qt/symbol_geometry.h"

namespace barcode {
namespace {

// First row below the rectangle; QRect::bottom() would give the last row inside it.
int Bottom(const QRect& r) { return r.y() + r.height(); }

// Module characters that print. The digit or letter also sets the bar's height in DrawBars;
// others, such as "0" and "X", leave a gap.
bool IsBarModule(char m) { return m == '1' || m == '2' || m == '3' || m == 'M'; }

bool IsUpc(TTypBarCode t) { return t == bcUPCA || t == bcUPCE0 || t == bcUPCE1; }

// Characters `first` to `last` (1-based), as far as the text reaches.
std::string Chars(const std::string& text, int first, int last) {
  // Text that is too short gives an empty string, so DrawLabels can ask for a supplement without
  // knowing whether there is one. `first` must be at least 1.
  if (first > static_cast<int>(text.size()) || last < first) return {};
  return text.substr(first - 1, last - first + 1);
}

std::string LabelText(const TCustomEAN& control) {
  const TTypBarCode type = control.TypBarCode();
  std::string text = control.BarCode();
  if (type == bcISBN || type == bcISSN || type == bcISMN) text = BooklandToEan13(text, type);
  if (type == bcPZN) text = "PZN - " + text;
  // Drops control characters, which have no glyph to show. The cast keeps bytes above 127, which
  // would be negative where char is signed.
  std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) < 32; });
  return text;
}

// Each label character under a mask character other than "_" shows it.
std::string Masked(std::string text, const std::string& mask) {
  // Positions count in the finished label, including a "PZN - " prefix: mask "__X" turns "1234"
  // into "12X4". The shorter of the two strings ends the loop.
  for (size_t i = 0; i < text.size() && i < mask.size(); ++i) {
    if (mask[i] != '_') text[i] = mask[i];
  }
  return text;
}

// The text whose width fits the font to the first label group.
std::string SampleText(TTypBarCode type, const std::string& code, const std::string& label) {
  switch (type) {
    case bcEan8:
    case bcJAN8:
      return Chars(code, 1, 4);
    case bcEan13:
    case bcJAN13:
    case bcISBN:
    case bcISSN:
    case bcISMN:
    case bcUPCE0:
    case bcUPCE1:
      return Chars(code, 2, 7);
    case bcUPCA:
      return Chars(code, 2, 6);
    case bcUPCShipping:
      return code + "     ";
    case bcOPC:
      // Stands for the two hyphens that DrawLabels puts between the groups.
      return code + "--";
    case bcPZN:
      return label;
    default:
      return code;
  }
}

// Draws one symbol's bars, bearer bars and labels once its scaled module
// string and fitted font are known.
class LinearDrawing {
 public:
  // Keeps references to the rectangle, control and symbol, so these must outlive the drawing.
  // FitFont has to run before DrawBars and DrawLabels, as both use the text height it measures.
  LinearDrawing(QPainter& painter, const QRect& rect, const TCustomEAN& control,
                const LinearSymbol& scaled)
      : p_(painter), r_(rect), c_(control), s_(scaled), type_(control.TypBarCode()) {}

  // Measures the sample in the control's font and scales the size so that it fills 90% of the
  // first label group. With 10 points, a group 100 pixels wide and a sample 60 wide, the size
  // becomes 10 * 0.9 * 100 / 60 = 15. An empty sample keeps the font and avoids a division by
  // zero.
  void FitFont() {
    QFont font = c_.Font();
    p_.setFont(font);
    if (c_.FontAutoSize()) {
      const int sample = TextWidth(p_, ToQString(SampleText(type_, c_.BarCode(), LabelText(c_))));
      if (sample > 0) {
        const double size = font.pointSizeF() * 0.9 * (s_.labels.l2 - s_.labels.l1) / sample;
        p_.setFont(Resized(font, static_cast<int>(std::trunc(size))));
      }
    }
    // Measured after any resizing, because the bars are shortened by the height of the font really
    // used.
    text_height_ = TextHeight(p_);
  }

  void DrawBars() {
    // The extra gap closes a bar that reaches the last module, as bars are drawn when their run
    // ends.
    const std::string modules = s_.modules + "0";
    bool past_supplement = false;
    int bottom_offset = 0;
    int first_bar_width = 0;
    int run_start = -1;
    for (int i = 0; i < static_cast<int>(modules.size()); ++i) {
      const char m = modules[i];
      if (IsBarModule(m)) {
        if (run_start < 0) run_start = i;
        continue;
      }
      // Stays set to the end, so bars from the supplement on can start lower and leave room for
      // its text above them.
      if (m == 'X') past_supplement = true;
      if (run_start < 0) continue;
      // The last module of a run decides the height of the whole bar.
      const char last = modules[i - 1];
      int top_offset = past_supplement && c_.Ean13AddUp() ? text_height_ : 0;
      if (type_ == bcPostNet) {
        bottom_offset = 0;
        // A short bar starts halfway down and fills the lower half.
        if (last == 'M') top_offset = r_.height() / 2;
      } else if (last == '2' && c_.StartStopLines()) {
        // Guard bars run down beside the label text: the full height, or for UPC types half the
        // text height less.
        bottom_offset = IsUpc(type_) ? text_height_ / 2 : 0;
      } else {
        // A "3" bar leaves room for the text even when labels are off.
        bottom_offset = c_.ShowLabels() || last == '3' ? text_height_ : 0;
      }
      // Neighbouring modules merge into one rectangle: in "01100" the run starts at 1 and ends at
      // 3, giving a bar 2 pixels wide.
      const int width = i - run_start;
      if (first_bar_width == 0) first_bar_width = width;
      Fill(r_.left() + run_start, r_.top() + top_offset, width,
           r_.height() - top_offset - bottom_offset);
      run_start = -1;
    }
    if (type_ == bcITF) {
      // The bearer bars are twice as thick as the first bar. The lower one uses the offset left by
      // the last bar, so it ends level with the foot of the bars.
      const int band = 2 * first_bar_width;
      const int width = static_cast<int>(s_.modules.size());
      Fill(r_.left(), r_.top(), width, band);
      Fill(r_.left(), Bottom(r_) - bottom_offset - band, width, band);
    }
  }

  void DrawLabels() {
    const std::string text = Masked(LabelText(c_), c_.LabelMask());
    const LabelPositions& l = s_.labels;
    p_.setBrush(Qt::NoBrush);
    p_.setPen(c_.FontColor());
    const int line = Bottom(r_) - text_height_;
    // Centres a group between two module columns; text wider than the space sticks out equally on
    // both sides.
    auto centred = [&](const std::string& group, int from, int to) {
      const QString q = ToQString(group);
      DrawTextTopLeft(p_, r_.left() + from + ((to - from) - TextWidth(p_, q)) / 2, line, q);
    };
    auto at = [&](const std::string& group, int x, int y) {
      DrawTextTopLeft(p_, r_.left() + x, y, ToQString(group));
    };
    const int supplement_y = c_.Ean13AddUp() ? r_.top() : line;
    switch (type_) {
      case bcEan8:
      case bcJAN8:
        centred(Chars(text, 1, 4), l.l1, l.l2);
        centred(Chars(text, 5, 8), l.l3, l.l4);
        at(Chars(text, 10, 14), l.l5, supplement_y);
        break;
      // For "9771210107001 12345" the groups are "9" left at the edge, "771210", "107001" and the
      // supplement "12345"; position 14 is the separating space and is skipped.
      case bcEan13:
      case bcJAN13:
      case bcISBN:
      case bcISSN:
      case bcISMN:
        at(Chars(text, 1, 1), 0, line);
        centred(Chars(text, 2, 7), l.l1, l.l2);
        centred(Chars(text, 8, 13), l.l3, l.l4);
        at(Chars(text, 15, 19), l.l5, supplement_y);
        break;
      case bcUPCA:
        at(Chars(text, 1, 1), 0, line);
        centred(Chars(text, 2, 6), l.l1, l.l2);
        centred(Chars(text, 7, 11), l.l3, l.l4);
        at(Chars(text, 14, 18), l.l5, supplement_y);
        at(Chars(text, 12, 12), l.l6, line);
        break;
      case bcUPCE0:
      case bcUPCE1: {
        centred(Chars(text, 2, 7), l.l1, l.l2);
        at(Chars(text, 10, 14), l.l5, supplement_y);
        // The outer digits are drawn at three quarters of the size. This comes last because the
        // painter's font changes, and the line is worked out again so that the smaller text still
        // rests on the bottom edge.
        const QFont small =
            Resized(p_.font(), static_cast<int>(std::lround(0.75 * p_.font().pointSizeF())));
        p_.setFont(small);
        const int small_y = Bottom(r_) - TextHeight(p_);
        at(Chars(text, 1, 1), 0, small_y);
        at(Chars(text, 8, 8), l.l6, small_y);
        break;
      }
      case bcUPCShipping:
        centred(Chars(text, 1, 1) + "  " + Chars(text, 2, 3) + "  " + Chars(text, 4, 8) + "  " +
                    Chars(text, 9, 13) + "  " + Chars(text, 14, 14),
                l.l1, l.l2);
        at(Chars(text, 16, 21), l.l5, supplement_y);
        break;
      case bcOPC:
        centred(Chars(text, 1, 5) + "-" + Chars(text, 6, 9) + "-" + Chars(text, 10, 10), l.l1,
                l.l2);
        break;
      case bcPostNet:
        break;
      default:
        centred(text, l.l1, l.l2);
        break;
    }
  }

 private:
  void Fill(int x, int y, int width, int height) {
    // Offsets can use up the whole height of a low symbol; such a bar is left out.
    if (width > 0 && height > 0) p_.fillRect(QRect(x, y, width, height), c_.LinesColor());
  }

  QPainter& p_;
  const QRect& r_;
  const TCustomEAN& c_;
  const LinearSymbol& s_;
  const TTypBarCode type_;
  int text_height_ = 0;
};

void DrawHorzLines(QPainter& painter, const QRect& rect, const TBarCodeHorzLines& lines) {
  const int count = lines.LinesCount();
  if (count <= 0) return;
  SavedPainterState saved(painter);
  painter.setPen(lines.Pen());
  // Whole-pixel steps: three lines on a height of 100 lie 25, 50 and 75 below the top. A remainder
  // of the division stays below the last line.
  const int step = rect.height() / (count + 1);
  for (int k = 1; k <= count; ++k) {
    const int y = rect.top() + k * step;
    painter.drawLine(rect.left(), y, rect.left() + rect.width(), y);
  }
}

}  // namespace

// Encodes the code, stretches the modules to the width, then paints background, captions, bars,
// labels and horizontal lines in that order. Failures are reported through the control's
// PaintError, not by an exception raised here.
void PaintLinear(QPainter& painter, const QRect& symbol_rect, const QTransform& turn,
                 TCustomEAN& control, PaintTarget target) {
  PaintErrorState& error = control.PaintError();
  error = {};
  const LinearSymbolOptions options{control.TypBarCode(), control.BarCode(), control.ShowLabels(),
                                    control.AutoCheckDigit()};
  LinearSymbol scaled;
  LinearSymbol symbol = EncodeBarCode(options, error);
  // Every module needs at least one pixel, so a symbol with more modules than pixels counts as not
  // drawable and takes the crossed-out path below.
  if (symbol.Length() > symbol_rect.width()) {
    symbol = {};
    error = {erSmallPaintBox, 0, 0};
  }
  if (symbol.Length() > 0) {
    scaled = ScaleModules(symbol, symbol_rect.width(), control.Security());
    // No scaling satisfies the security setting. This leaves before any painting, so not even the
    // crossed box appears.
    if (scaled.Length() == 0) {
      error = {erOutOfSecurityBox, 0, 0};
      return;
    }
  }
  QRect rect = symbol_rect;
  {
    SavedPainterState saved(painter);
    painter.setTransform(turn, true);
    if (scaled.Length() == 0) {
      // Without a symbol the screen shows a red cross pattern, while a printer gets nothing. The
      // error set above is kept for the caller.
      if (target != PaintTarget::kPrinter) {
        painter.fillRect(symbol_rect, control.BackgroundColor());
        painter.fillRect(symbol_rect, QBrush(Qt::red, Qt::DiagCrossPattern));
      }
      return;
    }
    if (!control.Transparent()) painter.fillRect(symbol_rect, control.BackgroundColor());
    control.SetPaintedModules(scaled.modules);
    // The captions come before the drawing, which lays out its bars and labels in `rect` as they
    // leave it. The background above covers the full `symbol_rect`.
    PaintCaption(painter, rect, control.Caption(), control, CaptionPlace::kTop);
    PaintCaption(painter, rect, control.CaptionBottom(), control, CaptionPlace::kBottom);
    LinearDrawing drawing(painter, rect, control, scaled);
    drawing.FitFont();
    drawing.DrawBars();
    if (control.ShowLabels()) drawing.DrawLabels();
  }
  DrawHorzLines(painter, rect, control.HorzLines());
  // A symbol that got this far reports no error, whatever EncodeBarCode left there.
  error = {};
}

}  // namespace barcode
