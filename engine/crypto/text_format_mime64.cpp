/*
 * Converts between bytes and Base64 text, three bytes to four digits. Validation and reading both
 * rely on Significant to drop other characters and judge the pads. Reading throws when that fails;
 * validation also requires the dropped characters to belong to the alphabet.
 */
#include <algorithm>

#include "engine/crypto/text_formats.h"

namespace rz {
namespace {

constexpr std::string_view kDigits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The digits and pads of the text, other characters dropped; empty with
// valid set to false when the pads break the rules: pads only at the end,
// and no more than two counting those the last group lacks.
std::string Significant(std::string_view text, bool& valid) {
  std::string kept;
  for (char c : text) {
    if (c == '=' || kDigits.find(c) != std::string_view::npos) kept += c;
  }
  const size_t first_pad = kept.find('=');
  const size_t explicit_pads = first_pad == std::string::npos ? 0 : kept.size() - first_pad;
  // Pads may be left out: "QQ" lacks two and passes, "QQ=" has one and lacks one and passes, while
  // a lone "Q" lacks three and fails.
  const size_t missing = (4 - kept.size() % 4) % 4;
  // Nothing but pads may follow the first pad, so "QQ=Q" fails; without pads the search starts at
  // the end and finds nothing.
  valid = kept.find_first_not_of('=', kept.size() - explicit_pads) == std::string::npos &&
          explicit_pads + missing <= 2;
  if (!valid) kept.clear();
  return kept;
}

}  // namespace

std::string_view TStringFormat_MIME64::Alphabet() const {
  return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="
         " $()[]{},;:-_\\*\"'\t\n\r";
}

bool TStringFormat_MIME64::IsValidInput(std::string_view input, bool to_binary) const {
  if (!to_binary) return true;
  bool valid = false;
  Significant(input, valid);
  return valid && AllInAlphabet(input, Alphabet());
}

std::string TStringFormat_MIME64::TextToBinary(std::string_view text) const {
  bool valid = false;
  const std::string kept = Significant(text, valid);
  if (!valid) throw InvalidTextError(*this);
  std::string bytes;
  for (size_t group = 0; group < kept.size(); group += 4) {
    uint32_t bits = 0;
    int pads = 0;
    for (size_t i = group; i < group + 4; ++i) {
      const bool pad = i >= kept.size() || kept[i] == '=';
      pads += pad;
      bits = bits << 6 | (pad ? 0 : static_cast<uint32_t>(kDigits.find(kept[i])));
    }
    // Each pad costs one byte: "QQ" gives bits 0x410000 and two pads, so only 0x41 is written.
    for (int b = 0; b < 3 - pads; ++b) bytes += static_cast<char>(bits >> (16 - 8 * b));
  }
  return bytes;
}

std::string TStringFormat_MIME64::BinaryToText(std::string_view bytes) const {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t group = 0; group < bytes.size(); group += 3) {
    const size_t present = std::min<size_t>(3, bytes.size() - group);
    uint32_t bits = 0;
    for (size_t i = 0; i < 3; ++i) {
      bits = bits << 8 | (i < present ? static_cast<unsigned char>(bytes[group + i]) : 0u);
    }
    // n bytes need n + 1 digits: the single byte 0x41 gives "QQ" and two pads.
    for (size_t c = 0; c < 4; ++c) text += c <= present ? kDigits[bits >> (18 - 6 * c) & 63] : '=';
  }
  return text;
}

}  // namespace rz
