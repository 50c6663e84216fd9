#pragma once

#include <cstdint>

namespace plat {

enum class SeekOrigin : int32_t { kBeginning = 0, kCurrent = 1, kEnd = 2 };

// The byte stream every stream of the system derives from: 64-bit positions,
// reads and writes that report how many bytes they moved.
class TStream {
 public:
  virtual ~TStream() = default;

  // By default found by seeking to the end and back.
  virtual int64_t GetSize();
  virtual void SetSize(int64_t new_size) = 0;
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, SeekOrigin::kCurrent); }
  void SetPosition(int64_t position) { Seek(position, SeekOrigin::kBeginning); }
};

}  // namespace plat
