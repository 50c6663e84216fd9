#include "engine/storage/memory/memory_table_data.h"

#include <bit>
#include <mutex>

#include "engine/base/rz_exception.h"
#include "engine/storage/cursor/record_bitmap.h"
#include "engine/storage/database_data.h"
#include "engine/storage/memory_page_manager.h"
#include "engine/storage/memory_record_manager.h"

namespace rz {

using Guard = std::lock_guard<plat::CriticalSection>;

TRZMemoryTableData::TRZMemoryTableData(TRZDatabaseData& database, std::string table_name)
    : TRZInProcessTableData(database, std::move(table_name), true,
                            std::make_unique<TRZMemoryPageManager>()) {}

void TRZMemoryTableData::CheckHasFields(const TRZCursor& cursor) {
  if (cursor.DesignState()) return;
  throw ERZException(10025, "Error creating table - no fields were specified");
}

void TRZMemoryTableData::CreateRecordManager() {
  SetRecordManager(nullptr);
  const TRZFieldDefs& fields = FieldManager().FieldDefs();
  const int32_t size = fields.GetCount() == 0 ? 0 : GetMemoryRecordSize();
  SetRecordManager(std::make_unique<TRZMemoryRecordManager>(size, kGrowthStep, size == 0));
}

TRZMemoryRecordManager& TRZMemoryTableData::Records() const {
  return static_cast<TRZMemoryRecordManager&>(*RecordManager());
}

void TRZMemoryTableData::EmptyTable(TRZCursor* cursor) {
  Guard guard(Database().DatabaseLock());
  TRZTableData::EmptyTable(cursor);
  RecordManager()->RemoveAllRecords(kSystemSessionId);
  ApplyChanges(kSystemSessionId);
}

int64_t TRZMemoryTableData::GetRecordIdLimit(int32_t /*session_id*/) {
  return RecordManager()->RecordCount() == 0 ? 0 : int64_t{Records().HighestSlot()} + 1;
}

int64_t TRZMemoryTableData::RecordAddressToRecordId(const TRZRecordAddress& address) {
  return address.page_no;
}

TRZRecordAddress TRZMemoryTableData::RecordIdToRecordAddress(int64_t record_id) {
  return SlotToRecordAddress(static_cast<int32_t>(record_id));
}

bool TRZMemoryTableData::StoreNewRecord(TRZCursor& cursor) {
  if (!TRZInProcessTableData::StoreNewRecord(cursor)) return false;
  TRZRecordAddress address = cursor.CurrentAddress();
  address.slot = 0;
  cursor.SetCurrentAddress(address);
  return true;
}

bool TRZMemoryTableData::DeleteRecord(TRZCursor& cursor) {
  Guard guard(Database().DatabaseLock());
  TRZRecordBitmap* bitmap = cursor.Bitmap();
  const bool bitmap_current =
      bitmap != nullptr && bitmap->Valid() && !bitmap->IsOutdated() && !cursor.HasKeyFields();
  const TRZRecordAddress doomed = cursor.CurrentAddress();
  // Where the cursor goes afterwards: the next visible record, else the
  // prior one. Reading moves the buffer, so the record is kept aside.
  std::vector<uint8_t> record(cursor.RecordBuffer(),
                              cursor.RecordBuffer() + cursor.MemoryRecordSize());
  cursor.SavePosition();
  bool found = GetRecord(cursor, kRequestNext) == kRecordDelivered;
  TRZRecordAddress next = cursor.CurrentAddress();
  if (!found) {
    cursor.RestorePosition();
    cursor.SavePosition();
    found = GetRecord(cursor, kRequestPrior) == kRecordDelivered;
    next = cursor.CurrentAddress();
  }
  cursor.RestorePosition();
  std::copy(record.begin(), record.end(), cursor.RecordBuffer());
  cursor.SetCurrentAddress(doomed);

  IndexManager().DeleteRecordFromIndexes(cursor);
  TRZRecordAddress address = doomed;
  const bool deleted = RecordManager()->DeleteRecord(cursor.SessionId(), address);
  if (bitmap != nullptr && bitmap->Valid()) {
    bitmap->ExcludeRecord(doomed);
    if (bitmap_current && bitmap->Valid()) bitmap->SetStamp(RecordManager()->ChangeCounter());
  }
  if (found) {
    cursor.SetCurrentAddress(next);
    cursor.SetBofEof(false, false);
  } else {
    cursor.SetBofEof(true, false);
  }
  ApplyChanges(cursor.SessionId());
  return deleted;
}

bool TRZMemoryTableData::UpdateRecord(TRZCursor& cursor) {
  Guard guard(Database().DatabaseLock());
  IndexManager().UpdateRecordInIndexes(cursor);
  if (!RecordManager()->UpdateRecord(cursor.SessionId(), cursor.RecordBuffer(),
                                     cursor.CurrentAddress())) {
    return false;
  }
  FinishRecordChange(cursor);
  return true;
}

int32_t TRZMemoryTableData::GetRecordIdOfSlotOrdinal(int64_t n) const {
  const TRZMemoryRecordManager& records = Records();
  if (n < 0 || n >= records.RecordCount()) return -1;
  if (records.Dense()) return static_cast<int32_t>(n);
  const uint8_t* map = records.SlotMap();
  int64_t seen = 0;
  int32_t byte = 0;
  // A set bit marks a free slot: a byte holds 8 - popcount used slots.
  while (seen + (8 - std::popcount(map[byte])) <= n) seen += 8 - std::popcount(map[byte++]);
  for (int32_t slot = byte * 8;; ++slot) {
    if (records.SlotUsed(slot) && seen++ == n) return slot;
  }
}

int64_t TRZMemoryTableData::GetSlotOrdinal(int32_t slot) const {
  const TRZMemoryRecordManager& records = Records();
  if (records.Dense()) return int64_t{slot} + 1;
  const uint8_t* map = records.SlotMap();
  int64_t used = 0;
  for (int32_t byte = 0; byte < slot / 8; ++byte) used += 8 - std::popcount(map[byte]);
  for (int32_t s = slot / 8 * 8; s <= slot; ++s) used += records.SlotUsed(s) ? 1 : 0;
  return used;
}

void TRZMemoryTableData::SetPhysicalRecNo(TRZCursor& cursor, int64_t rec_no) {
  const int32_t slot = GetRecordIdOfSlotOrdinal(rec_no - 1);
  if (slot != -1) cursor.SetCurrentAddress(SlotToRecordAddress(slot));
}

int64_t TRZMemoryTableData::GetPhysicalRecNo(TRZCursor& cursor) {
  return GetSlotOrdinal(cursor.CurrentAddress().page_no);
}

}  // namespace rz
