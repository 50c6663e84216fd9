/*
 * Keeps the rows of a MEMORY table in numbered slots and its BLOB values in a handle table beside
 * them. A store puts a handle into the record's field, a load follows it back to the block, and
 * update and delete release the handles the record no longer holds. Deletes leave gaps between
 * slots, so physical record numbers are worked out by counting used slots in the record manager's
 * bitmap. Changes to indexes, records and blocks belong together, which is why delete, update and
 * emptying run under the database lock.
 */
#include "engine/storage/memory/memory_table_data.h"

#include <bit>
#include <cstring>
#include <mutex>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/base/rz_stream.h"
#include "engine/storage/database_data.h"
#include "engine/storage/local_blob_stream.h"
#include "engine/storage/memory_page_manager.h"
#include "engine/storage/memory_record_manager.h"
#include "engine/storage/record_bitmap.h"

namespace rz {

using Guard = std::lock_guard<plat::CriticalSection>;

TRZMemoryTableData::TRZMemoryTableData(TRZDatabaseData& database, std::string table_name)
    : TRZInProcessTableData(database, std::move(table_name), true,
                            std::make_unique<TRZMemoryPageManager>()) {}

// Does not look at the fields itself: it throws for whatever table it is called on, unless the
// cursor is in design state.
void TRZMemoryTableData::CheckHasFields(const TRZCursor& cursor) {
  if (cursor.DesignState()) return;
  throw ERZException(10025, "Error creating table - no fields were specified");
}

// A table without fields gets record size 0 and the design flag; without that flag the record
// manager's constructor would throw 10011.
void TRZMemoryTableData::CreateRecordManager() {
  SetRecordManager(nullptr);
  const TRZFieldDefs& fields = FieldManager().FieldDefs();
  const int32_t size = fields.GetCount() == 0 ? 0 : GetMemoryRecordSize();
  SetRecordManager(std::make_unique<TRZMemoryRecordManager>(size, kGrowthStep, size == 0));
}

// The cast relies on CreateRecordManager having installed the manager, so one must exist before
// this is called.
TRZMemoryRecordManager& TRZMemoryTableData::Records() const {
  return static_cast<TRZMemoryRecordManager&>(*RecordManager());
}

// Both handle lists must be cleared together: a handle left in free_handles_ would make the next
// StoreBlob write to an entry that blob_blocks_ no longer has.
void TRZMemoryTableData::EmptyTable(TRZCursor* cursor) {
  Guard guard(Database().DatabaseLock());
  TRZTableData::EmptyTable(cursor);
  blob_blocks_.clear();
  free_handles_.clear();
  RecordManager()->RemoveAllRecords(kSystemSessionId);
  ApplyChanges(kSystemSessionId);
}

// The limit is exclusive: with used slots 0, 2, 3 and 9 it is 10, not 4. The count is tested first
// because the highest slot is 0 both for an empty table and for one whose only record is in slot
// 0.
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
  // The bytes are copied up front because the BLOB handles are needed after the index and record
  // steps, when the cursor's buffer need not hold this record any more.
  const std::vector<uint8_t> record(cursor.RecordBuffer(),
                                    cursor.RecordBuffer() + cursor.MemoryRecordSize());
  const DeletePlan plan = PlanDelete(cursor);
  IndexManager().DeleteRecordFromIndexes(cursor);
  // Works on a copy, since the record manager may change the address it is given, while
  // FinishDelete still needs the plan as it was made.
  TRZRecordAddress address = plan.doomed;
  const bool deleted = RecordManager()->DeleteRecord(cursor.SessionId(), address);
  if (deleted) FreeReplacedBlobs(record.data(), nullptr);
  FinishDelete(cursor, plan);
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
  // Runs only once the new record is stored; a handle that is the same in the old and new buffers
  // survives, so an untouched BLOB is not lost.
  FreeReplacedBlobs(cursor.OldRecordBuffer(), cursor.RecordBuffer());
  FinishRecordChange(cursor);
  return true;
}

// The reference points into blob_blocks_, so it must not be kept across a StoreBlob or a free. An
// empty entry means a freed handle, because a stored block has at least its 12-byte head.
const std::vector<uint8_t>& TRZMemoryTableData::BlobBlock(uint32_t handle) const {
  if (handle == 0 || handle > blob_blocks_.size() || blob_blocks_[handle - 1].empty()) {
    throw ERZException(10112, "Nil pointer occured");
  }
  return blob_blocks_[handle - 1];
}

// Refusing an entry that is already empty keeps a handle from entering the free list twice, which
// would give two records the same block.
void TRZMemoryTableData::FreeBlobHandle(uint32_t handle) {
  if (handle == 0 || handle > blob_blocks_.size() || blob_blocks_[handle - 1].empty()) {
    throw ERZException(10118, "Nil pointer occured");
  }
  blob_blocks_[handle - 1] = {};
  free_handles_.push_back(handle);
}

static uint32_t BlobHandleOf(const uint8_t* record, const TRZFieldDef& field) {
  uint32_t handle = 0;
  std::memcpy(&handle, record + field.MemoryOffset(), sizeof handle);
  return handle;
}

