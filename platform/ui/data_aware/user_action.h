#pragma once

#include <functional>

namespace plat::ui {

// Runs what a control does for a click, a key or a focus change. A failure
// (any std::exception: a refused post, a locked record, a value the field
// refuses) is shown with its message in an error box of the dialog service,
// and never passes into Qt's event loop, which cannot unwind it. Returns
// false when the action failed.
bool RunUserAction(const std::function<void()>& action);

}  // namespace plat::ui
