#pragma once

#include <QString>

class QWidget;

namespace plat::ui {

// The caption a clerk reads for an entry box: the text of the nearest label
// that stands left of it on the same line in the same parent (hidden labels
// are not read), without accelerator marks and outer blanks and colons; the
// parent group's title when no label stands there; empty when neither does.
QString CaptionOf(const QWidget& box);

}  // namespace plat::ui
