/*
 * Hands out connection slots by locking single bytes of a file, which makes a session visible to
 * other processes. Open has to come first, because it sets the slot count that bounds the scans
 * and the claim. Changes to the slots are made under the whole-file lock, asked for with retries,
 * and that lock is given back before a result is returned.
 */
#include "engine/storage/disk/active_sessions_file.h"

#include <algorithm>

#include "engine/base/rz_exception.h"

namespace rz {

namespace {

[[noreturn]] void RaiseNoSlot() {
  throw ERZException(20094,
                     "Cannot connect session. Maximum connections quantity exceeded or database "
                     "is open in single-user mode");
}

}  // namespace

int32_t TRZActiveSessionsFile::CreateFile(int32_t slot_count) {
  int32_t start = file_.CreateFile(slot_count);
  file_.Close();
  return start;
}

void TRZActiveSessionsFile::Open(int32_t start_page) {
  file_.Open(start_page);
  // With a stored size of 5 but only 3 bytes loaded, slots 0 to 2 are used.
  slot_count_ = std::min(file_.GetSize(), file_.LoadedSize());
}

bool TRZActiveSessionsFile::LockFileRetrying() {
  return RetryUntil(manager_.RetryPolicy(), [this] { return file_.LockFile(); });
}

int32_t TRZActiveSessionsFile::Connect() {
  if (!manager_.MultiUser()) return 0;
  if (!LockFileRetrying()) RaiseNoSlot();
  int32_t slot = 0;
  while (slot < slot_count_ && !file_.LockByte(slot)) ++slot;
  // Released before either raise below, so a full file does not block other processes. With slots
  // 0 and 1 held, the scan stops at 2.
  bool released = file_.UnlockFile();
  if (slot == slot_count_) RaiseNoSlot();
  if (!released) {
    file_.UnlockByte(slot);
    throw ERZException(20093, "Cannot unlock sessions file");
  }
  return slot;
}

void TRZActiveSessionsFile::Disconnect(int32_t slot) {
  if (!manager_.MultiUser()) return;
  bool locked = LockFileRetrying();
  // Tried even without the whole-file lock, so a busy file does not leave the slot taken.
  bool freed = file_.UnlockByte(slot);
  if (locked && !file_.UnlockFile()) throw ERZException(20096, "Cannot unlock sessions file");
  if (!freed) throw ERZException(20095, "Cannot disconnect session");
}

bool TRZActiveSessionsFile::ClaimAllSlots() {
  if (!LockFileRetrying()) return false;
  // The look first: a region lock of a read-only opener is shared and
  // would be granted beside another reader's, which the look sees.
  bool claimed = !file_.IsRegionLocked(0, slot_count_) && file_.LockRegion(0, slot_count_);
  if (!file_.UnlockFile()) {
    if (claimed) file_.UnlockRegion(0, slot_count_);
    throw ERZException(20240, "Cannot unlock sessions file");
  }
  return claimed;
}

void TRZActiveSessionsFile::ReleaseAllSlots() {
  bool locked = LockFileRetrying();
  // The slots are freed first in any case; failing to get the whole-file lock also ends in 20241.
  file_.UnlockRegion(0, slot_count_);
  if (!locked || !file_.UnlockFile()) throw ERZException(20241, "Cannot unlock sessions file");
}

}  // namespace rz
