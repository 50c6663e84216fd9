/*
 * Draws a control's symbol and its captions with a QPainter. The rectangle is fitted and turned
 * for the angle, the PDF417 or the linear painter does the drawing, and OnPaint is told last, with
 * the rectangle as it was given. A caption cuts its own strip off the symbol's rectangle, so the
 * caller gets back what is left for the bars.
 */
#include "barcode/qt/barcode_painter.h"

#include <cmath>

#include "barcode/qt/painter_support.h"
#include "barcode/qt/symbol_geometry.h"

namespace barcode {

void PaintBarCode(QPainter& painter, const QRect& rect, TCustomEAN& control, PaintTarget target) {
  if (control.BarCode().empty()) return;
  const QRect symbol_rect = FitSymbolRect(rect, control.Angle());
  const QTransform turn = SymbolTurn(rect, control.Angle());
  if (control.TypBarCode() == bcPDF417) {
    // Turned like the linear symbols: unturned, a sideways symbol would
    // spill out of its rectangle.
    SavedPainterState saved(painter);
    painter.setTransform(turn, true);
    PaintPDF417(painter, symbol_rect, control);
  } else {
    PaintLinear(painter, symbol_rect, turn, control, target);
  }
  if (control.OnPaint) control.OnPaint(&control, rect, control.BarCode());
}

void PaintCaption(QPainter& painter, QRect& symbol_rect, const TBarcodeCaption& caption,
                  const TCustomEAN& control, CaptionPlace place) {
  if (!caption.Visible() || caption.Text().empty()) return;
  QRect area = symbol_rect;
  // Counts one pixel for each module character, so the module string must be stored before a
  // caption is drawn.
  area.setWidth(static_cast<int>(control.PaintedModules().size()));
  const QString text = ToQString(caption.Text());
  painter.setFont(caption.Font());
  const int natural_width = TextWidth(painter, text);
  if (caption.AutoSize() && natural_width > 0) {
    // Fits the text to nine tenths of the width: at 16 points, text 200 pixels wide over 100
    // modules gives 7.2, cut to 7.
    const double size = caption.Font().pointSizeF() * 0.9 * area.width() / natural_width;
    painter.setFont(Resized(caption.Font(), static_cast<int>(std::trunc(size))));
  }
  const int text_width = TextWidth(painter, text);
  int x = area.left();
  if (caption.Alignment() == TCaptionAlignment::taRightJustify) {
    x = area.left() + area.width() - text_width;
  } else if (caption.Alignment() == TCaptionAlignment::taCenter) {
    x = area.left() + (area.width() - text_width) / 2;
  }
  const int room = static_cast<int>(std::lround(1.2 * TextHeight(painter)));
  int y = area.top();
  if (place == CaptionPlace::kTop) {
    // With a top of 0 and a text height of 15, room is 18 and the symbol starts at 19.
    symbol_rect.setTop(area.top() + room + 1);
  } else {
    y = area.top() + area.height() - room;
    symbol_rect.setBottom(y - 1);
  }
  painter.setPen(caption.FontColor());
  DrawTextTopLeft(painter, x, y, text);
}

}  // namespace barcode
