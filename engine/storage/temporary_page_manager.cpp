/*
 * Stores temporary pages in memory while their numbers fall in the memory range, and in a spill
 * file created on first need otherwise. The page number alone decides the place, so add, read,
 * write and remove all ask InMemoryRange. used_pages_ records which numbers are allocated, for
 * both places.
 */
#include "engine/storage/temporary_page_manager.h"

#include <algorithm>

#include "engine/base/rz_exception.h"
#include "platform/rtl/checked_math.h"

namespace rz {

// The memory limit is a tenth of the free memory, counted in whole pages; the clamp turns a
// negative amount into 0 and keeps the cast in range.
TRZTemporaryPageManager::TRZTemporaryPageManager(bool memory_only, int64_t free_memory)
    : TRZPageManager(kInProcessPageSize, 0, free_memory),
      memory_limit_(static_cast<int32_t>(
          std::clamp<int64_t>(free_memory / 10 / kInProcessPageSize, 0, INT32_MAX))),
      memory_pages_(free_memory),
      memory_only_(memory_only) {}

void TRZTemporaryPageManager::GrowNextPageNumber(int32_t next) {
  // The bitmap grows along with the counter, so that the new page's bit exists before it is set.
  next_page_number_ = next;
  used_pages_.SetSize(next);
}

int64_t TRZTemporaryPageManager::SpillOffset(int32_t page_number) const {
  // Widened before multiplying, so that large page numbers don't overflow 32 bits.
  return int64_t{page_number} * kInProcessPageSize;
}

void TRZTemporaryPageManager::CreateSpillFileIfMissing() {
  if (!spill_file_) spill_file_ = std::make_unique<TRZSealedStream>();
}

void TRZTemporaryPageManager::InternalAddPage(TRZPage& page) {
  int32_t number = next_page_number_;
  if (InMemoryRange(number)) {
    memory_pages_.InternalAddPage(page);
    number = page.PageNumber();
    // The memory store picks the number itself and may hand back a lower one, which must not move
    // the counter.
    if (number >= next_page_number_) GrowNextPageNumber(plat::CheckedAdd(number, 1));
  } else {
    CreateSpillFileIfMissing();
    GrowNextPageNumber(plat::CheckedAdd(number, 1));
    int64_t needed = SpillOffset(next_page_number_);
    // Growing by half spares a resize on each add: when 10 pages are needed the file gets room for
    // 15, enough until the 16th.
    if (spill_file_->GetSize() < needed) spill_file_->SetSize(needed * 3 / 2);
    page.SetPageNumber(number);
    if (page.GetBuffer() == nullptr) page.AllocBuffer();
  }
  used_pages_.SetBit(number, true);
  SetPageCount(GetPageCount() + 1);
}

void TRZTemporaryPageManager::InternalRemovePage(int32_t page_number) {
  if (page_number < 0 || page_number >= used_pages_.BitCount() ||
      !used_pages_.GetBit(page_number)) {
    // Ignoring a number that is already free keeps the page count from dropping twice.
    return;
  }
  used_pages_.SetBit(page_number, false);
  SetPageCount(GetPageCount() - 1);
  if (InMemoryRange(page_number)) memory_pages_.InternalRemovePage(page_number);
}

void TRZTemporaryPageManager::CheckAllocated(int32_t page_number, int32_t code) const {
  if (page_number < 0 || page_number >= used_pages_.BitCount() ||
      !used_pages_.GetBit(page_number)) {
    throw ERZException(code, "Not released page is allocated");
  }
}

void TRZTemporaryPageManager::InternalReadPage(TRZPage& page) {
  CheckAllocated(page.PageNumber(), 10396);
  if (InMemoryRange(page.PageNumber())) {
    memory_pages_.InternalReadPage(page);
    return;
  }
  // A buffer the page doesn't own is replaced first, so that reading doesn't overwrite its owner's
  // bytes.
  if (page.GetBuffer() == nullptr || !page.OwnsBuffer()) page.AllocReadBuffer();
  if (!spill_file_) throw ERZException(30482, "Invalid pointer");
  SeekStreamChecked(*spill_file_, 10396, SpillOffset(page.PageNumber()));
  ReadStreamChecked(page.GetBuffer(), kInProcessPageSize, *spill_file_, 10396);
}

void TRZTemporaryPageManager::InternalWritePage(TRZPage& page) {
  CheckAllocated(page.PageNumber(), 10397);
  if (InMemoryRange(page.PageNumber())) {
    memory_pages_.InternalWritePage(page);
    return;
  }
  CreateSpillFileIfMissing();
  SeekStreamChecked(*spill_file_, 10397, SpillOffset(page.PageNumber()));
  WriteStreamChecked(page.GetBuffer(), kInProcessPageSize, *spill_file_, 10397);
}

}  // namespace rz
