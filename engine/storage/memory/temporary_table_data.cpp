#include "engine/storage/memory/temporary_table_data.h"

#include "engine/base/rz_exception.h"
#include "engine/storage/temporary_page_manager.h"
#include "engine/storage/temporary_record_manager.h"

namespace rz {

TRZTemporaryTableData::TRZTemporaryTableData(TRZDatabaseData& database, std::string table_name,
                                             bool memory_only)
    : TRZInProcessTableData(database, std::move(table_name), memory_only,
                            std::make_unique<TRZTemporaryPageManager>(memory_only)) {}

void TRZTemporaryTableData::CheckHasFields(const TRZCursor& /*cursor*/) {
  throw ERZException(10132, "Error creating table - no fields were specified");
}

void TRZTemporaryTableData::CreateRecordManager() {
  SetRecordManager(nullptr);
  SetRecordManager(std::make_unique<TRZTemporaryRecordManager>(
      GetMemoryRecordSize(), kWriteBufferCapacity, kGrowthStep, MemoryOnly()));
}

void TRZTemporaryTableData::CreateBlobStream() {
  blob_stream_.reset();
  if (!FieldManager().CheckBlobFields()) return;
  if (MemoryOnly()) {
    blob_stream_ = std::make_unique<TRZMemoryStream>();
  } else {
    blob_stream_ = std::make_unique<TRZTemporaryStream>(false);
  }
}

void TRZTemporaryTableData::EmptyTable(TRZCursor* cursor) {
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
  cursor.SetCurrentAddress(OrdinalToRecordAddress(rec_no < 2 ? 0 : rec_no - 1));
}

int64_t TRZTemporaryTableData::GetPhysicalRecNo(TRZCursor& cursor) {
  return RecordAddressToOrdinal(cursor.CurrentAddress()) + 1;
}

}  // namespace rz
