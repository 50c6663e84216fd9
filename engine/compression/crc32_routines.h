#pragma once

#include <cstdint>

namespace rz {

// The ways CalcCRC32 can compute its value, reachable on their own so that
// tests and benchmarks cover each whatever CPU they run on. Every routine
// gives CalcCRC32's value for the same crc, a non-null buffer and a size of
// 0 or more.
using Crc32Routine = uint32_t (*)(uint32_t crc, const uint8_t* bytes, int32_t size);

// The checksum's polynomial, bit 0 holding the coefficient of x^31 (x^32
// itself is implied).
constexpr uint32_t kCrc32ReflectedPolynomial = 0xEDB88320;

// A reflected remainder times x, modulo the polynomial: the one step both
// the lookup tables and the folding constants are made of.
constexpr uint32_t TimesXModP(uint32_t value) {
  return (value & 1) ? (value >> 1) ^ kCrc32ReflectedPolynomial : value >> 1;
}

// Eight bytes a step through lookup tables: any CPU, any length.
uint32_t SlicedCRC32(uint32_t crc, const uint8_t* bytes, int32_t size);

// Carry-less multiplication folding 64 bytes a step, or null where the CPU
// lacks the instruction. Short buffers and the last bytes go through
// SlicedCRC32.
Crc32Routine FoldedCRC32Routine();

}  // namespace rz
