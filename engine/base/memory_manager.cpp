#include "engine/base/memory_manager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"
#include "platform/os/system_info.h"

namespace rz {
namespace {

constexpr uint32_t kHeadSignature = 0xACCACCAC;
constexpr uint32_t kTrailerSignature = 0xACCEACCE;
constexpr uint8_t kGlobalHeapBlock = 2;
// The block header (size, allocation kind, head signature: 9 bytes) ends
// right before the data, which starts at this offset so that it keeps the
// heap's alignment.
constexpr size_t kDataOffset = 16;
constexpr size_t kHeadOffset = kDataOffset - 4;
constexpr size_t kKindOffset = kHeadOffset - 1;
constexpr size_t kSizeOffset = kKindOffset - 4;
constexpr size_t kTrailerSize = 4;

const uint8_t* BlockStart(const void* data) {
  return static_cast<const uint8_t*>(data) - kDataOffset;
}

// Null carries no signature either: refused like any foreign pointer
// instead of reading in front of address 0.
bool HasHeadSignature(const void* data) {
  return data != nullptr && LoadValue<uint32_t>(BlockStart(data) + kHeadOffset) == kHeadSignature;
}

int32_t StoredSize(const void* data) {
  return static_cast<int32_t>(LoadValue<uint32_t>(BlockStart(data) + kSizeOffset));
}

}  // namespace

void* TRZMemoryManager::GetMem(int32_t size) {
  if (size == 0) throw ERZException(30286, "Cannot allocate 0 bytes");
  if (size < 0) {
    throw ERZException::CreateFmt(30015, "GetMem error: %s",
                                  plat::Format("Invalid block size %d", {size}));
  }
  // size_t arithmetic: an int32 size plus the overhead cannot overflow.
  uint8_t* block =
      static_cast<uint8_t*>(std::malloc(kDataOffset + static_cast<size_t>(size) + kTrailerSize));
  if (block == nullptr) {
    throw ERZException::CreateFmt(30015, "GetMem error: %s", "Out of memory");
  }
  StoreValue<uint32_t>(static_cast<uint32_t>(size), block + kSizeOffset);
  block[kKindOffset] = kGlobalHeapBlock;
  StoreValue<uint32_t>(kHeadSignature, block + kHeadOffset);
  StoreValue<uint32_t>(kTrailerSignature, block + kDataOffset + size);
  {
    std::lock_guard guard(lock_);
    allocated_bytes_ += size;
  }
  return block + kDataOffset;
}

void* TRZMemoryManager::AllocMem(int32_t size) {
  void* p = GetMem(size);
  std::memset(p, 0, static_cast<size_t>(size));
  return p;
}

void TRZMemoryManager::FreeAndNillMem(void*& pointer) {
  if (!HasHeadSignature(pointer)) throw ERZException(30001, "Invalid pointer");
  int32_t size = StoredSize(pointer);
  bool overrun = !TrailerIntact(pointer);
  {
    std::lock_guard guard(lock_);
    allocated_bytes_ -= size;
  }
  std::free(const_cast<uint8_t*>(BlockStart(pointer)));
  pointer = nullptr;
  if (overrun) throw ERZException(30137, "Memory overrun detected");
}

void TRZMemoryManager::ReallocMem(void*& pointer, int32_t new_size, bool clear) {
  try {
    if (!HasHeadSignature(pointer)) throw ERZException(30002, "Invalid pointer");
    int32_t old_size = StoredSize(pointer);
    void* fresh = GetMem(new_size);
    std::memcpy(fresh, pointer, static_cast<size_t>(std::min(old_size, new_size)));
    if (clear && new_size > old_size) {
      std::memset(static_cast<uint8_t*>(fresh) + old_size, 0,
                  static_cast<size_t>(new_size - old_size));
    }
    try {
      FreeAndNillMem(pointer);
    } catch (...) {
      // The old block is gone (an overrun was found in it); the new one would leak.
      FreeAndNillMem(fresh);
      throw;
    }
    pointer = fresh;
  } catch (const plat::Exception& e) {
    throw ERZException::CreateFmt(30014, "ReallocMem error: %s", e.Message());
  } catch (const std::bad_alloc&) {
    throw ERZException::CreateFmt(30014, "ReallocMem error: %s", "Out of memory");
  }
}

int32_t TRZMemoryManager::GetMemSize(const void* pointer) const {
  if (pointer == nullptr) return 0;
  if (!HasHeadSignature(pointer)) throw ERZException(30005, "Invalid pointer");
  return StoredSize(pointer);
}

bool TRZMemoryManager::TrailerIntact(const void* pointer) const {
  const int32_t size = GetMemSize(pointer);
  return pointer == nullptr ||
         LoadValue<uint32_t>(static_cast<const uint8_t*>(pointer) + size) == kTrailerSignature;
}

int32_t TRZMemoryManager::GetFreeMemSize() const {
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  const int64_t read_at = free_memory_read_at_.load(std::memory_order_acquire);
  if (read_at != 0 && now - read_at < std::chrono::nanoseconds(kFreeMemoryRefresh).count()) {
    return free_memory_.load(std::memory_order_relaxed);
  }
  const int64_t available =
      std::clamp<int64_t>(plat::AvailablePhysicalMemory(), 0, std::numeric_limits<int32_t>::max());
  free_memory_.store(static_cast<int32_t>(available), std::memory_order_relaxed);
  free_memory_read_at_.store(now == 0 ? 1 : now, std::memory_order_release);
  return static_cast<int32_t>(available);
}

int64_t TRZMemoryManager::AllocatedBytes() {
  std::lock_guard guard(lock_);
  return allocated_bytes_;
}

TRZMemoryManager& EngineMemoryManager() {
  static TRZMemoryManager manager;
  return manager;
}

void MoveOverlapped(const void* source, void* destination, int32_t count) {
  if (count <= 0) return;
  std::memmove(destination, source, static_cast<size_t>(count));
}

}  // namespace rz
