#pragma once

// Helpers for the tests of the components; not part of the library.

#include <functional>
#include <string>

#include "platform/data/database_error.h"

namespace rz {

// The message of the EDatabaseError the action raises; empty when none.
inline std::string DatabaseErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const plat::EDatabaseError& e) {
    return e.what();
  }
  return "";
}

}  // namespace rz
