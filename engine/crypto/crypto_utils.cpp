#include "engine/crypto/crypto_utils.h"

#include <time.h>

#include <cstring>

namespace rz {

void XorBytes(const uint8_t* a, const uint8_t* b, int32_t count, uint8_t* destination) {
  int32_t i = 0;
  // Eight bytes at a time; each word is read whole before it is written, so
  // the destination may be a or b.
  for (; i + 8 <= count; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    x ^= y;
    std::memcpy(destination + i, &x, 8);
  }
  for (; i < count; ++i) destination[i] = a[i] ^ b[i];
}

int32_t CompareBytes(const uint8_t* a, const uint8_t* b, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return int32_t{a[i]} - int32_t{b[i]};
  }
  return 0;
}

uint32_t SwapBytes32(uint32_t value) { return __builtin_bswap32(value); }

void SwapBytes32Array(const uint32_t* source, uint32_t* destination, int32_t count) {
  for (int32_t i = 0; i < count; ++i) destination[i] = SwapBytes32(source[i]);
}

uint32_t RandomXorFill(uint32_t seed, uint8_t* buffer, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    seed = (seed & 0xFFFFFF00u) | ((seed ^ buffer[i]) & 0xFFu);
    seed = seed * 134775813u + 1u;
    buffer[i] = static_cast<uint8_t>(seed >> 24);
  }
  return seed;
}

uint32_t TimeSeed() {
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  const int64_t day_ms = (wall.tv_sec % 86400) * 1000 + wall.tv_nsec / 1000000;
  timespec counter{};
  clock_gettime(CLOCK_MONOTONIC, &counter);
  const uint64_t ticks = uint64_t(counter.tv_sec) * 1000000000u + uint64_t(counter.tv_nsec);
  return static_cast<uint32_t>(day_ms) ^ static_cast<uint32_t>(ticks) ^
         static_cast<uint32_t>(ticks >> 32);
}

void SecureFill(void* buffer, size_t length, uint8_t value) {
  std::memset(buffer, value, length);
  // The compiler must assume the bytes are read here, so the fill stays.
  asm volatile("" : : "r"(buffer) : "memory");
}

}  // namespace rz
