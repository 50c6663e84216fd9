#pragma once

#include <QFont>
#include <QString>

#include "platform/report/page_model.h"

class QPaintDevice;

namespace plat::report {

// The installed font that prints `style`: the original family mapped through
// the desktop's substitution table.
QFont DeviceFont(const FontStyle& style);

// The device texts are measured and laid out on, for every output alike: one
// dot per tenth of a millimetre. A font's advances are rounded to whole dots
// of the device they are laid out for; laid out on screen, a text would take
// another width than the one it was cut to and shown cut elsewhere.
const QPaintDevice& TenthsDevice();

// The width of `text` in `style`, in tenths of a millimetre.
double TextWidth(const FontStyle& style, const QString& text);

// The height of `style` above its baseline, in tenths of a millimetre.
double TextAscent(const FontStyle& style);

// `text` cut at the end to `width` tenths of a millimetre, with "…" where it
// was cut; the text itself when it fits.
QString ElidedText(const FontStyle& style, const QString& text, double width);

}  // namespace plat::report
