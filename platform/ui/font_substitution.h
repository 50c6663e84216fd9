#pragma once

#include <QFont>
#include <QString>

// The windows and layouts name the fonts of the shop's original desktop
// (EucrosiaUPC, CordiaUPC, AngsanaUPC, MS Sans Serif, Microsoft Sans Serif,
// Arial, Tahoma). They are not on Linux; one table maps each to a Debian Thai
// or Latin font (fonts-thai-tlwg, fonts-liberation2) and a size factor, so a
// caption keeps the width it was laid out for. The "UPC" faces draw their
// glyphs small for their point size, hence factors below one where the
// substitute draws at the usual size.
namespace plat::ui {

struct FontSubstitute {
  const char* family;      // as the windows and layouts name it
  const char* substitute;  // installed by fonts-thai-tlwg or fonts-liberation2
  double size_factor;
};

// The substitute of `family`, or nullptr when the family is not one of the
// table's (it is then used as it is). Family names compare without case.
const FontSubstitute* FindFontSubstitute(const QString& family);

// A font for `family` at `point_size` as laid out: the substitute family at
// the scaled size, with Thai-capable families behind it so that Thai text
// never falls back to boxes.
QFont MappedFont(const QString& family, double point_size, bool bold = false, bool italic = false);

// Registers the table with Qt, so widgets whose font names an original family
// (a form file, a style sheet) draw with the substitute. Call once after the
// application object exists; calling again does nothing more.
void InstallFontSubstitutions();

}  // namespace plat::ui
