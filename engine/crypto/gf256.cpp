/*
 * Multiplies bytes in GF(2^8) by shift and xor, and inverts by raising to the 254th power with
 * that product.
 */
#include "engine/crypto/gf256.h"

namespace rz {

uint8_t GfMultiply(uint8_t a, uint8_t b, uint16_t polynomial) {
  uint16_t product = 0;
  uint16_t shifted = a;
  for (; b != 0; b >>= 1) {
    if (b & 1) product ^= shifted;
    shifted <<= 1;
    // Under 0x11B, 0x80 doubles to 0x100 and reduces to 0x1B, so shifted stays below 0x100.
    if (shifted & 0x100) shifted ^= polynomial;
  }
  return static_cast<uint8_t>(product);
}

uint8_t GfInverse(uint8_t a, uint16_t polynomial) {
  // a^254 = a^-1 in a field of 256 elements (and 0^254 = 0).
  uint8_t result = 1;
  uint8_t power = a;
  for (int exponent = 254; exponent != 0; exponent >>= 1) {
    if (exponent & 1) result = GfMultiply(result, power, polynomial);
    power = GfMultiply(power, power, polynomial);
  }
  return result;
}

}  // namespace rz
