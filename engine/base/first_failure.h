#pragma once

// Work that must be done whole even when a step of it fails, such as
// undoing a session's changes: every step runs, and the first failure is
// raised once they all have.

#include <exception>
#include <utility>

namespace rz {

class TRZFirstFailure {
 public:
  // Runs the step; what it raises is kept if it is the first failure.
  template <typename Step>
  void Run(Step&& step) noexcept {
    try {
      std::forward<Step>(step)();
    } catch (...) {
      if (!failure_) failure_ = std::current_exception();
    }
  }
  // Raises the first failure kept, if any.
  void Raise() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::exception_ptr failure_;
};

}  // namespace rz
