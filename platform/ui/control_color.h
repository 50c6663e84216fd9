#pragma once

#include <QColor>

class QWidget;

namespace plat::ui {

// A control's colour (its background: the face of a panel or label, the
// field of an edit), as windows set it from code.
void SetControlColor(QWidget& control, const QColor& color);
// The colour of a control's text.
void SetFontColor(QWidget& control, const QColor& color);

}  // namespace plat::ui
