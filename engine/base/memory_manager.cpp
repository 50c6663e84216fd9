#include "engine/base/memory_manager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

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

// The bytes the system gives for a block of size data bytes; size_t
// arithmetic, as an int32 size plus the overhead cannot overflow it.
size_t BlockBytes(int32_t size) { return kDataOffset + static_cast<size_t>(size) + kTrailerSize; }

void CheckBlockSize(int32_t size) {
  if (size == 0) throw ERZException(30286, "Cannot allocate 0 bytes");
  if (size < 0) {
    throw ERZException::CreateFmt(30015, "GetMem error: %s",
                                  plat::Format("Invalid block size %d", {size}));
  }
}

// Whether the system's block can stay as it is for size data bytes: it
// holds them and, after a shrink, still at least half of it is in use.
bool FitsInBlock(uint8_t* block, int32_t old_size, int32_t size) {
  const size_t usable = malloc_usable_size(block);
  const size_t needed = BlockBytes(size);
  return needed <= usable && (size >= old_size || needed >= usable / 2);
}

// Records the data size and writes the trailer right after the data.
void SetBlockSize(uint8_t* block, int32_t size) {
  StoreValue<uint32_t>(static_cast<uint32_t>(size), block + kSizeOffset);
  StoreValue<uint32_t>(kTrailerSignature, block + kDataOffset + size);
}

}  // namespace

void* TRZMemoryManager::GetMem(int32_t size) {
  CheckBlockSize(size);
  uint8_t* block = static_cast<uint8_t*>(std::malloc(BlockBytes(size)));
  if (block == nullptr) {
    throw ERZException::CreateFmt(30015, "GetMem error: %s", "Out of memory");
  }
  block[kKindOffset] = kGlobalHeapBlock;
  StoreValue<uint32_t>(kHeadSignature, block + kHeadOffset);
  SetBlockSize(block, size);
  {
    std::lock_guard guard(lock_);
    allocated_bytes_ += size;
  }
  return block + kDataOffset;
}

void TRZMemoryManager::AdviseHugePages(void* pointer, int32_t size) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  if (pointer == nullptr || static_cast<uintptr_t>(size) < 2 * kHugePage) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = (reinterpret_cast<uintptr_t>(pointer) + page - 1) / page * page;
  const auto end = (reinterpret_cast<uintptr_t>(pointer) + static_cast<uintptr_t>(size)) / page * page;
  // Only advice: a system without huge pages keeps its small ones.
  madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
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
    CheckBlockSize(new_size);
    // An overrun found in the old block releases it (30137), as its
    // replacement by a new block would.
    if (!TrailerIntact(pointer)) FreeAndNillMem(pointer);
    const int32_t old_size = StoredSize(pointer);
    uint8_t* block = const_cast<uint8_t*>(BlockStart(pointer));
    if (!FitsInBlock(block, old_size, new_size)) {
      // A block that grows is likely to grow again (a result filling up, a
      // stream written to): taking half as much again makes the copies of
      // a growing block amortised instead of one per growth.
      const size_t wanted = new_size > old_size
                                ? std::max(BlockBytes(new_size), BlockBytes(old_size) * 3 / 2)
                                : BlockBytes(new_size);
      auto* moved = static_cast<uint8_t*>(std::realloc(block, wanted));
      if (moved == nullptr) {
        throw ERZException::CreateFmt(30015, "GetMem error: %s", "Out of memory");
      }
      block = moved;
    }
    SetBlockSize(block, new_size);
    if (clear && new_size > old_size) {
      std::memset(block + kDataOffset + old_size, 0, static_cast<size_t>(new_size - old_size));
    }
    {
      std::lock_guard guard(lock_);
      allocated_bytes_ += new_size - old_size;
    }
    pointer = block + kDataOffset;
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
