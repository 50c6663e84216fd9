/*
 * Maps between colours and positions in the editor's list: fixed entries come from a table, and
 * the place after them stands for one process-wide user colour that callers can replace.
 */
#include "barcode/qt/editor_colors.h"

#include <array>

#include "platform/ui/color_combo_box.h"

namespace barcode {
namespace {

struct NamedColor {
  const char* name;
  QRgb rgb;
};

constexpr std::array<NamedColor, kUserColorIndex> kNamedColors = {{
    {"Black", 0x000000},
    {"Maroon", 0x800000},
    {"Green", 0x008000},
    {"Olive", 0x808000},
    {"Navy", 0x000080},
    {"Purple", 0x800080},
    {"Teal", 0x008080},
    {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},
    {"Red", 0xFF0000},
    {"Lime", 0x00FF00},
    {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},
    {"Fuchsia", 0xFF00FF},
    {"Aqua", 0x00FFFF},
    {"White", 0xFFFFFF},
}};

QColor& UserColorStore() {
  // Changing this does not repaint a box already filled; FillEditorColors copies the value of the
  // moment.
  static QColor color = Qt::black;
  return color;
}

}  // namespace

QColor EditorUserColor() { return UserColorStore(); }

void SetEditorUserColor(const QColor& color) { UserColorStore() = color; }

void FillEditorColors(plat::ui::ColorComboBox& box) {
  box.clear();
  for (const NamedColor& entry : kNamedColors) box.AddColor(entry.name, QColor(entry.rgb));
  box.AddColor("User color", EditorUserColor());
}

int EditorColorIndex(const QColor& color) {
  for (int i = 0; i < kUserColorIndex; ++i) {
    // QColor equality includes alpha, and table colours are opaque, so a translucent red gives
    // kUserColorIndex.
    if (QColor(kNamedColors[i].rgb) == color) return i;
  }
  return kUserColorIndex;
}

QColor EditorColor(int index) {
  if (index >= 0 && index < kUserColorIndex) return QColor(kNamedColors[index].rgb);
  // Reached also for -1, a combo box's index without a selection.
  return EditorUserColor();
}

}  // namespace barcode
