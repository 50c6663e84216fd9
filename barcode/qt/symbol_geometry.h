#pragma once

#include <QRect>
#include <QTransform>

#include "barcode/linear_encoder.h"

namespace barcode {

// The unturned rectangle a symbol is drawn in so that, turned by `angle`
// (whole quarter turns) about the centre of `rect`, it fills `rect`: `rect`
// itself at 0 and 180 degrees, its sides swapped at 90 and 270.
QRect FitSymbolRect(const QRect& rect, int angle);

// The exact turn by `angle` (whole quarter turns, counter-clockwise on
// screen) about the centre of `rect`.
QTransform SymbolTurn(const QRect& rect, int angle);

// Scales `symbol` to `width` pixels, one character per pixel, with its label
// positions moved along. With `security` every module becomes the same whole
// number of pixels (the result is empty when the width is below one pixel a
// module); otherwise the modules are stretched to exactly `width`.
LinearSymbol ScaleModules(const LinearSymbol& symbol, int width, bool security);

}  // namespace barcode
