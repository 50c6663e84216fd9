#pragma once

#include <string>
#include <string_view>

// Thai single-byte text (code page 874) <-> UTF-16.
namespace plat {

// The code point of one code page 874 byte. Bytes the code page leaves
// undefined map into the private use area (U+F700 + byte) so that every byte
// survives a round trip and keeps an order of its own.
char16_t Cp874ToChar16(unsigned char byte);

std::u16string Cp874ToUtf16(std::string_view text);
// Characters without a code page 874 byte become "?".
std::string Utf16ToCp874(std::u16string_view text);

}  // namespace plat
