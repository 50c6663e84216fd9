/*
 * Settles once, before a long operation starts, what each of its three steps does, so the
 * operation itself needs no test for silent mode.
 */
#include "engine/components/operation_steps.h"

#include <utility>

#include "engine/components/wait_window.h"

namespace rz {

TRZOperationSteps MakeOperationSteps(std::function<void()> before_event,
                                     TRZProgressEvent progress_event,
                                     std::function<void()> after_event, const std::string& message,
                                     bool silent) {
  TRZOperationSteps steps;
  if (before_event) {
    steps.before = std::move(before_event);
  } else if (!silent) {
    // The message is captured by value because the step may run after the caller's string is gone.
    steps.before = [message] {
      WaitWindow().SetPosition(0);
      WaitWindow().StartWait(message);
    };
  }
  if (progress_event) {
    steps.progress = std::move(progress_event);
  } else if (!silent) {
    steps.progress = [](plat::TComponent*, int32_t percent, bool& proceed) {
      WaitWindow().SetPosition(percent);
      WaitWindow().ProcessMessages();
      proceed = !WaitWindow().Aborted();
    };
  }
  if (after_event) {
    steps.after = std::move(after_event);
  } else if (!silent) {
    steps.after = [] { WaitWindow().StopWait(); };
  }
  // `before` and `after` can thus be called untested, while `progress` stays empty in a silent run
  // without an event.
  if (!steps.before) steps.before = [] {};
  if (!steps.after) steps.after = [] {};
  return steps;
}

}  // namespace rz
