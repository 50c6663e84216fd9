#pragma once

#include <QIcon>

namespace plat::ui {

enum class NavigateButton;

// The picture of a navigator button, drawn in the palette's button text
// colour (greyed by the style when the button is disabled).
QIcon NavigatorGlyph(NavigateButton button);

}  // namespace plat::ui
