#pragma once

#include <QString>
#include <string>
#include <string_view>

// The desktop's edge for engine text: the engine and the windows' data hold
// code page 874 bytes, Qt holds UTF-16. Controls convert here and nowhere else.
namespace plat::ui {

QString ToQString(std::string_view cp874);
// Characters without a code page 874 byte become "?".
std::string ToCp874(const QString& text);

}  // namespace plat::ui
