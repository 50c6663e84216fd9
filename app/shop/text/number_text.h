#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// The text without outer blanks, with "0" put in front up to `width`
// characters; a longer text is not cut and an empty one stays empty.
std::string ZeroPad(std::string_view text, int32_t width);

// Whether the text is a decimal number; when it is not, says so in an
// information box ("ตัวเลข...ไม่ถูกต้อง ").
bool IsValidNumber(std::string_view text);

}  // namespace app
