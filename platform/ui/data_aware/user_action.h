#pragma once

#include <exception>
#include <functional>
#include <string>

class QAbstractButton;

namespace plat::ui {

// Runs what a control does for a click, a key or a focus change. A failure
// (any std::exception: a refused post, a locked record, a value the field
// refuses) is shown with its message in an error box of the dialog service,
// and never passes into Qt's event loop, which cannot unwind it. Returns
// false when the action failed. Once the box is closed, `after_box` is told
// the failure (what the window leaves on screen after it may depend on what
// failed).
using FailureHandler = std::function<void(const std::exception& error)>;
bool RunUserAction(const std::function<void()>& action, const FailureHandler& after_box = {});

// The text of a failure's error box (code page 874): the failure's message
// unless the program set a rule of its own, which may say in the user's
// language what a failure it knows means.
using ErrorTextRule = std::function<std::string(const std::exception& error)>;
void SetErrorTextRule(ErrorTextRule rule);

// Runs `action` as a user action (RunUserAction) at each click of `button`.
void OnClick(QAbstractButton& button, std::function<void()> action);

}  // namespace plat::ui
