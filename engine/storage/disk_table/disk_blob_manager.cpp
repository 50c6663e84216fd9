/*
 * Keeps the BLOB values of records in pages: a small value becomes an item of a shared page, a
 * large one gets pages of its own. A value set by a cursor waits in a cache, named by a handle in
 * the record buffer; flushing the record deletes the old stored value, writes the new one and puts
 * its address in the record. Reading tries the cache first. The page index counts bytes used in
 * shared pages and must follow each item added or deleted. A large value's page list is checked
 * before its pages are read or freed.
 */
#include "engine/storage/disk_table/disk_blob_manager.h"

#include <algorithm>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/base/rz_stream.h"
#include "engine/storage/disk_table/byte_fields.h"
#include "engine/storage/disk_table/loaded_page.h"
#include "engine/storage/local_blob_stream.h"
#include "engine/storage/table_managers.h"
#include "engine/values/data_types.h"

namespace rz {

using disk_table::LoadLE16;
using disk_table::LoadLE64;
using disk_table::StoreLE16;
using disk_table::StoreLE64;

namespace {

// The handle follows the 4-byte page number and the 2-byte item ID. It is not aligned to 4 bytes,
// so it is read and written bytewise.
constexpr int32_t kHandleOffset = 6;

[[noreturn]] void Unreadable() { throw ERZException(20162, "Cannot read BLOB field value"); }

// The link is at an offset from the start of the page buffer, not of the data area, so it takes no
// room from the page list.
int32_t NextLink(const TRZPage& page) {
  return static_cast<int32_t>(LoadLE32(page.GetBuffer() + kPageNextOffset));
}

void SetNextLink(TRZPage& page, int32_t page_no) {
  StoreLE32(page.GetBuffer() + kPageNextOffset, static_cast<uint32_t>(page_no));
  page.SetDirty(true);
}

}  // namespace

TRZDiskBlobManager::TRZDiskBlobManager(TRZPageManager& store, TRZBaseRecordManager& records,
                                       TRZBaseFieldManager& fields)
    : store_(store), fields_(fields), records_(records), pages_(store) {}

// --- Fields and the cache ---

std::vector<int32_t> TRZDiskBlobManager::BlobFieldNumbers() const {
  std::vector<int32_t> numbers;
  const TRZFieldDefs& defs = fields_.FieldDefs();
  for (int32_t i = 0; i < defs.GetCount(); ++i) {
    if (IsBlobBaseType(defs.GetFieldDef(i).BaseType())) numbers.push_back(i);
  }
  return numbers;
}

bool TRZDiskBlobManager::HasBlobFields() const { return !BlobFieldNumbers().empty(); }

// Uses the offset in the memory record; a record in its stored layout must not be passed here.
uint8_t* TRZDiskBlobManager::FieldBytes(uint8_t* record, int32_t field_no) const {
  return record + fields_.FieldDefs().GetFieldDef(field_no).MemoryOffset();
}

// The casts restore the sign: item ID bytes FF FF load as 65535 and become -1, the mark of a large
// value.
TRZBlobAddress TRZDiskBlobManager::AddressOf(const uint8_t* field) {
  return {static_cast<int32_t>(LoadLE32(field)), static_cast<int16_t>(LoadLE16(field + 4))};
}

void TRZDiskBlobManager::SetAddress(uint8_t* field, const TRZBlobAddress& address) {
  StoreLE32(field, static_cast<uint32_t>(address.page_no));
  StoreLE16(field + 4, static_cast<uint16_t>(address.item_id));
}

// A handle of 0 finds nothing, because NewEntry does not give out 0.
TRZDiskBlobManager::CacheEntry* TRZDiskBlobManager::FindEntry(const uint8_t* field) {
  const auto it = cache_.find(LoadLE32(field + kHandleOffset));
  return it == cache_.end() ? nullptr : it->second.get();
}

// Overwrites the handle in the field without freeing the entry it named, so the caller frees that
// one first. When the counter wraps from 0xFFFFFFFF it passes over 0 and any handle still in the
// cache.
TRZDiskBlobManager::CacheEntry& TRZDiskBlobManager::NewEntry(uint8_t* field) {
  do {
    ++last_handle_;
  } while (last_handle_ == 0 || cache_.contains(last_handle_));
  auto& entry = cache_[last_handle_];
  entry = std::make_unique<CacheEntry>();
  StoreLE32(field + kHandleOffset, last_handle_);
  return *entry;
}

void TRZDiskBlobManager::FreeEntry(uint8_t* field, bool force) {
  const auto it = cache_.find(LoadLE32(field + kHandleOffset));
  if (it == cache_.end()) return;
  // Entry and handle both stay, so that the unsaved value can still be found and flushed.
  if (it->second->modified && !force) return;
  cache_.erase(it);
  StoreLE32(field + kHandleOffset, 0);
}

void TRZDiskBlobManager::FreeCachedBlob(uint8_t* record, int32_t field_no, bool force) {
  if (record == nullptr) return;
  FreeEntry(FieldBytes(record, field_no), force);
}

void TRZDiskBlobManager::SetBlobFromStream(uint8_t* record, int32_t field_no,
                                           TRZLocalBLOBStream& stream) {
  if (!stream.Writable()) return;
  uint8_t* field = FieldBytes(record, field_no);
  // Replaces even an unsaved earlier value. The address bytes stay as they are, since FlushBlobs
  // needs them to delete the value stored before.
  FreeEntry(field, true);
  CacheEntry& entry = NewEntry(field);
  entry.value.block_count = static_cast<int32_t>(stream.Descriptor().block_count);
  entry.value.uncompressed_size = stream.Descriptor().uncompressed_size;
  entry.modified = true;
  TRZStream& data = stream.Underlying();
  // The bytes of the underlying stream are copied as they stand; the descriptor's counts travel
  // with them so that a reader gets both back.
  entry.value.data_size = data.GetSize();
  entry.value.data = NewBlobData(entry.value.data_size);
  if (entry.value.data_size > 0) {
    data.SetPosition(0);
    ReadStreamChecked(entry.value.data.get(), static_cast<int32_t>(entry.value.data_size), data,
                      20161);
  }
  SetBufferBit(stream.GetSize() == 0, field_no, record);
}

void TRZDiskBlobManager::ReadBlobToStream(int32_t session_id, const uint8_t* record,
                                          plat::TStream& data, TRZBLOBDescriptor& descriptor,
                                          int32_t field_no) {
  descriptor.block_count = 0;
  descriptor.uncompressed_size = 0;
  // The NULL bit is tested before cache and address, so whatever the field's bytes still hold does
  // not matter for a NULL field.
  if (TestBufferBit(field_no, record)) return;
  const uint8_t* field = record + fields_.FieldDefs().GetFieldDef(field_no).MemoryOffset();
  // A value written into the record and not stored yet is in the cache; a
  // stored one is read from its pages each time, and the record, which
  // may be a copy compared with the stored row, is left as it was.
  TRZBlobValue stored;
  const TRZBlobValue* value = nullptr;
  if (const CacheEntry* entry = FindEntry(field)) {
    value = &entry->value;
  } else {
    const TRZBlobAddress address = AddressOf(field);
    // A field that is not NULL must have either a cached value or a stored one; having neither is
    // an error, not an empty value.
    if (!address.IsSet()) Unreadable();
    ReadBlob(session_id, address, stored);
    value = &stored;
  }
  if (value->data_size > 0) {
    WriteStreamChecked(value->data.get(), static_cast<int32_t>(value->data_size), data, 20161);
  }
  descriptor.block_count = value->block_count;
  descriptor.uncompressed_size = value->uncompressed_size;
}

// A field without a modified entry keeps its address, so an update that leaves a BLOB alone does
// not rewrite its pages.
void TRZDiskBlobManager::FlushBlobs(int32_t session_id, uint8_t* record) {
  for (const int32_t field_no : BlobFieldNumbers()) {
    uint8_t* field = FieldBytes(record, field_no);
    CacheEntry* entry = FindEntry(field);
    if (entry == nullptr || !entry->modified) continue;
    TRZBlobAddress address = AddressOf(field);
    if (address.IsSet()) DeleteBlob(session_id, address);
    // For an empty value nothing is written: after DeleteBlob the address is (-1, -1), and a field
    // that had no stored value keeps its unset address.
    if (entry->value.uncompressed_size > 0) address = WriteBlob(session_id, entry->value);
    SetAddress(field, address);
    // Cleared first, because FreeEntry without force keeps a modified entry. From here on the
    // value is read from its pages.
    entry->modified = false;
    FreeEntry(field, false);
  }
}

void TRZDiskBlobManager::DeleteRecordBlobs(int32_t session_id, uint8_t* record) {
  for (const int32_t field_no : BlobFieldNumbers()) {
    if (TestBufferBit(field_no, record)) continue;
    uint8_t* field = FieldBytes(record, field_no);
    TRZBlobAddress address = AddressOf(field);
    if (address.IsSet()) {
      DeleteBlob(session_id, address);
      // Writing the unset address back makes a second call on the same buffer skip this field
      // instead of deleting twice.
      SetAddress(field, address);
    }
    // The record is going away, so its unsaved value must not be stored by a later flush and may
    // be dropped without force.
    if (CacheEntry* entry = FindEntry(field)) entry->modified = false;
  }
}

void TRZDiskBlobManager::RemoveAllBlobs(int32_t session_id) {
  if (!HasBlobFields()) return;
  EngineBlock record = NewKeyBuffer(records_.RecordSize());
  // Zeroed handle bytes name no cache entry, so the walk does not touch values that cursors have
  // waiting.
  std::memset(record.get(), 0, static_cast<size_t>(records_.RecordSize()));
  RecordRequest request;
  request.mode = kRequestNext;
  request.bof = true;
  request.record_buffer = record.get();
  for (;;) {
    records_.GetRecord(session_id, request);
    if (request.result != kRecordDelivered) break;
    DeleteRecordBlobs(session_id, record.get());
  }
  // Comes after the walk, because deleting shared items subtracts their sizes from this index.
  pages_.EmptyStorage(session_id);
}

void TRZDiskBlobManager::DropStorage(int32_t session_id) {
  if (!HasBlobFields()) return;
  RemoveAllBlobs(session_id);
  pages_.DropStorage(session_id);
}

// --- Values ---

TRZBlobAddress TRZDiskBlobManager::WriteBlob(int32_t session_id, const TRZBlobValue& value) {
  // With a data area of 4056 bytes, 4031 bytes still go to a shared page and 4032 become a large
  // value.
  return IsSmallBlob(value.data_size, store_.DataSize()) ? WriteSmall(session_id, value)
                                                         : WriteLarge(session_id, value);
}

TRZBlobAddress TRZDiskBlobManager::WriteSmall(int32_t session_id, const TRZBlobValue& value) {
  // The index counts an item with its header, so a value of 100 bytes with the 22-byte header
  // takes 122. DeleteSmall has to subtract the same amount.
  const auto amount = static_cast<int32_t>(value.data_size + kBlobItemHeaderSize);
  TRZLoadedPage page(store_);
  int32_t page_no = 0;
  TRZKeyPath entry;
  // The path to the page's index entry is kept for AddAmount below; for a new page, which has no
  // entry yet, it is cleared.
  if (pages_.FindPageWithRoom(session_id, amount, page_no, &entry)) {
    if (page.Load(session_id, page_no).PageType() != kBlobPageType) Unreadable();
  } else {
    page.Add(session_id, kBlobPageType);
    page_no = page->PageNumber();
    StoreLE16(page->GetData(), 0);
    entry.Clear();
  }
  const int16_t id = TRZSmallBlobPage(*page).AddItem(value);
  page.Release();
  pages_.AddAmount(session_id, amount, page_no, &entry);
  return {page_no, id};
}

// Fills the first page from offset 32 and further pages from 0, then writes the numbers of the
// data pages behind the data. With D = 4056, 10000 bytes split into 4024, 4056 and 1920, and the
// list starts at offset 1920 of the third page.
TRZBlobAddress TRZDiskBlobManager::WriteLarge(int32_t session_id, const TRZBlobValue& value) {
  const int32_t size = store_.DataSize();
  TRZLoadedPage first(store_);
  first.Add(session_id, kBlobPageType);
  const int32_t first_page = first->PageNumber();
  uint8_t* header = first->GetData();
  // Bytes 22 to 31 of the header, which locate the list, stay open until the data and the list are
  // written.
  StoreLE32(header + 2, static_cast<uint32_t>(value.block_count));
  StoreLE64(header + 6, value.data_size);
  StoreLE64(header + 14, value.uncompressed_size);
  first.Release();

  std::vector<int32_t> data_pages{first_page};
  TRZLoadedPage page(store_);
  page.Load(session_id, first_page);
  int32_t offset = kLargeBlobDataOffset;
  int64_t written = 0;
  while (written < value.data_size) {
    // A page is added only when more data is waiting, so data that ends exactly at a page's end
    // leaves offset equal to size for the test after the loop.
    if (offset == size) {
      page.Add(session_id, kBlobPageType);
      data_pages.push_back(page->PageNumber());
      offset = 0;
    }
    const auto chunk =
        static_cast<int32_t>(std::min<int64_t>(size - offset, value.data_size - written));
    std::memcpy(page->GetData() + offset, value.data.get() + written, static_cast<size_t>(chunk));
    page->SetDirty(true);
    offset += chunk;
    written += chunk;
  }
  // The list follows the data, on a new page when the data filled its last.
  if (offset == size) {
    // This page holds no data and therefore stays out of data_pages; OwnPages adds it back from
    // the list pages.
    page.Add(session_id, kBlobPageType);
    offset = 0;
  }
  const int32_t list_page = page->PageNumber();
  const auto list_offset = static_cast<uint16_t>(offset);
  for (const int32_t data_page : data_pages) {
    // A page number is not split across pages. With D = 4056 and offset 4054, the last two bytes
    // stay unused and the list goes on at offset 0 of a linked page.
    if (offset + 4 > size) {
      TRZLoadedPage next(store_);
      next.Add(session_id, kBlobPageType);
      SetNextLink(*page, next->PageNumber());
      page.Load(session_id, next->PageNumber());
      offset = 0;
    }
    StoreLE32(page->GetData() + offset, static_cast<uint32_t>(data_page));
    page->SetDirty(true);
    offset += 4;
  }
  page.Load(session_id, first_page);
  StoreLE32(page->GetData() + 22, static_cast<uint32_t>(list_page));
  StoreLE16(page->GetData() + 26, list_offset);
  StoreLE32(page->GetData() + 28, static_cast<uint32_t>(data_pages.size()));
  page->SetDirty(true);
  return {first_page, kLargeBlobId};
}

// Checks the header before following it, then collects the list. After false the caller must use
// neither value nor layout.
bool TRZDiskBlobManager::ReadLargeLayout(int32_t session_id, int32_t first_page,
                                         TRZBlobValue* value, LargeLayout& layout) {
  const int64_t size = store_.DataSize();
  const int64_t page_count = store_.GetPageCount();
  // Page 0 counts as outside, in line with an address whose page 0 means no stored value.
  auto in_file = [&](int64_t page_no) { return page_no > 0 && page_no < page_count; };
  if (!in_file(first_page)) return false;
  TRZLoadedPage page(store_);
  const uint8_t* header = page.Load(session_id, first_page).GetData();
  if (page->PageType() != kBlobPageType) return false;
  const int64_t data_size = LoadLE64(header + 6);
  const auto list_page = static_cast<int32_t>(LoadLE32(header + 22));
  const int32_t list_offset = LoadLE16(header + 26);
  // For a list length of 3 and D = 4056 the bounds below admit data sizes from 8081 to 12136.
  // Capping the length at the file's page count also bounds the loop that reads the list.
  const auto list_length = static_cast<int32_t>(LoadLE32(header + 28));
  // The data fills the first page from offset 32 and every other page
  // whole: n pages hold more than (n - 1) D - 32 and at most n D - 32 bytes.
  if (list_length < 2 || list_length > page_count || !in_file(list_page) || list_offset > size ||
      data_size <= (list_length - 1) * size - kLargeBlobDataOffset ||
      data_size > list_length * size - kLargeBlobDataOffset) {
    return false;
  }
  // Taken now because header points into the first page, which the next Load replaces.
  if (value != nullptr) {
    value->block_count = static_cast<int32_t>(LoadLE32(header + 2));
    value->data_size = data_size;
    value->uncompressed_size = LoadLE64(header + 14);
  }
  layout = {};
  int32_t offset = list_offset;
  page.Load(session_id, list_page);
  layout.list_pages.push_back(list_page);
  while (static_cast<int32_t>(layout.data_pages.size()) < list_length) {
    if (offset + 4 > size) {
      const int32_t next = NextLink(*page);
      // The first list page may hold no number at all: 8078 bytes end at offset 4054 of the second
      // page, too late for an entry. Each later one gives at least one, so more list pages than
      // that means the links run in a circle.
      if (!in_file(next) || layout.list_pages.size() > layout.data_pages.size() + 1) return false;
      page.Load(session_id, next);
      layout.list_pages.push_back(next);
      offset = 0;
    }
    if (page->PageType() != kBlobPageType) return false;
    const auto data_page = static_cast<int32_t>(LoadLE32(page->GetData() + offset));
    if (!in_file(data_page)) return false;
    layout.data_pages.push_back(data_page);
    offset += 4;
  }
  // Sorted in a copy, since data_pages must keep the order of the data. A page listed twice is
  // refused; otherwise DeleteLarge would remove it twice.
  std::vector<int32_t> sorted = layout.data_pages;
  std::sort(sorted.begin(), sorted.end());
  return layout.data_pages.front() == first_page &&
         std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

// Goes by the address bytes alone, without testing the NULL bit. An address with item ID 255 adds
// nothing, even if its pages would read as a large value.
std::vector<int32_t> TRZDiskBlobManager::LargeValuePages(int32_t session_id,
                                                         const uint8_t* record) {
  std::vector<int32_t> pages;
  for (int32_t field_no : BlobFieldNumbers()) {
    const TRZBlobAddress address =
        AddressOf(record + fields_.FieldDefs().GetFieldDef(field_no).MemoryOffset());
    LargeLayout layout;
    if (!address.IsSet() || address.item_id != kLargeBlobId ||
        !ReadLargeLayout(session_id, address.page_no, nullptr, layout)) {
      continue;
    }
    const std::vector<int32_t> own = layout.OwnPages();
    pages.insert(pages.end(), own.begin(), own.end());
  }
  return pages;
}

// Needs the layout and data_size from the same successful ReadLargeLayout call: its size bounds
// make the last chunk, 1920 of 10000 bytes for D = 4056, end within the last page.
void TRZDiskBlobManager::ReadLargeData(int32_t session_id, const LargeLayout& layout,
                                       TRZBlobValue& value) {
  const int32_t size = store_.DataSize();
  value.data = NewBlobData(value.data_size);
  TRZLoadedPage page(store_);
  int64_t read = 0;
  int32_t offset = kLargeBlobDataOffset;
  for (const int32_t data_page : layout.data_pages) {
    if (read == value.data_size) break;
    if (page.Load(session_id, data_page).PageType() != kBlobPageType) Unreadable();
    const auto chunk =
        static_cast<int32_t>(std::min<int64_t>(size - offset, value.data_size - read));
    std::memcpy(value.data.get() + read, page->GetData() + offset, static_cast<size_t>(chunk));
    read += chunk;
    offset = 0;
  }
}

bool TRZDiskBlobManager::ReadSmall(int32_t session_id, const TRZBlobAddress& address,
                                   TRZBlobValue& value) {
  if (address.page_no <= 0 || address.page_no >= store_.GetPageCount()) return false;
  TRZLoadedPage page(store_);
  if (page.Load(session_id, address.page_no).PageType() != kBlobPageType) return false;
  return TRZSmallBlobPage(*page).ReadItem(address.item_id, value);
}

// A shared page's bytes read as a header may lead to pages that fail to load, so an exception here
// means "not large" and the address is tried as an item.
bool TRZDiskBlobManager::AmbiguousIsLarge(int32_t session_id, int32_t page_no,
                                          LargeLayout& layout) {
  try {
    return ReadLargeLayout(session_id, page_no, nullptr, layout);
  } catch (const ERZException&) {
    return false;
  }
}

void TRZDiskBlobManager::ReadBlob(int32_t session_id, const TRZBlobAddress& address,
                                  TRZBlobValue& value) {
  LargeLayout layout;
  const bool large =
      address.item_id == kLargeBlobId || (address.item_id == kAmbiguousBlobId &&
                                          AmbiguousIsLarge(session_id, address.page_no, layout));
  if (large) {
    // An ambiguous address is laid out a second time here, because the first pass only decided the
    // kind and did not fill in value.
    if (!ReadLargeLayout(session_id, address.page_no, &value, layout)) Unreadable();
    ReadLargeData(session_id, layout, value);
    return;
  }
  if (!ReadSmall(session_id, address, value)) Unreadable();
}

void TRZDiskBlobManager::DeleteSmall(int32_t session_id, const TRZBlobAddress& address) {
  if (address.page_no <= 0 || address.page_no >= store_.GetPageCount()) {
    throw ERZException(20171, "Cannot find blob field");
  }
  TRZLoadedPage page(store_);
  if (page.Load(session_id, address.page_no).PageType() != kBlobPageType) {
    throw ERZException(20171, "Cannot find blob field");
  }
  TRZSmallBlobPage view(*page);
  const int32_t freed = view.DeleteItem(address.item_id);
  // Asked while the page is still held, since view works on that page.
  const bool emptied = view.ItemCount() == 0;
  page.Release();
  if (emptied) store_.RemovePage(session_id, address.page_no);
  // Runs for a removed page as well, so that its index entry does not outlive it. Deleting the
  // 100-byte item beside a 50-byte one takes off 122 and leaves 72.
  pages_.SubtractAmount(session_id, freed, address.page_no);
}

// The list usually starts on the last data page, which must be counted once. For D = 4056, 10000
// bytes own three pages; 8080 bytes own two data pages and a separate list page.
std::vector<int32_t> TRZDiskBlobManager::LargeLayout::OwnPages() const {
  std::vector<int32_t> pages = data_pages;
  for (const int32_t list_page : list_pages) {
    if (std::find(data_pages.begin(), data_pages.end(), list_page) == data_pages.end()) {
      pages.push_back(list_page);
    }
  }
  return pages;
}

// The index is left alone, because WriteLarge adds no amount for its pages.
void TRZDiskBlobManager::DeleteLarge(int32_t session_id, const LargeLayout& layout) {
  for (const int32_t page_no : layout.OwnPages()) store_.RemovePage(session_id, page_no);
}

void TRZDiskBlobManager::DeleteBlob(int32_t session_id, TRZBlobAddress& address) {
  LargeLayout layout;
  if (address.item_id == kLargeBlobId) {
    if (!ReadLargeLayout(session_id, address.page_no, nullptr, layout)) Unreadable();
    DeleteLarge(session_id, layout);
  } else if (address.item_id == kAmbiguousBlobId &&
             AmbiguousIsLarge(session_id, address.page_no, layout)) {
    DeleteLarge(session_id, layout);
  } else {
    DeleteSmall(session_id, address);
  }
  // Reached only when the delete succeeded; after an exception the caller's address is unchanged.
  address = {-1, -1};
}

}  // namespace rz
