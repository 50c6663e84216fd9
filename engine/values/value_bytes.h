#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "engine/base/byte_order.h"
#include "engine/values/data_types.h"
#include "engine/values/extended_float.h"

// Extended floats in buffers that carry no alignment, beside the plain
// LoadValue/StoreValue of the byte-order helpers.
namespace rz {

inline long double LoadExtended(const void* bytes) { return ExtendedToLongDouble(bytes); }

inline void StoreExtended(long double value, void* bytes) { LongDoubleToExtended(value, bytes); }

// Calls visit with a zero of the C++ type that holds the bytes of a
// whole-number type and returns its answer; none for any other type.
template <typename Result, typename Visit>
Result VisitWholeNumberType(BaseFieldType type, Result none, Visit visit) {
  switch (type) {
    case BaseFieldType::kShortint:
      return visit(int8_t{});
    case BaseFieldType::kSmallint:
      return visit(int16_t{});
    case BaseFieldType::kInteger:
      return visit(int32_t{});
    case BaseFieldType::kLargeint:
      return visit(int64_t{});
    case BaseFieldType::kByte:
      return visit(uint8_t{});
    case BaseFieldType::kWord:
      return visit(uint16_t{});
    case BaseFieldType::kCardinal:
      return visit(uint32_t{});
    default:
      return none;
  }
}

// The smallest and the largest number of a whole-number type; none for
// any other type.
inline std::optional<std::pair<int64_t, int64_t>> WholeNumberLimits(BaseFieldType type) {
  return VisitWholeNumberType(type, std::optional<std::pair<int64_t, int64_t>>(), [](auto sample) {
    using Limits = std::numeric_limits<decltype(sample)>;
    return std::optional<std::pair<int64_t, int64_t>>(
        {static_cast<int64_t>(Limits::min()), static_cast<int64_t>(Limits::max())});
  });
}

// Whether a whole number lies in the range of a whole-number type (false
// for any other type).
inline bool WholeNumberFits(int64_t value, BaseFieldType type) {
  const auto limits = WholeNumberLimits(type);
  return limits && value >= limits->first && value <= limits->second;
}

// A whole number of any stored width as the 64-bit number it stands for
// (exact for every width); nothing for a type that is no whole number.
inline std::optional<int64_t> LoadWholeNumber(BaseFieldType type, const void* bytes) {
  return VisitWholeNumberType(type, std::optional<int64_t>(), [bytes](auto sample) {
    return std::optional<int64_t>(LoadValue<decltype(sample)>(bytes));
  });
}

}  // namespace rz
