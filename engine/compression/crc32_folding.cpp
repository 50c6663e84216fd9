// The checksum by carry-less multiplication, after this reasoning.
//
// Bit order. The checksum is reflected: within a byte the lowest bit is the
// highest power of x, and earlier bytes are higher powers. Sixteen bytes
// loaded little-endian into a 128-bit register therefore hold a polynomial X
// whose bit m is the coefficient of x^(127-m); its low 64 bits are the high
// half H and its high 64 bits the low half L: X = H*x^64 + L. A 32-bit value
// r has bit i as the coefficient of x^(31-i).
//
// What is computed. Without the usual inversions, the checksum of n bytes M
// from a start value r is (r*x^(8n) + M*x^32) mod P. Put r into the first
// four bytes (r*x^(8n) is r*x^96 times the weight of the first 16 bytes) and
// the whole task is M'*x^32 mod P for the changed message M'. Any X may be
// replaced by a polynomial congruent to it modulo P without changing that.
//
// Folding. With the message as 16-byte blocks, X followed by the block N is
// X*x^128 + N, and the blocks D bits further on see X*x^D + (what lies
// between). X*x^D = H*x^(D+64) + L*x^D is congruent to H*(x^(D+64) mod P) +
// L*(x^D mod P): two multiplications of 64 bits by 32, each under 128 bits,
// which PCLMULQDQ does in one instruction. Four registers side by side fold
// 64 bytes at a time (D = 512) and keep the multiplier busy; at the end they
// fold into one another 16 bytes apart (D = 128).
//
// Constants. PCLMULQDQ multiplies its operands as written, lowest bit first,
// so for reflected operands (bit j of a 64-bit half meaning x^(63-j)) the
// 128-bit product comes out as A*B*x: one power too many. A constant K in
// the low 32 bits of its half means (K*x^32), so the multiplier it stands
// for is K*x^33; the constant for x^e is therefore x^(e-33) mod P. Hence
// x^(D+31) mod P for the high half and x^(D-33) mod P for the low one,
// computed below by multiplying by x as often as the exponent says.
//
// The end. The last register X is turned into a 32-bit value through the
// table routine, which from 0 over X's 16 bytes gives exactly X*x^32 mod P,
// and the fewer than 16 bytes left continue from there.
#include <cstddef>

#include "engine/compression/crc32_routines.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace rz {

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// x^exponent mod P as a reflected 32-bit value (bit i is x^(31-i)).
constexpr uint32_t XPowerModP(int exponent) {
  uint32_t value = 0x80000000u;  // x^0
  for (int i = 0; i < exponent; ++i) {
    value = TimesXModP(value);
  }
  return value;
}

// The multipliers of a fold across `distance` bits: the high half's in the
// low 64 bits, the low half's in the high 64 bits, as the fold pairs them.
struct FoldConstants {
  uint64_t high_half;
  uint64_t low_half;
};

constexpr FoldConstants ConstantsFor(int distance) {
  return {XPowerModP(distance + 31), XPowerModP(distance - 33)};
}

constexpr FoldConstants kAcrossFourBlocks = ConstantsFor(512);
constexpr FoldConstants kAcrossOneBlock = ConstantsFor(128);

constexpr int kBlock = 16;
constexpr int kLanes = 4;

__attribute__((target("pclmul"))) inline __m128i Load(const uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

__attribute__((target("pclmul"))) inline __m128i Constants(FoldConstants constants) {
  return _mm_set_epi64x(static_cast<long long>(constants.low_half),
                        static_cast<long long>(constants.high_half));
}

// X moved the constants' distance on, plus `next`.
__attribute__((target("pclmul"))) inline __m128i Fold(__m128i x, __m128i constants, __m128i next) {
  const __m128i high = _mm_clmulepi64_si128(x, constants, 0x00);
  const __m128i low = _mm_clmulepi64_si128(x, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

__attribute__((target("pclmul"))) uint32_t FoldedCRC32(uint32_t crc, const uint8_t* bytes,
                                                       int32_t size) {
  if (size < kLanes * kBlock) return SlicedCRC32(crc, bytes, size);
  __m128i lanes[kLanes];
  for (int i = 0; i < kLanes; ++i) lanes[i] = Load(bytes + i * kBlock);
  lanes[0] = _mm_xor_si128(lanes[0], _mm_cvtsi32_si128(static_cast<int>(crc)));
  bytes += kLanes * kBlock;
  size -= kLanes * kBlock;

  const __m128i across_four = Constants(kAcrossFourBlocks);
  for (; size >= kLanes * kBlock; bytes += kLanes * kBlock, size -= kLanes * kBlock) {
    for (int i = 0; i < kLanes; ++i) {
      lanes[i] = Fold(lanes[i], across_four, Load(bytes + i * kBlock));
    }
  }

  const __m128i across_one = Constants(kAcrossOneBlock);
  __m128i x = lanes[0];
  for (int i = 1; i < kLanes; ++i) x = Fold(x, across_one, lanes[i]);
  for (; size >= kBlock; bytes += kBlock, size -= kBlock) x = Fold(x, across_one, Load(bytes));

  uint8_t last[kBlock];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x);
  return SlicedCRC32(SlicedCRC32(0, last, kBlock), bytes, size);
}

}  // namespace

Crc32Routine FoldedCRC32Routine() {
  return __builtin_cpu_supports("pclmul") ? &FoldedCRC32 : nullptr;
}

#else

Crc32Routine FoldedCRC32Routine() { return nullptr; }

#endif

}  // namespace rz
