#include "platform/ui/font_substitution.h"

#include <QStringList>
#include <array>

namespace plat::ui {
namespace {

// The Thai faces and factors are the ones the Thai fonts' makers match to the
// "UPC" faces (Kinnari for the looped serifs Angsana and Eucrosia, Umpush for
// Cordia): at the factor a line of Thai takes the width it was laid out for.
constexpr std::array<FontSubstitute, 7> kTable{{
    {"EucrosiaUPC", "Kinnari", 0.67},
    {"CordiaUPC", "Umpush", 0.65},
    {"AngsanaUPC", "Kinnari", 0.67},
    {"MS Sans Serif", "Liberation Sans", 1.0},
    {"Microsoft Sans Serif", "Liberation Sans", 1.0},
    {"Arial", "Liberation Sans", 1.0},
    {"Tahoma", "Loma", 1.0},
}};

// Tried after the substitute for characters it lacks: both carry Thai and Latin.
const QStringList& ThaiFallbacks() {
  static const QStringList fallbacks{"Loma", "Garuda"};
  return fallbacks;
}

}  // namespace

const FontSubstitute* FindFontSubstitute(const QString& family) {
  for (const FontSubstitute& entry : kTable) {
    if (family.compare(QLatin1String(entry.family), Qt::CaseInsensitive) == 0) return &entry;
  }
  return nullptr;
}

QFont MappedFont(const QString& family, double point_size, bool bold, bool italic) {
  QFont font;
  const FontSubstitute* entry = FindFontSubstitute(family);
  QStringList families{entry ? QString::fromLatin1(entry->substitute) : family};
  families += ThaiFallbacks();
  font.setFamilies(families);
  font.setPointSizeF(point_size * (entry ? entry->size_factor : 1.0));
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

void InstallFontSubstitutions() {
  for (const FontSubstitute& entry : kTable) {
    QStringList substitutes{QString::fromLatin1(entry.substitute)};
    substitutes += ThaiFallbacks();
    QFont::insertSubstitutions(QString::fromLatin1(entry.family), substitutes);
  }
}

}  // namespace plat::ui
