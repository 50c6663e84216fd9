/*
 * Keeps received bytes in arrival order under one mutex, which each method holds for its whole
 * run.
 */
#include "serial/input_queue.h"

#include <algorithm>

namespace ser {

size_t InputQueue::Free() const {
  std::lock_guard lock(mutex_);
  // Compared before subtracting because size_t would wrap: 150 bytes held under a capacity of 100
  // give 0.
  return bytes_.size() < capacity_ ? capacity_ - bytes_.size() : 0;
}

size_t InputQueue::Size() const {
  std::lock_guard lock(mutex_);
  return bytes_.size();
}

size_t InputQueue::Capacity() const {
  std::lock_guard lock(mutex_);
  return capacity_;
}

void InputQueue::SetCapacity(size_t capacity) {
  std::lock_guard lock(mutex_);
  capacity_ = capacity;
}

size_t InputQueue::Append(const uint8_t* data, size_t count) {
  std::lock_guard lock(mutex_);
  // Worked out again here because Free() would lock the same non-recursive mutex.
  size_t room = bytes_.size() < capacity_ ? capacity_ - bytes_.size() : 0;
  size_t taken = std::min(room, count);
  bytes_.insert(bytes_.end(), data, data + taken);
  return taken;
}

// `out` needs room for `count` bytes; an empty queue gives 0 without waiting.
size_t InputQueue::Take(uint8_t* out, size_t count) {
  std::lock_guard lock(mutex_);
  size_t taken = std::min(count, bytes_.size());
  std::copy_n(bytes_.begin(), taken, out);
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(taken));
  return taken;
}

void InputQueue::Clear() {
  std::lock_guard lock(mutex_);
  bytes_.clear();
}

}  // namespace ser
