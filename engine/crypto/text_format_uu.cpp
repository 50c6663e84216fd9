/*
 * Encodes bytes as UU text and decodes it again; XX runs the same code with its own alphabet and
 * its own reading of a blank. A character's index in Alphabet() is its value, so the encoder
 * indexes that string and ValueOf searches it. Decoding and checking both go through Parse, which
 * appends bytes as it reads and reports how the text ended. IsValidInput accepts only kComplete,
 * while TextToBinary also returns what came before a truncated end.
 */
#include <algorithm>

#include "engine/crypto/text_formats.h"

namespace rz {
namespace {

constexpr int kLineBytes = 45;
constexpr int kValues = 64;
constexpr int kEndOfText = -1;
constexpr int kLineBreak = -2;

}  // namespace

std::string_view TStringFormat_UU::Alphabet() const {
  return "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ \t\n\r";
}

std::string_view TStringFormat_XX::Alphabet() const {
  return "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz \"()[]'\t\n\r";
}

std::string TStringFormat_UU::BinaryToText(std::string_view bytes) const {
  const std::string_view digits = Alphabet();
  std::string text;
  for (size_t line = 0; line < bytes.size(); line += kLineBytes) {
    const size_t count = std::min<size_t>(kLineBytes, bytes.size() - line);
    text += digits[count];
    // A short last group is filled up with zero bytes and still written as four characters; the
    // length character tells the decoder how many bytes count.
    for (size_t group = 0; group < count; group += 3) {
      uint32_t bits = 0;
      for (size_t i = group; i < group + 3; ++i) {
        bits = bits << 8 | (i < count ? static_cast<unsigned char>(bytes[line + i]) : 0u);
      }
      // For "abc" the 24 bits split into 24, 22, 9 and 35, which gives "86)C" after the length
      // character "#".
      for (int c = 0; c < 4; ++c) text += digits[bits >> (18 - 6 * c) & 63];
    }
  }
  return text;
}

int TStringFormat_UU::ValueOf(char c) const {
  if (c == ' ' && BlankIsZero()) return 0;
  // Only the first 64 characters carry values; the separators behind them give -1.
  const size_t value = Alphabet().substr(0, kValues).find(c);
  return value == std::string_view::npos ? -1 : static_cast<int>(value);
}

TStringFormat_UU::ParseResult TStringFormat_UU::Parse(std::string_view text,
                                                      std::string& bytes) const {
  size_t position = 0;
  // The value of the next value character, other characters skipped. Within
  // a line a line break is not skipped: it ends the line.
  auto next_value = [&](bool within_line) -> int {
    for (; position < text.size(); ++position) {
      if (within_line && (text[position] == '\n' || text[position] == '\r')) return kLineBreak;
      const int value = ValueOf(text[position]);
      if (value >= 0) {
        ++position;
        return value;
      }
    }
    return kEndOfText;
  };
  // A length of 0 takes no groups, so the next value character is read as a length again.
  for (int length = next_value(false); length != kEndOfText; length = next_value(false)) {
    if (length > kLineBytes) return ParseResult::kBadLength;
    for (int remaining = length; remaining > 0; remaining -= 3) {
      uint32_t bits = 0;
      for (int c = 0; c < 4; ++c) {
        const int value = next_value(true);
        if (value == kLineBreak) return ParseResult::kBrokenLine;
        if (value == kEndOfText) return ParseResult::kTruncated;
        bits = bits << 6 | static_cast<uint32_t>(value);
      }
      // With remaining at 1 all four characters are consumed but only one byte is kept.
      for (int b = 0; b < std::min(3, remaining); ++b) {
        bytes += static_cast<char>(bits >> (16 - 8 * b));
      }
    }
  }
  return ParseResult::kComplete;
}

bool TStringFormat_UU::IsValidInput(std::string_view input, bool to_binary) const {
  if (!to_binary) return true;
  std::string bytes;
  return AllInAlphabet(input, Alphabet()) && Parse(input, bytes) == ParseResult::kComplete;
}

std::string TStringFormat_UU::TextToBinary(std::string_view text) const {
  std::string bytes;
  const ParseResult result = Parse(text, bytes);
  if (result == ParseResult::kBadLength || result == ParseResult::kBrokenLine) {
    throw InvalidTextError(*this);
  }
  return bytes;
}

}  // namespace rz
