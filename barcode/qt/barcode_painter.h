#pragma once

#include <QPainter>
#include <QRect>

#include "barcode/qt/ean_control.h"

namespace barcode {

// Where a symbol is drawn. On the printer an invalid code leaves its
// rectangle blank instead of showing the red hatch.
enum class PaintTarget : uint8_t { kScreen, kPrinter };

// Draws the control's symbol into `rect` of the painter's device, fitted and
// turned by its Angle, then tells the control's OnPaint. Nothing for an empty
// code. A code that cannot be drawn shows as a red hatch (linear types) or
// as its error text (PDF417), with the reason in LastPaintError; only a
// character the PDF417 mode rejects raises plat::Exception.
void PaintBarCode(QPainter& painter, const QRect& rect, TCustomEAN& control,
                  PaintTarget target = PaintTarget::kScreen);

// A linear symbol drawn in the unturned `symbol_rect`, turned about the
// centre of the rectangle given to PaintBarCode by `turn`.
void PaintLinear(QPainter& painter, const QRect& symbol_rect, const QTransform& turn,
                 TCustomEAN& control, PaintTarget target);

void PaintPDF417(QPainter& painter, const QRect& rect, TCustomEAN& control);

enum class CaptionPlace : uint8_t { kTop, kBottom };

// Draws a visible caption over the width of the control's painted modules
// and takes its room off `symbol_rect` (from the top or the bottom).
void PaintCaption(QPainter& painter, QRect& symbol_rect, const TBarcodeCaption& caption,
                  const TCustomEAN& control, CaptionPlace place);

}  // namespace barcode
