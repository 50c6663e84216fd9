#pragma once

#include <QFont>
#include <QString>

#include "platform/report/page_model.h"

namespace plat::report {

// The installed font that prints `style`: the original family mapped through
// the desktop's substitution table. Its point size follows the logical
// resolution of the device it draws on, so the painters draw on devices whose
// logical and physical resolutions agree.
QFont DeviceFont(const FontStyle& style);

// The width of `text` in `style`, in tenths of a millimetre.
double TextWidth(const FontStyle& style, const QString& text);

// The height of `style` above its baseline, in tenths of a millimetre.
double TextAscent(const FontStyle& style);

// `text` cut at the end to `width` tenths of a millimetre, with "…" where it
// was cut; the text itself when it fits.
QString ElidedText(const FontStyle& style, const QString& text, double width);

}  // namespace plat::report
