#pragma once

#include <cstdint>
#include <functional>

namespace rz {

// How often and how far apart a file-level lock is tried. The engine waits
// 4500 x 20 ms (about 90 seconds); tests inject a few milliseconds.
struct TRZRetryPolicy {
  int32_t tries = 4500;
  int32_t delay_ms = 20;
};

// Calls test up to tries times and returns true at the first success.
// After every failure, the last one included, wait(attempt) runs with the
// number of the failed try (from 0); a wait that watches for the same
// success itself ends the retries by returning true.
bool RetryUntil(int32_t tries, const std::function<bool()>& test,
                const std::function<bool(int32_t attempt)>& wait);
// The same, sleeping milliseconds after every failure.
bool RetryUntil(int32_t tries, int32_t milliseconds, const std::function<bool()>& test);
inline bool RetryUntil(const TRZRetryPolicy& policy, const std::function<bool()>& test) {
  return RetryUntil(policy.tries, policy.delay_ms, test);
}

}  // namespace rz
