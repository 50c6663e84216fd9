#pragma once

#include <QString>
#include <string>

#include "platform/ui/qt_text.h"

namespace plat {
class TField;
}

// Engine text converts at the desktop's one edge (platform/ui/qt_text.h).
namespace plat::ui {

// The field's text as a control shows it: by `format` when given (a
// FormatFloat picture for numbers, a FormatDateTime picture for dates and
// times, ignored for other types), otherwise the field's own DisplayText.
// Null shows as empty.
QString FieldDisplayText(TField& field, const std::string& format = {});

}  // namespace plat::ui
