#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/rz_stream.h"

namespace rz {

// Page images a transaction keeps on disk instead of in memory until its
// commit or rollback: a temporary file, gone from its folder at once and
// from the disk with the object, of equal slots; a freed slot is taken by
// the next image stored. Raises 10397 (write) and 10396 (read) as the
// temporary store's file does.
class TRZSpillFile {
 public:
  explicit TRZSpillFile(int32_t slot_size);

  int32_t SlotSize() const { return slot_size_; }
  // Stores a whole slot's bytes; returns the slot.
  int64_t Store(const void* image);
  void Read(int64_t slot, void* buffer, int32_t offset, int32_t count);
  void Write(int64_t slot, const void* data, int32_t offset, int32_t count);
  void Free(int64_t slot) { free_slots_.push_back(slot); }

 private:
  TRZFileStream file_;
  int32_t slot_size_;
  int64_t slot_count_ = 0;
  std::vector<int64_t> free_slots_;
};

}  // namespace rz
