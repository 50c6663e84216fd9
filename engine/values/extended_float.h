#pragma once

#include <cstdint>

// EXTENDED values are 10-byte extended floats as the file holds them:
// significand (64 bits, explicit integer bit) in bytes 0-7, then sign and
// 15-bit biased exponent in bytes 8-9, all little-endian. They are converted
// bit by bit, so the host's own long double format does not matter; a
// conversion to a narrower format rounds to nearest, ties to even.
namespace rz {

constexpr int kExtendedSize = 10;

long double ExtendedToLongDouble(const void* bytes);
double ExtendedToDouble(const void* bytes);
void LongDoubleToExtended(long double value, void* bytes);
void DoubleToExtended(double value, void* bytes);

}  // namespace rz
