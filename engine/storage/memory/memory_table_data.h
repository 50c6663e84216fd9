#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/memory/in_process_table_data.h"

namespace rz {

class TRZMemoryRecordManager;

// A table of the MEMORY database: records in slots (the record ID is the
// slot), changed and deleted in place. A BLOB value is a block of the
// table's own (int32 block count, int64 size, then the compressed block
// chain); the record's field holds the block's 32-bit handle, which unlike
// an address fits the field on every platform. A record owns its blocks:
// an update frees the values it replaced, a delete all of them.
class TRZMemoryTableData : public TRZInProcessTableData {
 public:
  static constexpr int32_t kGrowthStep = 1000;

  TRZMemoryTableData(TRZDatabaseData& database, std::string table_name);

  void CreateRecordManager() override;
  void EmptyTable(TRZCursor* cursor) override;
  // Slots may have gaps: IDs reach the highest used slot.
  int64_t GetRecordIdLimit(int32_t session_id) override;
  int64_t RecordAddressToRecordId(const TRZRecordAddress& address) override;
  TRZRecordAddress RecordIdToRecordAddress(int64_t record_id) override;
  // Removes the cursor's current record; the cursor moves to the next
  // visible record, else the prior one, else before the first.
  bool DeleteRecord(TRZCursor& cursor) override;
  // Rewrites the current record from the record buffer (the old values in
  // the old-record buffer re-key the indexes).
  bool UpdateRecord(TRZCursor& cursor) override;
  void FreeCachedBlob(uint8_t* record, int32_t field_no) override;
  void SetPhysicalRecNo(TRZCursor& cursor, int64_t rec_no) override;
  int64_t GetPhysicalRecNo(TRZCursor& cursor) override;

  // The slot of the n-th (0-based) record in slot order; -1 when none.
  int32_t GetRecordIdOfSlotOrdinal(int64_t n) const;
  // The 1-based ordinal of a used slot among the used slots.
  int64_t GetSlotOrdinal(int32_t slot) const;
  // BLOB values held.
  int32_t BlobBlockCount() const;

 protected:
  void CheckHasFields(const TRZCursor& cursor) override;
  bool StoreNewRecord(TRZCursor& cursor) override;
  void LoadBlob(const uint8_t* field, plat::TStream& data, TRZBLOBDescriptor& descriptor) override;
  void StoreBlob(uint8_t* field, TRZLocalBLOBStream& value) override;

 private:
  static constexpr int32_t kBlobHeadSize = 12;

  TRZMemoryRecordManager& Records() const;
  // The block of a handle; 10112 for one that holds none.
  const std::vector<uint8_t>& BlobBlock(uint32_t handle) const;
  void FreeBlobHandle(uint32_t handle);
  // Frees the record's blocks that keep_from does not hold too.
  void FreeReplacedBlobs(const uint8_t* record, const uint8_t* keep_from);

  std::vector<std::vector<uint8_t>> blob_blocks_;  // handle n is entry n - 1
  std::vector<uint32_t> free_handles_;
};

}  // namespace rz
