#pragma once

#include <cstddef>
#include <cstdint>

// Small byte routines of the cipher family.
namespace rz {

// destination[i] = a[i] xor b[i]; destination may be a or b.
void XorBytes(const uint8_t* a, const uint8_t* b, int32_t count, uint8_t* destination);
// 0 when equal, else the difference of the first two bytes that differ.
int32_t CompareBytes(const uint8_t* a, const uint8_t* b, int32_t count);
uint32_t SwapBytes32(uint32_t value);
void SwapBytes32Array(const uint32_t* source, uint32_t* destination, int32_t count);

// Xors the buffer with a linear congruential stream and returns the new seed;
// each byte becomes the top byte of the seed it produced.
uint32_t RandomXorFill(uint32_t seed, uint8_t* buffer, int32_t length);
// Milliseconds of the UTC day mixed with the high-resolution counter.
uint32_t TimeSeed();

// Fills a buffer that holds key material; the stores are not elided even
// when the buffer is freed right after.
void SecureFill(void* buffer, size_t length, uint8_t value);

template <class Class, class Base>
bool IsInstanceOf(const Base* object) {
  return dynamic_cast<const Class*>(object) != nullptr;
}

}  // namespace rz
