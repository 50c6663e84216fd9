#pragma once

#include <QColor>

namespace plat::ui {
class ColorComboBox;
}

namespace barcode {

// The editor's colour list: 16 named colours and, last, "User color".
inline constexpr int kUserColorIndex = 16;

// The user colour, black until chosen; one value for every editor of the
// process.
QColor EditorUserColor();
void SetEditorUserColor(const QColor& color);

// Fills `box` with the 17 entries, the last showing the current user colour.
void FillEditorColors(plat::ui::ColorComboBox& box);
// The first of the 16 named entries with exactly this colour, else the user
// colour's index.
int EditorColorIndex(const QColor& color);
// The colour of an entry; the user colour for the last one.
QColor EditorColor(int index);

}  // namespace barcode
