#pragma once

#include <concepts>
#include <utility>

#include "platform/rtl/exception.h"

// Arithmetic on counts, sizes, offsets and positions that raises EIntOverflow
// instead of wrapping.
namespace plat {

template <std::integral T>
T CheckedAdd(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

template <std::integral T>
T CheckedSub(T a, T b) {
  T r;
  if (__builtin_sub_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

template <std::integral T>
T CheckedMul(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

// Narrows a value to T, raising when it does not fit.
template <std::integral T, std::integral U>
T CheckedCast(U v) {
  if (!std::in_range<T>(v)) throw EIntOverflow();
  return static_cast<T>(v);
}

}  // namespace plat
