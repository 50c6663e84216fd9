#pragma once

// What a report or a list with figures says when they could not all be read
// (a damaged table, a failed read): it shows no figures, because a sum with
// rows missing looks as valid as a right one, and tells the clerk why and
// what to do.

#include <exception>
#include <string>

#include "platform/rtl/exception.h"

namespace app {

// The error to show, in code page 874: the Thai explanation and advice,
// then the engine's message of `cause`.
class EUnreadFigures : public plat::Exception {
 public:
  explicit EUnreadFigures(const std::exception& cause);
};

}  // namespace app
