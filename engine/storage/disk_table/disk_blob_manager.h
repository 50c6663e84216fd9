#pragma once

// The BLOB store of a disk table (page formats in blob_page.h) and its
// cache of values that cursors wrote but have not stored yet.
//
// A BLOB field of a memory record holds the value's address (int32 page,
// int16 item ID) and a 4-byte handle of a cache entry, 0 for none; the
// stored record holds only the address. Page 0 or -1 means no stored
// value; item ID -1 a large value, any other ID an item of a shared page.
// A handle counts only when it names an entry of this manager's cache, so
// a stale handle in a buffer is never followed.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/compression/compressed_blob_stream.h"
#include "engine/storage/disk_table/blob_page.h"
#include "engine/storage/disk_table/page_index.h"
#include "engine/storage/page_manager.h"
#include "engine/storage/record_manager.h"
#include "platform/rtl/stream.h"

namespace rz {

class TRZBaseFieldManager;
class TRZLocalBLOBStream;

struct TRZBlobAddress {
  int32_t page_no = -1;
  int16_t item_id = -1;
  bool IsSet() const { return page_no != 0 && page_no != -1; }
};

class TRZDiskBlobManager {
 public:
  // The store, record manager and field manager are borrowed.
  TRZDiskBlobManager(TRZPageManager& store, TRZBaseRecordManager& records,
                     TRZBaseFieldManager& fields);

  void CreateStorage() { pages_.CreateStorage(kSystemSessionId); }
  // The tree's root in the table's metadata stream.
  void SaveRoot(plat::TStream& stream) const { pages_.SaveRoot(stream); }
  void LoadRoot(plat::TStream& stream) { pages_.LoadRoot(stream); }
  // Deletes the value of every record's BLOB fields and empties the tree;
  // nothing for a table without BLOB fields.
  void RemoveAllBlobs(int32_t session_id);
  void DropStorage(int32_t session_id);

  // Caches the value of a writable stream for the field; an empty
  // value makes the field NULL.
  void SetBlobFromStream(uint8_t* record, int32_t field_no, TRZLocalBLOBStream& stream);
  // Writes the field's stored bytes into data and their counts into the
  // descriptor (both 0 for NULL); 20162 for a value that cannot be loaded.
  // The record is not changed: a stored value is not cached.
  void ReadBlobToStream(int32_t session_id, const uint8_t* record, plat::TStream& data,
                        TRZBLOBDescriptor& descriptor, int32_t field_no);
  // Drops the field's cached value; a modified one only when forced.
  void FreeCachedBlob(uint8_t* record, int32_t field_no, bool force);
  // Stores every modified cached value of the record, writing the new
  // addresses into it; before the record is inserted or updated.
  void FlushBlobs(int32_t session_id, uint8_t* record);
  // Deletes the stored values of the record's non-NULL BLOB fields.
  void DeleteRecordBlobs(int32_t session_id, uint8_t* record);

  // The value operations. Write never gives item ID 255; read raises 20162
  // for a value that is not there or whose pages do not add up; delete
  // frees only pages it has checked to be the value's, and leaves the
  // address (-1, -1).
  TRZBlobAddress WriteBlob(int32_t session_id, const TRZBlobValue& value);
  void ReadBlob(int32_t session_id, const TRZBlobAddress& address, TRZBlobValue& value);
  void DeleteBlob(int32_t session_id, TRZBlobAddress& address);

  // Every page the stored large values of the record's BLOB fields own
  // (data and page-list pages), for checkers that account for each page of
  // the file; a value that does not read as large adds nothing.
  std::vector<int32_t> LargeValuePages(int32_t session_id, const uint8_t* record);

  int32_t CachedCount() const { return static_cast<int32_t>(cache_.size()); }
  TRZBTreeBlobPageIndex& Pages() { return pages_; }

 private:
  struct CacheEntry {
    TRZBlobValue value;
    bool modified = false;
  };
  // The pages of a large value, checked against the file.
  struct LargeLayout {
    std::vector<int32_t> data_pages;
    std::vector<int32_t> list_pages;
    // The data pages and the list pages that are not data pages.
    std::vector<int32_t> OwnPages() const;
  };

  bool HasBlobFields() const;
  std::vector<int32_t> BlobFieldNumbers() const;
  uint8_t* FieldBytes(uint8_t* record, int32_t field_no) const;
  static TRZBlobAddress AddressOf(const uint8_t* field);
  static void SetAddress(uint8_t* field, const TRZBlobAddress& address);
  CacheEntry* FindEntry(const uint8_t* field);
  CacheEntry& NewEntry(uint8_t* field);
  void FreeEntry(uint8_t* field, bool force);

  TRZBlobAddress WriteSmall(int32_t session_id, const TRZBlobValue& value);
  TRZBlobAddress WriteLarge(int32_t session_id, const TRZBlobValue& value);
  // Reads the large value's header and page list, checking every number;
  // false (nothing read) when the first page does not hold one.
  bool ReadLargeLayout(int32_t session_id, int32_t first_page, TRZBlobValue* value,
                       LargeLayout& layout);
  void ReadLargeData(int32_t session_id, const LargeLayout& layout, TRZBlobValue& value);
  bool ReadSmall(int32_t session_id, const TRZBlobAddress& address, TRZBlobValue& value);
  void DeleteSmall(int32_t session_id, const TRZBlobAddress& address);
  void DeleteLarge(int32_t session_id, const LargeLayout& layout);
  // Whether an address of item ID 255 holds a large value: the pages must
  // add up as one, else it is taken for a shared page's item.
  bool AmbiguousIsLarge(int32_t session_id, int32_t page_no, LargeLayout& layout);

  TRZPageManager& store_;
  TRZBaseFieldManager& fields_;
  TRZBaseRecordManager& records_;
  std::map<uint32_t, std::unique_ptr<CacheEntry>> cache_;
  uint32_t last_handle_ = 0;
  TRZBTreeBlobPageIndex pages_;
};

}  // namespace rz
