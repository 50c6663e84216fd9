#pragma once

#include <QRawFont>

namespace plat::report {

// The glyphs of `font` (same indexes, outlines and advances, at its pixel
// size) in a face whose character map maps nothing. A PDF embeds the used
// glyphs of such a face like any other, but its text layer gives them no
// characters: glyphs drawn with it show on the page and add nothing to what
// a reader copies or finds, so the shaped glyphs of a line can be drawn as
// text while the line's characters lie beneath them in stored order.
//
// One face is made per face of `font` and kept for the process (a PDF names
// a face once however often it is drawn); an invalid font is returned when
// the face cannot be made, and then the caller draws as it can.
QRawFont UnmappedFont(const QRawFont& font);

}  // namespace plat::report
