#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/containers.h"
#include "engine/base/memory_manager.h"
#include "engine/storage/page_manager.h"

namespace rz {

inline constexpr uint16_t kInProcessPageSize = 4096;

// Every page in memory, 4096 bytes without a header. Pages borrow the
// store's buffers, so a change through a page is in the store at once,
// before any commit: the store is not transactional (see page_manager.h).
// A removed page number keeps its buffer and contents for reuse.
class TRZMemoryPageManager : public TRZPageManager {
 public:
  explicit TRZMemoryPageManager(int64_t free_memory = EngineMemoryManager().GetFreeMemSize());
  ~TRZMemoryPageManager() override;

  bool Transactional() const override { return false; }
  // The stream form: capacity, highest page number, growth step, page and
  // header size, page count, the used-page bitmap, then every buffer. Write
  // failures raise 10362-10368.
  void SaveToStream(plat::TStream& stream) override;
  // Replaces the store by a saved one; meant for a fresh store, with no page
  // cached or in use. Read failures and values no saved
  // store can hold raise 10369-10375.
  void LoadFromStream(plat::TStream& stream) override;

  int32_t BitmapCapacity() const { return bitmap_capacity_; }
  int32_t BufferCount() const { return static_cast<int32_t>(buffers_.size()); }

 protected:
  void InternalAddPage(TRZPage& page) override;
  void InternalRemovePage(int32_t page_number) override;
  void InternalReadPage(TRZPage& page) override;
  void InternalWritePage(TRZPage& page) override;

 private:
  // The temporary store keeps its memory pages in one of these.
  friend class TRZTemporaryPageManager;

  void GrowBuffers(int32_t count);
  void FreeBuffers();

  TRZBitsArray used_pages_;
  int32_t bitmap_capacity_ = 0;
  int32_t highest_page_ = -1;
  int32_t growth_step_ = 50;
  std::vector<uint8_t*> buffers_;  // EngineMemoryManager blocks, by page number
};

}  // namespace rz
