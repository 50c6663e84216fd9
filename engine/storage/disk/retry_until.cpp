#include "engine/storage/disk/retry_until.h"

#include <chrono>
#include <thread>

namespace rz {

bool RetryUntil(int32_t tries, int32_t milliseconds, const std::function<bool()>& test) {
  for (int32_t i = 0; i < tries; ++i) {
    if (test()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  return false;
}

}  // namespace rz