// Compares handles field by field. If the old record holds 3 and 5 and the new one 3 and 6, only 5
// is freed. A set bit marks a field without a value, whose handle bytes are ignored; with
// keep_from null, every BLOB of the record goes.
void TRZMemoryTableData::FreeReplacedBlobs(const uint8_t* record, const uint8_t* keep_from) {
  if (record == nullptr) return;
  const TRZFieldDefs& fields = FieldManager().FieldDefs();
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    const TRZFieldDef& field = fields.GetFieldDef(i);
    if (!IsBlobBaseType(field.BaseType()) || TestBufferBit(i, record)) continue;
    const uint32_t handle = BlobHandleOf(record, field);
    if (keep_from != nullptr && !TestBufferBit(i, keep_from) &&
        BlobHandleOf(keep_from, field) == handle) {
      continue;
    }
    FreeBlobHandle(handle);
  }
}

void TRZMemoryTableData::FreeCachedBlob(uint8_t* record, int32_t field_no) {
  Guard guard(Database().DatabaseLock());
  if (TestBufferBit(field_no, record)) return;
  FreeBlobHandle(BlobHandleOf(record, FieldManager().FieldDefs().GetFieldDef(field_no)));
  // Marking the field as null makes a second call return early instead of freeing the handle
  // again.
  SetBufferBit(true, field_no, record);
}

int32_t TRZMemoryTableData::BlobBlockCount() const {
  return static_cast<int32_t>(blob_blocks_.size() - free_handles_.size());
}

void TRZMemoryTableData::LoadBlob(const uint8_t* field, plat::TStream& data,
                                  TRZBLOBDescriptor& descriptor) {
  uint32_t handle = 0;
  std::memcpy(&handle, field, sizeof handle);
  const std::vector<uint8_t>& block = BlobBlock(handle);
  int32_t block_count = 0;
  std::memcpy(&block_count, block.data(), 4);
  std::memcpy(&descriptor.uncompressed_size, block.data() + 4, 8);
  descriptor.block_count = block_count;
  WriteStreamChecked(block.data() + kBlobHeadSize,
                     static_cast<int32_t>(block.size()) - kBlobHeadSize, data, 10117);
}

// Handles are the entry index plus 1, so 0 is not a valid one. After storing handles 1, 2 and 3
// and freeing 2, the next value takes 2 again and the others keep their numbers.
void TRZMemoryTableData::StoreBlob(uint8_t* field, TRZLocalBLOBStream& value) {
  TRZStream& data = value.Underlying();
  const int64_t size = data.GetSize();
  std::vector<uint8_t> block(static_cast<size_t>(kBlobHeadSize + size));
  const auto block_count = static_cast<int32_t>(value.Descriptor().block_count);
  const int64_t uncompressed = value.Descriptor().uncompressed_size;
  std::memcpy(block.data(), &block_count, 4);
  std::memcpy(block.data() + 4, &uncompressed, 8);
  data.SetPosition(0);
  ReadStreamChecked(block.data() + kBlobHeadSize, static_cast<int32_t>(size), data, 10117);
  // A handle is taken only after the block has been filled, so a failed read leaves both lists as
  // they were.
  uint32_t handle = 0;
  if (!free_handles_.empty()) {
    handle = free_handles_.back();
    free_handles_.pop_back();
    blob_blocks_[handle - 1] = std::move(block);
  } else {
    blob_blocks_.push_back(std::move(block));
    handle = static_cast<uint32_t>(blob_blocks_.size());
  }
  std::memcpy(field, &handle, sizeof handle);
}

// Skips whole bytes of the bitmap, then walks single slots. With slots 0, 2, 3 and 9 used and n =
// 3, byte 0 accounts for three records, and the walk from slot 8 finds the fourth at 9. The range
// check at the top guarantees that both loops end.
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

// The inverse, but 1-based: for slot 9 of the same table, byte 0 gives 3 and slots 8 and 9 add 1,
// so the result is 4.
int64_t TRZMemoryTableData::GetSlotOrdinal(int32_t slot) const {
  const TRZMemoryRecordManager& records = Records();
  if (records.Dense()) return int64_t{slot} + 1;
  const uint8_t* map = records.SlotMap();
  int64_t used = 0;
  for (int32_t byte = 0; byte < slot / 8; ++byte) used += 8 - std::popcount(map[byte]);
  for (int32_t s = slot / 8 * 8; s <= slot; ++s) used += records.SlotUsed(s) ? 1 : 0;
  return used;
}

// A number below 1 or above the record count leaves the cursor where it is.
void TRZMemoryTableData::SetPhysicalRecNo(TRZCursor& cursor, int64_t rec_no) {
  const int32_t slot = GetRecordIdOfSlotOrdinal(rec_no - 1);
  if (slot != -1) cursor.SetCurrentAddress(SlotToRecordAddress(slot));
}

int64_t TRZMemoryTableData::GetPhysicalRecNo(TRZCursor& cursor) {
  return GetSlotOrdinal(cursor.CurrentAddress().page_no);
}

}  // namespace rz
