/*
 * Both conversions pass an explicit length along with the data, so neither one relies on a
 * terminating zero to find where the text ends.
 */
#include "platform/ui/qt_text.h"

#include "platform/text/code_page_874.h"

namespace plat::ui {

QString ToQString(std::string_view cp874) {
  const std::u16string text = Cp874ToUtf16(cp874);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToCp874(const QString& text) {
  return Utf16ToCp874(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                          static_cast<size_t>(text.size())));
}

}  // namespace plat::ui
