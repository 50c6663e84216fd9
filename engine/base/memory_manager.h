#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/os/critical_section.h"

namespace rz {

// The engine's guarded allocator. Every block carries its size and guard
// signatures, so a foreign pointer is refused and a write past the end is
// found when the block is released. Buffers are not aligned beyond what the
// system heap gives: read multi-byte values through memcpy.
class TRZMemoryManager {
 public:
  // A new block of size bytes, contents undefined. 0 raises 30286.
  void* GetMem(int32_t size);
  // GetMem, zero-filled.
  void* AllocMem(int32_t size);
  // Releases the block and nulls the pointer; raises 30137 after releasing
  // a block whose trailer was overwritten.
  void FreeAndNillMem(void*& pointer);
  template <typename T>
  void FreeAndNillMem(T*& pointer) {
    void* p = pointer;
    try {
      FreeAndNillMem(p);
    } catch (...) {
      pointer = static_cast<T*>(p);
      throw;
    }
    pointer = static_cast<T*>(p);
  }
  // Resizes the block to new_size keeping the leading bytes; with clear,
  // bytes beyond the old size are zeroed. The block grows in place while
  // the system's block has room and, when it must move, takes half as much
  // room again, so that a block grown step by step is seldom copied; the
  // pointer may change. Failures raise 30014 and leave the block as it was,
  // except that an overrun found in it releases it and nulls the pointer.
  void ReallocMem(void*& pointer, int32_t new_size, bool clear);
  template <typename T>
  void ReallocMem(T*& pointer, int32_t new_size, bool clear) {
    void* p = pointer;
    try {
      ReallocMem(p, new_size, clear);
    } catch (...) {
      pointer = static_cast<T*>(p);
      throw;
    }
    pointer = static_cast<T*>(p);
  }
  template <typename T>
  void ReallocMemAndClear(T*& pointer, int32_t new_size) {
    ReallocMem(pointer, new_size, true);
  }
  // The size asked for; 0 for null.
  int32_t GetMemSize(const void* pointer) const;
  // Asks the system to back a large block with huge pages where it can: a
  // block filled once with many rows would otherwise take a page fault for
  // every 4 KiB it first touches, which costs more than the copy itself.
  // Smaller blocks, and systems that refuse, stay as they are.
  static void AdviseHugePages(void* pointer, int32_t size);
  // Whether nothing was written past the block's end; raises 30005 for a
  // pointer that is not a block. For a block kept for reuse instead of
  // released, which FreeAndNillMem would have checked.
  bool TrailerIntact(const void* pointer) const;
  // Available physical memory, clamped to the int32 range. The figure is
  // read from the system at most once per kFreeMemoryRefresh: every
  // temporary table asks for it, and the reading costs more than the table.
  int32_t GetFreeMemSize() const;
  static constexpr std::chrono::milliseconds kFreeMemoryRefresh{500};

  // Sum of the sizes of all live blocks.
  int64_t AllocatedBytes();

 private:
  plat::CriticalSection lock_;
  int64_t allocated_bytes_ = 0;
  // The last reading of the free memory and its steady-clock time (ns);
  // a time of 0 means none yet.
  mutable std::atomic<int32_t> free_memory_{0};
  mutable std::atomic<int64_t> free_memory_read_at_{0};
};

// The one manager every engine buffer comes from.
TRZMemoryManager& EngineMemoryManager();

// Copies count bytes whatever the overlap of source and destination.
void MoveOverlapped(const void* source, void* destination, int32_t count);

}  // namespace rz
