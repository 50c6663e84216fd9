#pragma once

#include <string>
#include <string_view>

namespace plat {

// Formats a number by a picture, as the run-time library's FormatFloat does.
// Up to three sections separated by ";": positive, negative (shown without
// a sign), zero; a missing or empty section falls back to the first, which
// then shows a negative value with a leading "-". In a section, "0" is a
// digit always shown, "#" a digit shown only when significant, the first "."
// the decimal point (left out when no decimals follow) and any "," asks for
// the integer digits in groups of three. Text in single or double quotes and
// every other character is copied as it stands. Digits beyond the
// placeholders on the left all appear at the first placeholder.
//
// The value is rounded half away from zero on its 15 significant decimal
// digits, so 1.005 with two decimals gives 1.01. A value that rounds to zero
// takes the zero section. The separators are always "." and ",", whatever
// the locale. An empty picture gives FloatToStr's text.
std::string FormatFloat(std::string_view picture, double value);

}  // namespace plat
