#pragma once

#include <mutex>

namespace plat {

// A lock the holding thread may take again; usable with std::lock_guard.
class CriticalSection {
 public:
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  bool try_lock() { return mutex_.try_lock(); }

 private:
  std::recursive_mutex mutex_;
};

}  // namespace plat
