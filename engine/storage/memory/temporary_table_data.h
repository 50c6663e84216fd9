#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/rz_stream.h"
#include "engine/storage/memory/in_process_table_data.h"

namespace rz {

// A table of the TEMP database: records are only ever appended (one by one)
// or removed all at once, so update and delete refuse. BLOB values are
// entries appended to one stream per table (int32 block count, int64
// uncompressed size, int64 data length, then the value's compressed block
// chain, little-endian); the record's 8-byte field holds the entry's
// position. Entries are never reclaimed before the table is emptied.
class TRZTemporaryTableData : public TRZInProcessTableData {
 public:
  static constexpr int32_t kWriteBufferCapacity = 10;
  static constexpr int32_t kGrowthStep = 1000;
  static constexpr int32_t kBlobEntryHeadSize = 20;

  TRZTemporaryTableData(TRZDatabaseData& database, std::string table_name, bool memory_only);

  void CreateRecordManager() override;
  // Its record store counts no changes; inserts move index pages all the
  // same, so the table counts them itself.
  int32_t ChangeCounter() const override { return change_counter_; }
  bool InsertRecord(TRZCursor& cursor) override;
  // Removes every record and BLOB entry.
  void EmptyTable(TRZCursor* cursor) override;
  int64_t RecordAddressToRecordId(const TRZRecordAddress& address) override;
  TRZRecordAddress RecordIdToRecordAddress(int64_t record_id) override;
  bool DeleteRecord(TRZCursor&) override { return false; }
  bool UpdateRecord(TRZCursor&) override { return false; }
  void SetPhysicalRecNo(TRZCursor& cursor, int64_t rec_no) override;
  int64_t GetPhysicalRecNo(TRZCursor& cursor) override;

  // The stream of BLOB entries; null for a table without BLOB fields.
  TRZStream* BlobStream() const { return blob_stream_.get(); }

 protected:
  void CheckHasFields(const TRZCursor& cursor) override;
  void LoadBlob(const uint8_t* field, plat::TStream& data, TRZBLOBDescriptor& descriptor) override;
  void StoreBlob(uint8_t* field, TRZLocalBLOBStream& value) override;
  void AfterLayout() override { CreateBlobStream(); }

 private:
  // A new empty stream when the table has BLOB fields, else none.
  void CreateBlobStream();

  std::unique_ptr<TRZStream> blob_stream_;
  int32_t change_counter_ = 0;
};

}  // namespace rz
