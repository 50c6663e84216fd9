#pragma once

// BLOB values of a disk table on "TableBlob Page" pages (type 11).
//
// A small value (data size S with S + 24 < D, D the data area) is an item of
// a shared page: item count (uint16), then the items packed from offset 2,
// each a 22-byte header (ID int16, block count int32, S int64,
// uncompressed size int64) and its S bytes. A large value has pages of its
// own: the first holds the same header fields at offset 2, the place of
// its page list (page int32 at 22, offset uint16 at 26, length int32 at 28)
// and data from offset 32; further data pages are filled from offset 0.
// The page list (int32 page numbers of every data page, the first
// included) starts right after the data and runs on through new pages
// linked by the page header's next link.
//
// Every count, size, offset and link read here is checked against the page
// and the file before use: a damaged page raises, it never reads past a
// buffer or frees a page that is not the value's.

#include <cstdint>

#include "engine/storage/page.h"
#include "engine/values/value_buffer.h"

namespace rz {

inline constexpr uint8_t kBlobPageType = 11;
inline constexpr int32_t kBlobItemHeaderSize = 22;
inline constexpr int32_t kLargeBlobDataOffset = 32;
// The item ID of a large value.
inline constexpr int16_t kLargeBlobId = -1;
// Old files may carry it for either kind; it is never given out.
inline constexpr int16_t kAmbiguousBlobId = 255;

// A value as stored: the compressed stream's blocks and their counts.
struct TRZBlobValue {
  int32_t block_count = 0;
  int64_t uncompressed_size = 0;
  int64_t data_size = 0;
  EngineBlock data;  // null for an empty value
};

// A block for a value's data; null for size 0, 20162 for a size no buffer
// can hold.
EngineBlock NewBlobData(int64_t size);

// Whether a value of data size S is kept on a shared page.
inline bool IsSmallBlob(int64_t data_size, int32_t page_data_size) {
  return data_size + 24 < page_data_size;
}

// A view over one loaded shared page; it owns nothing.
class TRZSmallBlobPage {
 public:
  explicit TRZSmallBlobPage(TRZPage& page) : page_(page) {}

  // Appends the item and returns its ID; 20173 when it does not fit.
  int16_t AddItem(const TRZBlobValue& value);
  // A fresh ID: from the item count up through the 16-bit values, never -1
  // nor 255; 20172 when every one is taken.
  int16_t NewItemId() const;
  // The item's value; false when the page has no such item. 20171 for a
  // damaged item list.
  bool ReadItem(int16_t id, TRZBlobValue& value) const;
  // Removes the item, moving the later ones down; its bytes (S + 22).
  // 20171 when the page has no such item.
  int32_t DeleteItem(int16_t id);
  int32_t ItemCount() const;

 private:
  // The offset of the item with the ID (-1 when none) and, in end, the
  // offset after the last item; 20171 when the items overrun the page.
  int32_t FindItem(int16_t id, int32_t& end) const;

  TRZPage& page_;
};

}  // namespace rz
