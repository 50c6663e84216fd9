/*
 * Implements append-only tables whose BLOB values go to the end of one stream, in memory or in a
 * temporary stream according to the memory-only flag. A record's field keeps the position of its
 * entry, so records and stream are only valid together. The stream is made once the layout is
 * known and replaced when the table is emptied. Record IDs are plain ordinals, as no single record
 * can be removed.
 */
#include "engine/storage/memory/temporary_table_data.h"

#include <cstring>
#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/storage/local_blob_stream.h"
#include "engine/storage/sealed_stream.h"
#include "engine/storage/temporary_page_manager.h"
#include "engine/storage/temporary_record_manager.h"

namespace rz {

TRZTemporaryTableData::TRZTemporaryTableData(TRZDatabaseData& database, std::string table_name,
                                             bool memory_only)
    : TRZInProcessTableData(database, std::move(table_name), memory_only,
                            std::make_unique<TRZTemporaryPageManager>(memory_only)) {}

// Throws on every call, with no exception for design state as MEMORY tables have.
void TRZTemporaryTableData::CheckHasFields(const TRZCursor& /*cursor*/) {
  throw ERZException(10132, "Error creating table - no fields were specified");
}

void TRZTemporaryTableData::CreateRecordManager() {
  SetRecordManager(nullptr);
  SetRecordManager(std::make_unique<TRZTemporaryRecordManager>(
      GetMemoryRecordSize(), kWriteBufferCapacity, kGrowthStep, MemoryOnly()));
}

// Drops the old stream first, so a table whose BLOB fields are gone ends up with none; LoadBlob
// and StoreBlob then throw.
void TRZTemporaryTableData::CreateBlobStream() {
  blob_stream_.reset();
  if (!FieldManager().CheckBlobFields()) return;
  if (MemoryOnly()) {
    blob_stream_ = std::make_unique<TRZMemoryStream>();
  } else {
    blob_stream_ = NewSealedTemporaryStream(false);
  }
}

bool TRZTemporaryTableData::InsertRecord(TRZCursor& cursor) {
  // Counted before the attempt, so an insert that fails also moves the counter.
  ++change_counter_;
  return TRZInProcessTableData::InsertRecord(cursor);
}

void TRZTemporaryTableData::EmptyTable(TRZCursor* cursor) {
  ++change_counter_;
  // The new stream makes every position held in the old records meaningless, so the records have
  // to go in the same call.
  CreateBlobStream();
  TRZTableData::EmptyTable(cursor);
  RecordManager()->RemoveAllRecords(kSystemSessionId);
  ApplyChanges(kSystemSessionId);
}

int64_t TRZTemporaryTableData::RecordAddressToRecordId(const TRZRecordAddress& address) {
  return RecordAddressToOrdinal(address);
}

TRZRecordAddress TRZTemporaryTableData::RecordIdToRecordAddress(int64_t record_id) {
  return OrdinalToRecordAddress(record_id);
}

void TRZTemporaryTableData::SetPhysicalRecNo(TRZCursor& cursor, int64_t rec_no) {
  // Record numbers are 1-based and ordinals 0-based: 5 becomes ordinal 4, while 1, 0 and negative
  // numbers all lead to the first record.
  cursor.SetCurrentAddress(OrdinalToRecordAddress(rec_no < 2 ? 0 : rec_no - 1));
}

int64_t TRZTemporaryTableData::GetPhysicalRecNo(TRZCursor& cursor) {
  return RecordAddressToOrdinal(cursor.CurrentAddress()) + 1;
}

// Reads in the order StoreBlob writes: count, uncompressed size, data length, data. This moves the
// shared stream's position, so a store cannot assume it still stands at the end.
void TRZTemporaryTableData::LoadBlob(const uint8_t* field, plat::TStream& data,
                                     TRZBLOBDescriptor& descriptor) {
  if (blob_stream_ == nullptr) throw ERZException(10140, "Nil pointer occured");
  int64_t position = 0;
  std::memcpy(&position, field, 8);
  SeekStreamChecked(*blob_stream_, 10141, position);
  int32_t block_count = 0;
  int64_t length = 0;
  ReadStreamChecked(&block_count, 4, *blob_stream_, 10142);
  ReadStreamChecked(&descriptor.uncompressed_size, 8, *blob_stream_, 10142);
  ReadStreamChecked(&length, 8, *blob_stream_, 10142);
  descriptor.block_count = block_count;
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  ReadStreamChecked(bytes.data(), static_cast<int32_t>(length), *blob_stream_, 10142);
  WriteStreamChecked(bytes.data(), static_cast<int32_t>(length), data, 10142);
}

void TRZTemporaryTableData::StoreBlob(uint8_t* field, TRZLocalBLOBStream& value) {
  if (blob_stream_ == nullptr) throw ERZException(10144, "Nil pointer occured");
  // The end is the new entry's position. A first value with 100 data bytes sits at 0 and takes 120
  // bytes with its 20-byte head, so the next one starts at 120.
  const int64_t position = blob_stream_->Seek(0, plat::SeekOrigin::kEnd);
  if (position != blob_stream_->GetSize()) {
    throw ERZException::CreateFmt(10422,
                                  "Cannot set stream position to %d. Position = %d, Size = %d",
                                  position, position, blob_stream_->GetSize());
  }
  TRZStream& data = value.Underlying();
  const auto block_count = static_cast<int32_t>(value.Descriptor().block_count);
  const int64_t uncompressed = value.Descriptor().uncompressed_size;
  const int64_t length = data.GetSize();
  WriteStreamChecked(&block_count, 4, *blob_stream_, 10145);
  WriteStreamChecked(&uncompressed, 8, *blob_stream_, 10145);
  WriteStreamChecked(&length, 8, *blob_stream_, 10145);
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  data.SetPosition(0);
  ReadStreamChecked(bytes.data(), static_cast<int32_t>(length), data, 10145);
  WriteStreamChecked(bytes.data(), static_cast<int32_t>(length), *blob_stream_, 10145);
  // The field is set last, so it does not point to an entry whose writing failed.
  std::memcpy(field, &position, 8);
}

}  // namespace rz
