#pragma once

#include <cstdint>

#include "engine/values/data_types.h"

namespace rz {

// The outcome of comparing two values that may be NULL.
enum class CompareCode : int32_t {
  kEqual = 0,
  kLess = 1,
  kGreater = 2,
  kLeftNull = 3,
  kRightNull = 4,
  kBothNull = 5,
};

// One side of a comparison: the value's bytes (text zero-terminated, within
// size bytes when size >= 0), its type and whether it is NULL.
struct ValueRef {
  const void* data;
  BaseFieldType type;
  bool is_null;
  int32_t size = -1;
};

// Compares two values three ways. Values of different types (and two MEMO
// values) are converted to the type they meet in for comparison; 30044 when
// there is none. Text is compared in the locale's collation over at most
// prefix_length characters (-1: all). Floating values are totally ordered:
// a NaN equals only a NaN and sorts after every number.
CompareCode CompareValueBuffers(const ValueRef& left, const ValueRef& right, int32_t prefix_length,
                                bool case_insensitive);

// CompareValueBuffers folded to -1, 0, 1: NULL sorts before every value and
// two NULLs are equal. The order of index keys.
int32_t CompareValues(const ValueRef& left, const ValueRef& right, int32_t prefix_length,
                      bool case_insensitive);

}  // namespace rz
