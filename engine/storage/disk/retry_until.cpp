/*
 * Polls a condition a bounded number of times; the sleeping overload passes a wait that always
 * returns false, so only the test can end its loop early.
 */
#include "engine/storage/disk/retry_until.h"

#include <chrono>
#include <thread>

namespace rz {

bool RetryUntil(int32_t tries, const std::function<bool()>& test,
                const std::function<bool(int32_t attempt)>& wait) {
  // With tries at 0 or below, test is never called and the result is false.
  for (int32_t attempt = 0; attempt < tries; ++attempt) {
    if (test() || wait(attempt)) return true;
  }
  return false;
}

bool RetryUntil(int32_t tries, int32_t milliseconds, const std::function<bool()>& test) {
  return RetryUntil(tries, test, [milliseconds](int32_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return false;
  });
}

}  // namespace rz
