#pragma once

#include <QString>
#include <string>

namespace plat {
class TField;
}

// The edge between engine text (code page 874 in std::string) and Qt's
// Unicode text: the data-aware controls convert here and nowhere else.
namespace plat::ui {

QString FromCp874(const std::string& text);
// Characters without a code page 874 byte become "?".
std::string ToCp874(const QString& text);

// The field's text as a control shows it: by `format` when given (a
// FormatFloat picture for numbers, a FormatDateTime picture for dates and
// times, ignored for other types), otherwise the field's own DisplayText.
// Null shows as empty.
QString FieldDisplayText(TField& field, const std::string& format = {});

}  // namespace plat::ui
