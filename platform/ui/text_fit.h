#pragma once

#include <QString>
#include <vector>

class QLineEdit;
class QWidget;

namespace plat::ui {

// The forms were laid out for fonts whose lines are lower than those of the
// Thai substitutes, and their labels and edits sized themselves to their
// font (they were auto-sized). So that Thai marks above and below the line
// are never cut off, each label and one-line edit of `window` that is
// placed by position (not by a layout) and is lower than one line of its
// font grows to that height around its middle.
void FitTextHeights(QWidget& window);

// Widens `control`, a box placed by position whose text is typed in `edit`
// (the control itself or a combo box's edit), so that `text` shows whole,
// as far as its row has room: the shown controls beside it that the wider
// box reaches move aside with it, up to the next control in the row or the
// window's edge. It never becomes narrower than on its form, and it and the
// controls it moved take their places on the form again for a text that
// fits there (an empty one). A control in a layout is left to it.
void WidenToText(QWidget& control, const QLineEdit& edit, const QString& text);

// The captions of `window` that their control cuts off at the control's
// font, the ink of Thai marks above and below the line included: labels
// (plain text, not word-wrapped, without a picture) and push, radio and
// check buttons; hidden controls are not read. Each as "objectName:
// caption" (a group's own buttons by the group's name).
std::vector<QString> ClippedTexts(const QWidget& window);

}  // namespace plat::ui
