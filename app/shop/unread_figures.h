#pragma once

// What a report or a list with figures says when they could not all be read
// (a damaged table, a failed read): it shows no figures, because a sum with
// rows missing looks as valid as a right one, and tells the clerk why and
// what to do.

#include <exception>
#include <string>

#include "platform/rtl/exception.h"
#include "platform/ui/data_aware/user_action.h"

namespace plat {
class TDataSet;
}  // namespace plat

namespace app {

// The error to show, in code page 874: the Thai explanation and advice,
// then the engine's message of `cause`.
class EUnreadFigures : public plat::Exception {
 public:
  explicit EUnreadFigures(const std::exception& cause);
};

// For the grid or navigator of a list (their OnMoveFailed, OnActionFailed):
// a move that met rows that cannot be read closes `list` after the box, so
// the rows read before them do not stay on screen as if they were the list.
// A move that failed otherwise (a lock given up on, told as such) leaves
// the list as it is.
plat::ui::FailureHandler CloseOnUnreadRows(plat::TDataSet& list);

}  // namespace app
