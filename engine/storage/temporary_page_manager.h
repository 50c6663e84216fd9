#pragma once

#include <cstdint>
#include <memory>

#include "engine/base/containers.h"
#include "engine/base/memory_manager.h"
#include "engine/base/rz_stream.h"
#include "engine/storage/memory_page_manager.h"
#include "engine/storage/sealed_stream.h"

namespace rz {

// Pages in memory up to a limit of a tenth of the free physical memory, the
// rest in a self-deleting temporary file created on first need; 4096 bytes
// without a header. With memory-only set nothing is ever spilled. Like the
// in-memory store it is not transactional (see page_manager.h). A spilled
// page's file space is not reused. The file keeps the pages sealed
// (sealed_stream.h): they may be an encrypted database's rows.
class TRZTemporaryPageManager : public TRZPageManager {
 public:
  // free_memory sets the memory limit (free_memory / 10 / 4096 pages) and
  // the cache capacity.
  explicit TRZTemporaryPageManager(bool memory_only,
                                   int64_t free_memory = EngineMemoryManager().GetFreeMemSize());

  bool Transactional() const override { return false; }
  int32_t MemoryLimit() const { return memory_limit_; }
  // The spill file; null until a page went there.
  TRZStream* SpillFile() const { return spill_file_.get(); }

 protected:
  void InternalAddPage(TRZPage& page) override;
  void InternalRemovePage(int32_t page_number) override;
  // Raises 10396 for a page not allocated, 30482 for a spilled page without
  // a spill file.
  void InternalReadPage(TRZPage& page) override;
  // Raises 10397 for a page not allocated.
  void InternalWritePage(TRZPage& page) override;

 private:
  bool InMemoryRange(int32_t page_number) const {
    return memory_only_ || page_number < memory_limit_;
  }
  void CheckAllocated(int32_t page_number, int32_t code) const;
  void CreateSpillFileIfMissing();
  void GrowNextPageNumber(int32_t next);
  int64_t SpillOffset(int32_t page_number) const;

  TRZBitsArray used_pages_;
  int32_t next_page_number_ = 0;
  int32_t memory_limit_;
  std::unique_ptr<TRZSealedStream> spill_file_;
  TRZMemoryPageManager memory_pages_;
  bool memory_only_;
};

}  // namespace rz
