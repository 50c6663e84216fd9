#pragma once

#include <cfloat>
#include <cstring>

// Reading and writing values in buffers that carry no alignment (records,
// keys, engine blocks).
namespace rz {

template <typename T>
T LoadValue(const void* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// EXTENDED values are the 10 bytes of an x87 extended float, which is what
// long double holds on this platform.
static_assert(LDBL_MANT_DIG == 64, "EXTENDED values need an x87 long double");
constexpr int kExtendedSize = 10;

inline long double LoadExtended(const void* bytes) {
  long double value = 0;
  std::memcpy(&value, bytes, kExtendedSize);
  return value;
}

inline void StoreExtended(long double value, void* bytes) {
  std::memcpy(bytes, &value, kExtendedSize);
}

}  // namespace rz
