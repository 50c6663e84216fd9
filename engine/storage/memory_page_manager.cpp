/*
 * Hands out fixed-size pages from a growing array of buffers and tracks used numbers in a bitmap.
 * Adding or reading a page lends it the store's own buffer, so writing back has work to do only
 * for a page with a buffer of its own. Removal just clears the bit, and a later add takes that
 * number again. The whole store can be written to a stream and rebuilt from it.
 */
#include "engine/storage/memory_page_manager.h"

#include <algorithm>
#include <cstring>

#include "engine/base/rz_exception.h"
#include "engine/base/rz_stream.h"
#include "platform/rtl/checked_math.h"

namespace rz {

TRZMemoryPageManager::TRZMemoryPageManager(int64_t free_memory)
    : TRZPageManager(kInProcessPageSize, 0, free_memory) {}

TRZMemoryPageManager::~TRZMemoryPageManager() { FreeBuffers(); }

// The vector holds raw blocks from the engine's memory manager and would not release them itself.
void TRZMemoryPageManager::FreeBuffers() {
  for (uint8_t*& buffer : buffers_) EngineMemoryManager().FreeAndNillMem(buffer);
  buffers_.clear();
}

// Growing moves only the pointers, not the blocks, so buffers already lent to pages stay valid.
void TRZMemoryPageManager::GrowBuffers(int32_t count) {
  while (BufferCount() < count) {
    buffers_.push_back(static_cast<uint8_t*>(EngineMemoryManager().AllocMem(kInProcessPageSize)));
  }
}

void TRZMemoryPageManager::InternalAddPage(TRZPage& page) {
  int32_t number;
  // Without a free bit the bitmap is full, and the next number is one past the highest page. In an
  // empty store that is 0: the bitmap grows to 50 bits and 50 buffers are allocated. Page 50 later
  // takes both to 100.
  if (!used_pages_.FindFirst(false, number)) {
    number = plat::CheckedAdd(highest_page_, 1);
    if (number >= bitmap_capacity_) {
      bitmap_capacity_ = plat::CheckedAdd(bitmap_capacity_, growth_step_);
      used_pages_.SetSize(bitmap_capacity_);
    }
  }
  if (used_pages_.GetBit(number)) throw ERZException(20037, "Not released page is allocated");
  if (BufferCount() < number + 1) GrowBuffers(std::max(number + 1, BufferCount() + 50));
  used_pages_.SetBit(number, true);
  SetPageCount(GetPageCount() + 1);
  highest_page_ = std::max(highest_page_, number);
  page.SetPageNumber(number);
  page.UseBorrowedBuffer(buffers_[static_cast<size_t>(number)]);
}

// Unknown or already removed numbers are ignored, which keeps the page count from being lowered
// twice. highest_page_ stays as it is.
void TRZMemoryPageManager::InternalRemovePage(int32_t page_number) {
  if (page_number < 0 || page_number >= bitmap_capacity_ || !used_pages_.GetBit(page_number)) {
    return;
  }
  used_pages_.SetBit(page_number, false);
  SetPageCount(GetPageCount() - 1);
}

namespace {

bool IsAllocated(const TRZBitsArray& bits, int32_t page_number) {
  return page_number >= 0 && page_number < bits.BitCount() && bits.GetBit(page_number);
}

}  // namespace

void TRZMemoryPageManager::InternalReadPage(TRZPage& page) {
  if (!IsAllocated(used_pages_, page.PageNumber())) {
    throw ERZException(10392, "Not released page is allocated");
  }
  page.UseBorrowedBuffer(buffers_[static_cast<size_t>(page.PageNumber())]);
}

void TRZMemoryPageManager::InternalWritePage(TRZPage& page) {
  if (!IsAllocated(used_pages_, page.PageNumber())) {
    throw ERZException(10393, "Not released page is allocated");
  }
  // A borrowed buffer already is the store's memory, so there is nothing to copy.
  if (page.OwnsBuffer()) {
    std::memcpy(buffers_[static_cast<size_t>(page.PageNumber())], page.GetBuffer(),
                kInProcessPageSize);
  }
}

void TRZMemoryPageManager::SaveToStream(plat::TStream& stream) {
  int32_t page_count = GetPageCount();
  uint16_t page_size = PageSize();
  uint16_t header_size = HeaderSize();
  WriteStreamChecked(&bitmap_capacity_, 4, stream, 10362);
  WriteStreamChecked(&highest_page_, 4, stream, 10363);
  WriteStreamChecked(&growth_step_, 4, stream, 10364);
  WriteStreamChecked(&page_size, 2, stream, 10365);
  WriteStreamChecked(&header_size, 2, stream, 10366);
  WriteStreamChecked(&page_count, 4, stream, 10367);
  used_pages_.SaveToStream(stream);
  // Runs over the bitmap's capacity, not the page count, so free pages are written too: a capacity
  // of 50 gives 204800 bytes of buffers even with three pages in use.
  for (int32_t i = 0; i < bitmap_capacity_; ++i) {
    WriteStreamChecked(buffers_[static_cast<size_t>(i)], kInProcessPageSize, stream, 10368);
  }
}

namespace {

template <typename T>
T ReadChecked(plat::TStream& stream, int32_t code) {
  T value;
  ReadStreamChecked(&value, sizeof value, stream, code);
  return value;
}

void Require(bool condition, int32_t code) {
  if (!condition) throw ERZException(code, "Invalid in-memory store image");
}

}  // namespace

// Must read in exactly the order SaveToStream writes. The head and bitmap are checked before
// anything is replaced, so a throw there leaves the present store intact.
void TRZMemoryPageManager::LoadFromStream(plat::TStream& stream) {
  auto capacity = ReadChecked<int32_t>(stream, 10369);
  Require(capacity >= 0, 10369);
  auto highest = ReadChecked<int32_t>(stream, 10370);
  // -1 is the highest page of a store that has had no page yet.
  Require(highest >= -1 && highest < capacity, 10370);
  auto growth_step = ReadChecked<int32_t>(stream, 10371);
  Require(growth_step > 0, 10371);
  Require(ReadChecked<uint16_t>(stream, 10372) == kInProcessPageSize, 10372);
  Require(ReadChecked<uint16_t>(stream, 10373) == 0, 10373);
  auto page_count = ReadChecked<int32_t>(stream, 10374);
  TRZBitsArray used_pages;
  used_pages.LoadFromStream(stream);
  Require(used_pages.BitCount() == capacity && used_pages.SetBitCount() == page_count, 10374);

  FreeBuffers();
  // The list was just emptied, so it now holds exactly as many buffers as the stream has, and the
  // loop below reads one page into each.
  GrowBuffers(capacity);
  for (uint8_t* buffer : buffers_) ReadStreamChecked(buffer, kInProcessPageSize, stream, 10375);
  bitmap_capacity_ = capacity;
  highest_page_ = highest;
  growth_step_ = growth_step;
  SetPageCount(page_count);
  used_pages_.SetSize(capacity);
  for (int32_t i = 0; i < capacity; ++i) used_pages_.SetBit(i, used_pages.GetBit(i));
}

}  // namespace rz
