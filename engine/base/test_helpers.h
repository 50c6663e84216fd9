#pragma once

// Helpers for the tests of engine code; not part of the library.

#include <gtest/gtest.h>

#include <functional>

#include "engine/base/rz_exception.h"

namespace rz {

// The ERZException the action raises; a test failure when it raises none.
inline ERZException CaughtERZ(const std::function<void()>& action) {
  try {
    action();
  } catch (const ERZException& e) {
    return e;
  }
  ADD_FAILURE() << "no ERZException raised";
  return ERZException(0, "");
}

// The native code of the ERZException the action raises; 0 when none.
inline int32_t NativeErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ERZException& e) {
    return e.NativeError();
  }
  return 0;
}

}  // namespace rz
