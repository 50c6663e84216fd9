/*
 * Converts between code page 874 and UTF-16 through one table of the upper 128 bytes, built when
 * compiling; bytes below 0x80 map to themselves. Decoding indexes the table, while encoding
 * computes the byte of a Thai character and searches the table for any other.
 */
#include "platform/text/code_page_874.h"

#include <array>

namespace plat {
namespace {

constexpr char16_t kUndefinedBase = 0xF700;

// 0x80-0xFF; 0 marks a byte the code page leaves undefined.
constexpr std::array<char16_t, 128> MakeHighHalf() {
  std::array<char16_t, 128> table{};
  table[0x80 - 0x80] = 0x20AC;
  table[0x85 - 0x80] = 0x2026;
  constexpr char16_t kQuotes[] = {0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014};
  for (int i = 0; i < 7; ++i) table[0x91 - 0x80 + i] = kQuotes[i];
  table[0xA0 - 0x80] = 0x00A0;
  for (int b = 0xA1; b <= 0xDA; ++b) table[b - 0x80] = static_cast<char16_t>(0x0E01 + b - 0xA1);
  for (int b = 0xDF; b <= 0xFB; ++b) table[b - 0x80] = static_cast<char16_t>(0x0E3F + b - 0xDF);
  for (auto& c : table) {
    // Must run after the assignments above, when a 0 can only mean an unassigned byte. The entry's
    // offset plus 0x80 is the byte itself, so 0x81 becomes 0xF781.
    if (c == 0) c = static_cast<char16_t>(kUndefinedBase + (&c - table.data()) + 0x80);
  }
  return table;
}

constexpr std::array<char16_t, 128> kHighHalf = MakeHighHalf();

char ByteOf(char16_t c) {
  if (c < 0x80) return static_cast<char>(c);
  // The Thai block holds most of the text, so it is looked up directly.
  if (c >= 0x0E01 && c <= 0x0E5B) {
    unsigned char b = c <= 0x0E3A ? static_cast<unsigned char>(c - 0x0E01 + 0xA1)
                                  : static_cast<unsigned char>(c - 0x0E3F + 0xDF);
    // Rejects the gap in the Thai block: 0x0E3B computes to byte 0xDB, whose entry is 0xF7DB, so
    // the two differ and "?" is returned.
    if (kHighHalf[b - 0x80] == c) return static_cast<char>(b);
    return '?';
  }
  for (int i = 0; i < 128; ++i) {
    if (kHighHalf[i] == c) return static_cast<char>(i + 0x80);
  }
  return '?';
}

}  // namespace

char16_t Cp874ToChar16(unsigned char byte) {
  return byte < 0x80 ? static_cast<char16_t>(byte) : kHighHalf[byte - 0x80];
}

std::u16string Cp874ToUtf16(std::string_view text) {
  // Each byte gives exactly one UTF-16 unit, so the length is known beforehand.
  std::u16string out(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    out[i] = Cp874ToChar16(static_cast<unsigned char>(text[i]));
  return out;
}

std::string Utf16ToCp874(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // A surrogate pair is one character outside the code page.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Steps over the second half, which would otherwise add another "?".
      ++i;
      out.push_back('?');
      continue;
    }
    // An unpaired surrogate also comes here and becomes "?", as the table holds none.
    out.push_back(ByteOf(c));
  }
  return out;
}

}  // namespace plat
