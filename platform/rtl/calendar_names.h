#pragma once

#include <array>
#include <string_view>

// Month and day names of the shop's locale (Thai), in code page 874, as the
// date formatting of the system prints them. Days start with Sunday.
namespace plat {

extern const std::array<std::string_view, 12> kLongMonthNames;
extern const std::array<std::string_view, 12> kShortMonthNames;
extern const std::array<std::string_view, 7> kLongDayNames;
extern const std::array<std::string_view, 7> kShortDayNames;

}  // namespace plat
