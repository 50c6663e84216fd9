#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "engine/base/byte_order.h"
#include "engine/values/data_types.h"
#include "engine/values/extended_float.h"

// Extended floats in buffers that carry no alignment, beside the plain
// LoadValue/StoreValue of the byte-order helpers.
namespace rz {

inline long double LoadExtended(const void* bytes) { return ExtendedToLongDouble(bytes); }

inline void StoreExtended(long double value, void* bytes) { LongDoubleToExtended(value, bytes); }

// Whether a whole number lies in the range of a whole-number type (false
// for any other type).
inline bool WholeNumberFits(int64_t value, BaseFieldType type) {
  auto within = [value](auto sample) {
    using Limits = std::numeric_limits<decltype(sample)>;
    return value >= static_cast<int64_t>(Limits::min()) &&
           value <= static_cast<int64_t>(Limits::max());
  };
  switch (type) {
    case BaseFieldType::kShortint:
      return within(int8_t{});
    case BaseFieldType::kSmallint:
      return within(int16_t{});
    case BaseFieldType::kInteger:
      return within(int32_t{});
    case BaseFieldType::kLargeint:
      return true;
    case BaseFieldType::kByte:
      return within(uint8_t{});
    case BaseFieldType::kWord:
      return within(uint16_t{});
    case BaseFieldType::kCardinal:
      return within(uint32_t{});
    default:
      return false;
  }
}

// A whole number of any stored width as the 64-bit number it stands for
// (exact for every width); nothing for a type that is no whole number.
inline std::optional<int64_t> LoadWholeNumber(BaseFieldType type, const void* bytes) {
  switch (type) {
    case BaseFieldType::kShortint:
      return LoadValue<int8_t>(bytes);
    case BaseFieldType::kSmallint:
      return LoadValue<int16_t>(bytes);
    case BaseFieldType::kInteger:
      return LoadValue<int32_t>(bytes);
    case BaseFieldType::kLargeint:
      return LoadValue<int64_t>(bytes);
    case BaseFieldType::kByte:
      return LoadValue<uint8_t>(bytes);
    case BaseFieldType::kWord:
      return LoadValue<uint16_t>(bytes);
    case BaseFieldType::kCardinal:
      return LoadValue<uint32_t>(bytes);
    default:
      return std::nullopt;
  }
}

}  // namespace rz
