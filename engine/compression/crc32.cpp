#include "engine/compression/crc32.h"

#include <array>
#include <cstddef>

#include "engine/compression/crc32_routines.h"

namespace rz {
namespace {

// Table k gives the checksum step of a byte followed by k zero bytes, so
// that eight bytes are taken per step ("slicing by eight"); the value is
// the same as one byte at a time through table 0.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeCrcTables() {
  std::array<std::array<uint32_t, 256>, 8> tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) {
      value = TimesXModP(value);
    }
    tables[0][i] = value;
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t previous = tables[k - 1][i];
      tables[k][i] = tables[0][previous & 0xFF] ^ (previous >> 8);
    }
  }
  return tables;
}

constexpr std::array<std::array<uint32_t, 256>, 8> kCrcTables = MakeCrcTables();

}  // namespace

uint32_t SlicedCRC32(uint32_t crc, const uint8_t* bytes, int32_t size) {
  const auto& t = kCrcTables;
  int32_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint32_t low = crc ^ (uint32_t{bytes[i]} | uint32_t{bytes[i + 1]} << 8 |
                                uint32_t{bytes[i + 2]} << 16 | uint32_t{bytes[i + 3]} << 24);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][bytes[i + 4]] ^ t[2][bytes[i + 5]] ^ t[1][bytes[i + 6]] ^ t[0][bytes[i + 7]];
  }
  for (; i < size; ++i) crc = t[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Every page the engine reads from its file or writes to it is checksummed,
// so the fastest routine the CPU offers is chosen once.
uint32_t CalcCRC32(uint32_t crc, const void* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return crc;
  static const Crc32Routine routine = [] {
    const Crc32Routine folded = FoldedCRC32Routine();
    return folded != nullptr ? folded : &SlicedCRC32;
  }();
  return routine(crc, static_cast<const uint8_t*>(buffer), size);
}

}  // namespace rz
