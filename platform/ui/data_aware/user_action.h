#pragma once

#include <functional>

class QAbstractButton;

namespace plat::ui {

// Runs what a control does for a click, a key or a focus change. A failure
// (any std::exception: a refused post, a locked record, a value the field
// refuses) is shown with its message in an error box of the dialog service,
// and never passes into Qt's event loop, which cannot unwind it. Returns
// false when the action failed.
bool RunUserAction(const std::function<void()>& action);

// Runs `action` as a user action (RunUserAction) at each click of `button`.
void OnClick(QAbstractButton& button, std::function<void()> action);

}  // namespace plat::ui
