/*
 * Maps table and record locks onto byte locks in one small file per table, where sessions can test
 * each other's. Open derives the slot count, from which every byte and address position is
 * computed. SetLock only takes the slot's own byte; whether other slots' locks allow it is a
 * separate question, which CanLock answers from the compatibility matrix. LockRecord also stores
 * an address for IsRecordLockedByOthers to compare.
 */
#include "engine/storage/disk/table_locks_file.h"

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"

namespace rz {

namespace {

// Six lock bytes, one for each type 0 to 5, plus the six address bytes.
constexpr int32_t kBytesPerSlot = 12;
constexpr int32_t kAddressSize = 6;

// Row: one session's lock; column: another session's lock.
constexpr std::array<std::array<uint8_t, kLockTypeCount>, kLockTypeCount> kCompatibility = {{
    {1, 1, 1, 1, 1, 1, 0},
    {1, 1, 1, 1, 0, 1, 0},
    {1, 1, 1, 0, 1, 1, 0},
    {1, 1, 0, 0, 0, 1, 0},
    {1, 0, 1, 0, 0, 1, 0},
    {1, 1, 1, 1, 1, 1, 0},
    {0, 0, 0, 0, 0, 0, 0},
}};

}  // namespace

bool LocksCompatible(uint8_t a, uint8_t b) { return kCompatibility[a][b] != 0; }

// Transaction covers read: it tolerates only types 0, 1 and 5, and read tolerates those too. Edit
// does not, since it tolerates a write lock and read does not.
bool LockCovers(uint8_t a, uint8_t b) {
  for (uint8_t other = 0; other < kLockTypeCount; ++other) {
    if (LocksCompatible(a, other) && !LocksCompatible(b, other)) return false;
  }
  return true;
}

void TRZTableLocksFile::RequireOpen(int32_t code) const {
  if (!file_.Opened()) throw ERZException(code, "Nil pointer occured");
}

int32_t TRZTableLocksFile::CreateFile(int32_t slot_count) {
  int32_t start = file_.CreateFile(kBytesPerSlot * slot_count);
  file_.Close();
  return start;
}

void TRZTableLocksFile::DeleteFile() {
  file_.DeleteFile();
  slot_count_ = 0;
}

void TRZTableLocksFile::Open(int32_t start_page) {
  file_.Open(start_page);
  // A stored size of 60 bytes gives 5 slots.
  slot_count_ = file_.GetSize() / kBytesPerSlot;
}

int32_t TRZTableLocksFile::AddressPosition(int32_t slot) const {
  return kAddressSize * slot_count_ + kAddressSize * slot;
}

int32_t TRZTableLocksFile::GetStartPage() const {
  RequireOpen(10483);
  return file_.StartPage();
}

bool TRZTableLocksFile::SetLock(int32_t slot, uint8_t type) {
  RequireOpen(10489);
  // A slot past the end would land in the next type's bytes: with 5 slots, read lock of slot 5 is
  // byte 10, the edit lock of slot 0.
  if (slot < 0 || slot >= slot_count_) {
    throw ERZException(20200,
                       "Cannot set table lock. Try to repair database or to increase number of "
                       "allowed connections");
  }
  if (type == kExclusiveLock) return false;
  return file_.LockByte(type * slot_count_ + slot);
}

bool TRZTableLocksFile::SetLockAlone(int32_t slot, uint8_t type) {
  if (type == kExclusiveLock || !SetLock(slot, type)) return false;
  // CanLock skips the slot's own bytes, so the one just set cannot refuse a write lock against
  // itself.
  if (!file_.IsFileLocked() && CanLock(slot, type)) return true;
  ReleaseLock(slot, type);
  return false;
}

bool TRZTableLocksFile::ReleaseLock(int32_t slot, uint8_t type) {
  RequireOpen(10494);
  if (type == kExclusiveLock) return false;
  return file_.UnlockByte(type * slot_count_ + slot);
}

bool TRZTableLocksFile::IsLockedByOthers(int32_t slot, uint8_t type) {
  RequireOpen(10490);
  if (type == kExclusiveLock) return false;
  int32_t first = type * slot_count_;
  // Two regions leave out the slot's own byte. For type 1 and slot 2 of 5 they are bytes 5 to 6
  // and 8 to 9; for the first or last slot one of them has length 0.
  return file_.IsRegionLocked(first, slot) ||
         file_.IsRegionLocked(first + slot + 1, slot_count_ - slot - 1);
}

bool TRZTableLocksFile::CanLock(int32_t slot, uint8_t type) {
  for (uint8_t other = 0; other < kLockTypeCount; ++other) {
    if (LocksCompatible(type, other)) continue;
    // This holds one way only: an edit request is still refused while another slot has a
    // transaction lock.
    if (type == kTransactionLock && other == kEditLock) continue;
    // Another session's exclusive lock does not show here, as type 6 has no byte and gives false;
    // it shows in the whole-file lock.
    if (IsLockedByOthers(slot, other)) return false;
  }
  return true;
}

bool TRZTableLocksFile::LockRecord(int32_t slot, const TRZRecordAddress& address) {
  RequireOpen(10491);
  if (!file_.LockByte(kRecordLock * slot_count_ + slot)) return false;
  uint8_t bytes[kAddressSize];
  StoreValue(address.page_no, bytes);
  StoreValue(address.slot, bytes + 4);
  try {
    file_.DirectWriteBuffer(bytes, kAddressSize, AddressPosition(slot));
  } catch (...) {
    // A lock whose address is not published is no lock; a byte kept
    // would refuse every later record lock of the slot.
    file_.UnlockByte(kRecordLock * slot_count_ + slot);
    throw;
  }
  return true;
}

bool TRZTableLocksFile::UnlockRecord(int32_t slot) {
  RequireOpen(10492);
  // The address stays in the file, so it means something only while the byte is locked.
  return file_.UnlockByte(kRecordLock * slot_count_ + slot);
}

bool TRZTableLocksFile::IsRecordLockedByOthers(int32_t slot, const TRZRecordAddress& address) {
  RequireOpen(10493);
  // Mostly no other slot locks a record of the table: one look at all
  // their bytes then answers, instead of one per slot.
  if (!IsLockedByOthers(slot, kRecordLock)) return false;
  for (int32_t other = 0; other < slot_count_; ++other) {
    // The byte is tested before the address is read, because an unlocked slot may still carry the
    // address of an earlier lock.
    if (other == slot || !file_.IsByteLocked(kRecordLock * slot_count_ + other)) continue;
    uint8_t bytes[kAddressSize];
    file_.DirectReadBuffer(bytes, kAddressSize, AddressPosition(other));
    if (LoadValue<int32_t>(bytes) == address.page_no &&
        LoadValue<uint16_t>(bytes + 4) == address.slot) {
      return true;
    }
  }
  return false;
}

}  // namespace rz
