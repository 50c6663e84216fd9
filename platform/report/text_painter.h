#pragma once

#include "platform/report/page_model.h"

class QPainter;

namespace plat::report {

// Draws a placed text in its box, `scale` device pixels to a tenth of a
// millimetre: lines from the box's top, aligned as the item says, cut at the
// box's left and right edges when they run past them so that no text runs
// into its neighbour (the marks above and below a Thai line stay whole). The
// text is laid out as the layouts measured it (TenthsDevice) and scaled to
// the device, so that the preview, the printer and PDF show it the same,
// cut where the layouts cut it.
//
// On a PDF device the shaped glyphs are drawn in faces that map no
// characters (see UnmappedFont) and the text itself lies beneath them,
// invisible, in stored order. Thai fonts shape lowered and shifted marks into
// glyphs that a PDF can only name by private-use code points, and they split
// sara am; text written this way reads back from the file exactly as it was
// stored, while the page looks as the shaped glyphs draw it, and each face's
// used glyphs are embedded once.
void PaintText(QPainter& painter, const PlacedItem& item, double scale);

}  // namespace plat::report
