#pragma once

// The 16- and 64-bit little-endian fields of record and BLOB pages, beside
// the 32-bit ones of the engine's byte-order routines.

#include <cstdint>

#include "engine/base/byte_order.h"

namespace rz::disk_table {

inline uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void StoreLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline int64_t LoadLE64(const uint8_t* p) {
  return static_cast<int64_t>(uint64_t{LoadLE32(p)} | uint64_t{LoadLE32(p + 4)} << 32);
}
inline void StoreLE64(uint8_t* p, int64_t v) {
  StoreLE32(p, static_cast<uint32_t>(v));
  StoreLE32(p + 4, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}

}  // namespace rz::disk_table
