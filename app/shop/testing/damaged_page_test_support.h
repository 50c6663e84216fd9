#pragma once

// Damage to one record page of a shop file, as a disk fault or a stray
// write leaves it, for the tests of what windows show then. The file's
// layout: 4096-byte pages from byte 380, each with a 40-byte header whose
// bytes 8-9 hold the page type (10: records). Not part of the library.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace app::testing {

inline std::vector<uint8_t> FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The file offsets of the record pages whose data holds text, in file order.
inline std::vector<int64_t> RecordPagesHolding(const std::string& file, const std::string& text) {
  constexpr int64_t kFirstPage = 380, kPageSize = 4096, kHeader = 40;
  const std::vector<uint8_t> bytes = FileBytes(file);
  std::vector<int64_t> pages;
  for (int64_t at = kFirstPage; at + kPageSize <= static_cast<int64_t>(bytes.size());
       at += kPageSize) {
    const auto data = bytes.begin() + at + kHeader;
    if (bytes[at + 8] == 10 && bytes[at + 9] == 0 &&
        std::search(data, bytes.begin() + at + kPageSize, text.begin(), text.end()) !=
            bytes.begin() + at + kPageSize) {
      pages.push_back(at);
    }
  }
  return pages;
}

// Flips the bits of mask in the file's bytes from offset on.
inline void FlipFileBits(const std::string& file, int64_t offset,
                         const std::vector<uint8_t>& mask) {
  std::vector<uint8_t> bytes = FileBytes(file);
  for (size_t i = 0; i < mask.size(); ++i) bytes.at(offset + i) ^= mask[i];
  WriteFileBytes(file, bytes);
}

// The two kinds of damage a page may take: to its header (its type, which
// no checksum covers) and to its records (values, which the page's
// checksum covers).
struct PageDamage {
  const char* what;
  int32_t offset;  // in the page
  std::vector<uint8_t> mask;
};
inline const std::vector<PageDamage>& PageDamages() {
  static const std::vector<PageDamage> damages = {
      {"page type", 8, {0x01, 0x01}},
      {"record bytes", 40 + 700, std::vector<uint8_t>(16, 0x40)},
  };
  return damages;
}

}  // namespace app::testing
