#pragma once

#include <cstdint>

// Arithmetic in GF(2^8), the field the byte-oriented ciphers define their
// tables and mixing matrices in. The field is given by its reduction
// polynomial with the x^8 term included (0x11B, 0x169, ...).
namespace rz {

uint8_t GfMultiply(uint8_t a, uint8_t b, uint16_t polynomial);
// The multiplicative inverse; 0 maps to 0 as the cipher definitions require.
uint8_t GfInverse(uint8_t a, uint16_t polynomial);

}  // namespace rz
