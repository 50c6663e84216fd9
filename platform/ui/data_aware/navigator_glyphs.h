#pragma once

#include <QIcon>

namespace plat::ui {

enum class NavigateButton;

// The picture of a navigator button, drawn in the palette's button text
// colour, and in its disabled button text colour for a disabled button.
QIcon NavigatorGlyph(NavigateButton button);

}  // namespace plat::ui
