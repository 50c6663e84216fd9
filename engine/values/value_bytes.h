#pragma once

#include "engine/base/byte_order.h"
#include "engine/values/extended_float.h"

// Extended floats in buffers that carry no alignment, beside the plain
// LoadValue/StoreValue of the byte-order helpers.
namespace rz {

inline long double LoadExtended(const void* bytes) { return ExtendedToLongDouble(bytes); }

inline void StoreExtended(long double value, void* bytes) { LongDoubleToExtended(value, bytes); }

}  // namespace rz
