/*
 * Stores small BLOB values as items packed one after another in a shared page. There is no table
 * of offsets, so adding, reading and deleting all go through FindItem, which walks the list from
 * offset 2 and checks each item against the page size. Callers refer to items by ID, since a
 * deletion shifts the later ones. Changes are made in the loaded page's buffer, which is then
 * marked dirty.
 */
#include "engine/storage/disk_table/blob_page.h"

#include <cstring>
#include <limits>

#include "engine/base/rz_exception.h"
#include "engine/storage/btree/key_ref.h"
#include "engine/storage/disk_table/byte_fields.h"

namespace rz {

using disk_table::LoadLE16;
using disk_table::LoadLE64;
using disk_table::StoreLE16;
using disk_table::StoreLE64;

EngineBlock NewBlobData(int64_t size) {
  // The upper limit keeps the narrowing to int32 below from changing the size.
  if (size < 0 || size > std::numeric_limits<int32_t>::max()) {
    throw ERZException(20162, "Cannot read BLOB field value");
  }
  return size == 0 ? EngineBlock() : NewKeyBuffer(static_cast<int32_t>(size));
}

int32_t TRZSmallBlobPage::ItemCount() const { return LoadLE16(page_.GetData()); }

int32_t TRZSmallBlobPage::FindItem(int16_t id, int32_t& end) const {
  const uint8_t* data = page_.GetData();
  const int32_t size = page_.GetDataSize();
  int32_t found = -1;
  int32_t offset = 2;
  for (int32_t i = 0; i < ItemCount(); ++i) {
    if (offset + kBlobItemHeaderSize > size) throw ERZException(20171, "Cannot find blob field");
    const int64_t item_size = LoadLE64(data + offset + 6);
    if (item_size < 0 || offset + kBlobItemHeaderSize + item_size > size) {
      throw ERZException(20171, "Cannot find blob field");
    }
    // The walk goes on after a match because end is needed too; of items with the same ID the
    // first one counts.
    if (found < 0 && static_cast<int16_t>(LoadLE16(data + offset)) == id) found = offset;
    offset += kBlobItemHeaderSize + static_cast<int32_t>(item_size);
  }
  end = offset;
  return found;
}

int16_t TRZSmallBlobPage::NewItemId() const {
  int32_t end = 0;
  // The count is only a first guess: once item 0 of IDs 0, 1, 2 is deleted, the count is 2, which
  // is taken, so 3 is returned.
  auto candidate = static_cast<int16_t>(ItemCount());
  // 65536 steps reach every 16-bit value, as the cast wraps from 32767 to -32768.
  for (int32_t tried = 0; tried < 65536; ++tried) {
    if (candidate != kLargeBlobId && candidate != kAmbiguousBlobId &&
        FindItem(candidate, end) < 0) {
      return candidate;
    }
    candidate = static_cast<int16_t>(candidate + 1);
  }
  throw ERZException(20172, "Invalid blob field ID");
}

int16_t TRZSmallBlobPage::AddItem(const TRZBlobValue& value) {
  int32_t end = 0;
  // Only end matters here; the ID searched for is one that NewItemId never gives out.
  FindItem(kLargeBlobId, end);
  // On an empty page end is 2, so data of S bytes needs S + 24 bytes in all.
  if (end + kBlobItemHeaderSize + value.data_size > page_.GetDataSize()) {
    throw ERZException(20173, "Cannot add blob. Page is full");
  }
  // The ID is chosen before anything is written, so a failure leaves the page unchanged.
  const int16_t id = NewItemId();
  uint8_t* item = page_.GetData() + end;
  StoreLE16(item, static_cast<uint16_t>(id));
  StoreLE32(item + 2, static_cast<uint32_t>(value.block_count));
  StoreLE64(item + 6, value.data_size);
  StoreLE64(item + 14, value.uncompressed_size);
  if (value.data_size > 0) {
    std::memcpy(item + kBlobItemHeaderSize, value.data.get(), static_cast<size_t>(value.data_size));
  }
  StoreLE16(page_.GetData(), static_cast<uint16_t>(ItemCount() + 1));
  page_.SetDirty(true);
  return id;
}

bool TRZSmallBlobPage::ReadItem(int16_t id, TRZBlobValue& value) const {
  int32_t end = 0;
  const int32_t offset = FindItem(id, end);
  // The value is left untouched when the item is missing.
  if (offset < 0) return false;
  const uint8_t* item = page_.GetData() + offset;
  value.block_count = static_cast<int32_t>(LoadLE32(item + 2));
  value.data_size = LoadLE64(item + 6);
  value.uncompressed_size = LoadLE64(item + 14);
  value.data = NewBlobData(value.data_size);
  if (value.data_size > 0) {
    std::memcpy(value.data.get(), item + kBlobItemHeaderSize, static_cast<size_t>(value.data_size));
  }
  return true;
}

int32_t TRZSmallBlobPage::DeleteItem(int16_t id) {
  int32_t end = 0;
  const int32_t offset = FindItem(id, end);
  if (offset < 0) throw ERZException(20171, "Cannot find blob field");
  uint8_t* data = page_.GetData();
  const int32_t freed = kBlobItemHeaderSize + static_cast<int32_t>(LoadLE64(data + offset + 6));
  // Everything up to the page's end moves, and the ranges may overlap, hence memmove. With a
  // 100-byte data area, deleting a 32-byte item at offset 2 moves 66 bytes from 34 to 2. Offsets
  // found earlier no longer hold for later items, while their IDs do.
  std::memmove(data + offset, data + offset + freed,
               static_cast<size_t>(page_.GetDataSize() - offset - freed));
  StoreLE16(data, static_cast<uint16_t>(ItemCount() - 1));
  page_.SetDirty(true);
  return freed;
}

}  // namespace rz
