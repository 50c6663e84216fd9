#include "engine/values/extended_float.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace rz {
namespace {

constexpr int kExponentBias = 16383;
constexpr int kMaxExponentField = 0x7FFF;
// A significand with exponent field e is worth significand * 2^(e - kScale),
// with e taken as 1 for the denormals (field 0).
constexpr int kScale = kExponentBias + 63;
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
constexpr uint64_t kQuietNaNSignificand = kIntegerBit | (kIntegerBit >> 1);

struct ExtendedParts {
  bool negative;
  int exponent_field;
  uint64_t significand;
};

ExtendedParts Unpack(const void* bytes) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = (significand << 8) | p[i];
  const int sign_exponent = p[8] | (p[9] << 8);
  return {(sign_exponent & 0x8000) != 0, sign_exponent & kMaxExponentField, significand};
}

void Pack(const ExtendedParts& parts, void* bytes) {
  auto* p = static_cast<uint8_t*>(bytes);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(parts.significand >> (8 * i));
  const int sign_exponent = parts.exponent_field | (parts.negative ? 0x8000 : 0);
  p[8] = static_cast<uint8_t>(sign_exponent);
  p[9] = static_cast<uint8_t>(sign_exponent >> 8);
}

// value >> shift, rounded to nearest with ties to even.
uint64_t RoundedShift(uint64_t value, int shift) {
  if (shift <= 0) return value;
  if (shift > 64) return 0;  // below half of the last place kept
  const uint64_t kept = shift == 64 ? 0 : value >> shift;
  const uint64_t rest = shift == 64 ? value : value & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  return (rest > half || (rest == half && (kept & 1) != 0)) ? kept + 1 : kept;
}

template <typename Float>
Float FromExtended(const void* bytes) {
  using Limits = std::numeric_limits<Float>;
  const ExtendedParts parts = Unpack(bytes);
  const Float sign = parts.negative ? -1 : 1;
  if (parts.exponent_field == kMaxExponentField) {
    // The integer bit does not count: without fraction bits it is infinity.
    return (parts.significand << 1) == 0 ? sign * Limits::infinity()
                                         : std::copysign(Limits::quiet_NaN(), sign);
  }
  if (parts.significand == 0) return sign * Float{0};
  const int scale = std::max(parts.exponent_field, 1) - kScale;
  const int top_bit = 63 - std::countl_zero(parts.significand);
  // Exponent of the leading bit; below the target's normal range the
  // target keeps fewer bits.
  const int leading_exponent = top_bit + scale;
  const int lost_to_denormal = std::max(0, (Limits::min_exponent - 1) - leading_exponent);
  const int bits_kept = Limits::digits - lost_to_denormal;
  const int shift = std::max(0, top_bit + 1 - bits_kept);
  // The rounded significand fits the target exactly (a carry gives a power of
  // two), so only ldexp's overflow to infinity can still change it.
  const uint64_t rounded = RoundedShift(parts.significand, shift);
  return sign * std::ldexp(static_cast<Float>(rounded), scale + shift);
}

template <typename Float>
void ToExtended(Float value, void* bytes) {
  ExtendedParts parts{std::signbit(value), 0, 0};
  if (std::isnan(value)) {
    parts.exponent_field = kMaxExponentField;
    parts.significand = kQuietNaNSignificand;
  } else if (std::isinf(value)) {
    parts.exponent_field = kMaxExponentField;
    parts.significand = kIntegerBit;
  } else if (value != 0) {
    int exponent = 0;
    const Float fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
    const int leading_exponent = exponent - 1;
    const int min_leading_exponent = 1 - kExponentBias;
    const bool denormal = leading_exponent < min_leading_exponent;
    // A denormal keeps the bits down to 2^-kScale+1.
    const int bits_kept = denormal ? 64 - (min_leading_exponent - leading_exponent) : 64;
    const Float scaled = std::ldexp(fraction, bits_kept);  // below 2^64
    const Float whole = std::floor(scaled);
    const Float rest = scaled - whole;
    uint64_t significand = static_cast<uint64_t>(whole);
    const bool round_up = rest > Float{0.5} || (rest == Float{0.5} && (significand & 1) != 0);
    int exponent_field = denormal ? 0 : leading_exponent + kExponentBias;
    if (round_up) {
      if (significand == std::numeric_limits<uint64_t>::max()) {
        significand = kIntegerBit;
        ++exponent_field;
      } else {
        ++significand;
      }
    }
    // A denormal rounded up to the integer bit is the smallest normal.
    if (denormal && (significand & kIntegerBit) != 0) exponent_field = 1;
    if (exponent_field >= kMaxExponentField) {
      exponent_field = kMaxExponentField;
      significand = kIntegerBit;
    }
    parts.exponent_field = exponent_field;
    parts.significand = significand;
  }
  Pack(parts, bytes);
}

}  // namespace

long double ExtendedToLongDouble(const void* bytes) { return FromExtended<long double>(bytes); }
double ExtendedToDouble(const void* bytes) { return FromExtended<double>(bytes); }
void LongDoubleToExtended(long double value, void* bytes) { ToExtended(value, bytes); }
void DoubleToExtended(double value, void* bytes) { ToExtended(value, bytes); }

}  // namespace rz
