#pragma once

#include <cstdint>
#include <string>

#include "engine/storage/memory/in_process_table_data.h"

namespace rz {

class TRZMemoryRecordManager;

// A table of the MEMORY database: records in slots (the record ID is the
// slot), changed and deleted in place.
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
  void SetPhysicalRecNo(TRZCursor& cursor, int64_t rec_no) override;
  int64_t GetPhysicalRecNo(TRZCursor& cursor) override;

  // The slot of the n-th (0-based) record in slot order; -1 when none.
  int32_t GetRecordIdOfSlotOrdinal(int64_t n) const;
  // The 1-based ordinal of a used slot among the used slots.
  int64_t GetSlotOrdinal(int32_t slot) const;

 protected:
  void CheckHasFields(const TRZCursor& cursor) override;
  bool StoreNewRecord(TRZCursor& cursor) override;

 private:
  TRZMemoryRecordManager& Records() const;
};

}  // namespace rz
