#include <algorithm>

#include "engine/crypto/text_formats.h"

namespace rz {
namespace {

constexpr int kLineBytes = 45;
constexpr int kValues = 64;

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
    for (size_t group = 0; group < count; group += 3) {
      uint32_t bits = 0;
      for (size_t i = group; i < group + 3; ++i) {
        bits = bits << 8 | (i < count ? static_cast<unsigned char>(bytes[line + i]) : 0u);
      }
      for (int c = 0; c < 4; ++c) text += digits[bits >> (18 - 6 * c) & 63];
    }
  }
  return text;
}

TStringFormat_UU::ParseResult TStringFormat_UU::Parse(std::string_view text,
                                                      std::string& bytes) const {
  const std::string_view values = Alphabet().substr(0, kValues);
  size_t position = 0;
  // The value of the next value character; -1 at the end of the input.
  auto next_value = [&]() -> int {
    for (; position < text.size(); ++position) {
      const size_t value = values.find(text[position]);
      if (value != std::string_view::npos) {
        ++position;
        return static_cast<int>(value);
      }
    }
    return -1;
  };
  for (int length = next_value(); length >= 0; length = next_value()) {
    if (length > kLineBytes) return ParseResult::kBadLength;
    for (int remaining = length; remaining > 0; remaining -= 3) {
      uint32_t bits = 0;
      for (int c = 0; c < 4; ++c) {
        const int value = next_value();
        if (value < 0) return ParseResult::kTruncated;
        bits = bits << 6 | static_cast<uint32_t>(value);
      }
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
  if (Parse(text, bytes) == ParseResult::kBadLength) throw InvalidTextError(*this);
  return bytes;
}

}  // namespace rz
