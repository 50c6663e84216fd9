#pragma once

// The before, progress and after steps of a long operation (compaction,
// repair, table copy, import and restructure): the caller's events where
// assigned; where not, the wait window with the operation's message,
// unless the operation runs silently.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/data/component.h"

namespace rz {

using TRZProgressEvent =
    std::function<void(plat::TComponent* sender, int32_t PercentDone, bool& Continue)>;

struct TRZOperationSteps {
  std::function<void()> before;
  TRZProgressEvent progress;
  std::function<void()> after;
};

// Each step uses its event when given (a before or after event is called
// with nothing further; the caller binds its sender), else the wait window
// (position 0 and StartWait(message); position, ProcessMessages and
// Continue := not aborted; StopWait) unless `silent`, else nothing.
TRZOperationSteps MakeOperationSteps(std::function<void()> before_event,
                                     TRZProgressEvent progress_event,
                                     std::function<void()> after_event, const std::string& message,
                                     bool silent);

// Runs `body`, then `finish` also when `body` raises; a failure of
// `finish` after one of `body` is dropped, so the first failure is raised.
template <typename Result>
Result RunThenFinish(const std::function<Result()>& body, const std::function<void()>& finish) {
  Result result{};
  try {
    result = body();
  } catch (...) {
    try {
      finish();
    } catch (...) {
      // The body's failure is the one to report.
    }
    throw;
  }
  finish();
  return result;
}

}  // namespace rz
