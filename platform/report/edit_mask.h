#pragma once

#include <QString>

namespace plat::report {

// Lays `text` into an edit mask as printed data fields do: each placeholder
// ("0", "9", "#", "L", "l", "A", "a", "C", "c") takes the next character of
// the text, every other mask character is printed as it stands ("\" prints
// the next one literally), and ">", "<" and "!" only steer editing and print
// nothing. Only the mask before the first ";" counts. Text longer than the
// mask keeps its surplus at the end, so nothing of the value is lost;
// placeholders left over print nothing. "####-#-######" turns "ABCD2000123"
// into "ABCD-2-000123".
QString FormatMaskText(const QString& mask, const QString& text);

}  // namespace plat::report
