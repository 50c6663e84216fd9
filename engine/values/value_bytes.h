#pragma once

#include <cstring>

#include "engine/values/extended_float.h"

// Reading and writing values in buffers that carry no alignment (records,
// keys, engine blocks).
namespace rz {

template <typename T>
T LoadValue(const void* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <typename T>
void StoreValue(T value, void* bytes) {
  std::memcpy(bytes, &value, sizeof value);
}

inline long double LoadExtended(const void* bytes) { return ExtendedToLongDouble(bytes); }

inline void StoreExtended(long double value, void* bytes) { LongDoubleToExtended(value, bytes); }

}  // namespace rz
