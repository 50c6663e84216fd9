#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Hexadecimal text of test vectors and patterned test data, for the tests
// only.
namespace rz {

inline std::string ToHex(const uint8_t* bytes, int32_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int32_t i = 0; i < length; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

inline std::string ToHex(const std::vector<uint8_t>& bytes) {
  return ToHex(bytes.data(), int32_t(bytes.size()));
}

inline std::vector<uint8_t> FromHex(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// size bytes of a fixed, non-repeating-looking pattern.
inline std::vector<uint8_t> PatternBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + 3);
  return bytes;
}

}  // namespace rz
