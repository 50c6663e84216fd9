#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Word access to byte buffers in a fixed byte order, whatever the host's, and
// the rotations the block ciphers and hashes are written in.
namespace rz {

// Reading and writing host-order values in buffers that carry no alignment
// (records, keys, engine blocks).
template <typename T>
T LoadValue(const void* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <typename T>
void StoreValue(T value, void* bytes) {
  std::memcpy(bytes, &value, sizeof value);
}

inline uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline void StoreLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

inline void StoreBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

inline uint32_t Rotl32(uint32_t v, int n) { return std::rotl(v, n); }
inline uint32_t Rotr32(uint32_t v, int n) { return std::rotr(v, n); }

// Byte i of a word, counted from the least significant.
inline uint8_t ByteOf(uint32_t v, int i) { return static_cast<uint8_t>(v >> (8 * i)); }

}  // namespace rz
