#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace ser {

// The receive queue of an open port: the event thread appends what the
// device delivered, the dispatcher and the waiting helpers take it. Bounded
// by a capacity; what does not fit stays in the device (and its flow
// control holds the sender). Safe to use from several threads.
class InputQueue {
 public:
  explicit InputQueue(size_t capacity) : capacity_(capacity) {}

  // Room left before the capacity is reached.
  size_t Free() const;
  size_t Size() const;
  size_t Capacity() const;
  // A capacity below the bytes held takes no more until enough are taken.
  void SetCapacity(size_t capacity);
  // Appends at most Free() bytes; returns how many were taken.
  size_t Append(const uint8_t* data, size_t count);
  // Moves at most `count` bytes out; returns how many.
  size_t Take(uint8_t* out, size_t count);
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::deque<uint8_t> bytes_;
  size_t capacity_;
};

}  // namespace ser
