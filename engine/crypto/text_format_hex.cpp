/*
 * Converts between bytes and hexadecimal text, two digits a byte with the high half first. Reading
 * takes digits of either case and skips other characters.
 */
#include "engine/crypto/text_formats.h"

namespace rz {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// The first 16 characters must stay in order of value, because BinaryToText indexes them; the
// others matter only to validation.
std::string_view TStringFormat_HEX::Alphabet() const {
  return "0123456789ABCDEFX$ abcdefhHx()[]{},;:-_/\\*+\"'\t\n\r";
}

std::string_view TStringFormat_HEXL::Alphabet() const {
  return "0123456789abcdefX$ ABCDEFhHx()[]{},;:-_/\\*+\"'\t\n\r";
}

bool TStringFormat_HEX::IsValidInput(std::string_view input, bool to_binary) const {
  return !to_binary || AllInAlphabet(input, Alphabet());
}

std::string TStringFormat_HEX::TextToBinary(std::string_view text) const {
  std::string bytes;
  bool prefix_seen = false;
  int high = -1;
  for (char c : text) {
    // The first prefix character discards what came before it: in "0x1F" the leading 0 is dropped
    // and one byte, 0x1F, results. Later ones are skipped like separators.
    if (!prefix_seen && (c == 'X' || c == 'x' || c == '$')) {
      prefix_seen = true;
      bytes.clear();
      high = -1;
      continue;
    }
    const int value = HexDigitValue(c);
    if (value < 0) continue;
    if (high < 0) {
      high = value;
    } else {
      bytes += static_cast<char>(high << 4 | value);
      high = -1;
    }
  }
  return bytes;
}

std::string TStringFormat_HEX::BinaryToText(std::string_view bytes) const {
  const std::string_view digits = Alphabet();
  std::string text;
  text.reserve(2 * bytes.size());
  for (unsigned char b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

}  // namespace rz
