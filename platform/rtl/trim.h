#pragma once

#include <string_view>

namespace plat {

// The text without blanks and control characters (bytes up to 0x20) at
// either end, as the run-time library's Trim. Bytes from 0x80 up, such as
// code page 874 letters, are never removed.
std::string_view Trim(std::string_view text);

}  // namespace plat
