#include "engine/storage/disk/disk_page_manager.h"

#include <chrono>
#include <limits>
#include <random>
#include <thread>

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"
#include "engine/storage/disk/retry_until.h"
#include "engine/storage/disk/table_lock_turns.h"

// The lock bytes of a store (see the head of disk_page_manager.h) and the
// object-id counter that one of them guards.
namespace rz {
namespace {

constexpr int64_t kTablesLockOffset = kLockBlockOffset + kTablesLockByte;
constexpr int64_t kHeaderLockOffset = kLockBlockOffset + kHeaderLockByte;

}  // namespace

bool TRZDiskPageManager::LockTables() {
  return file_->LockByte(1, header_offset_ + kTablesLockOffset);
}

bool TRZDiskPageManager::UnlockTables() {
  return file_->UnlockByte(1, header_offset_ + kTablesLockOffset);
}

bool TRZDiskPageManager::LockDatabase() {
  if (header_lock_count_ > 0) {
    ++header_lock_count_;
    return true;
  }
  if (!file_->LockByte(1, header_offset_ + kHeaderLockOffset)) return false;
  header_lock_count_ = 1;
  // Open recovers itself once it knows where the header lies.
  if (free_space_ != nullptr) {
    try {
      RecoverJournal();
    } catch (...) {
      UnlockDatabase();
      throw;
    }
  }
  return true;
}

bool TRZDiskPageManager::UnlockDatabase() {
  if (header_lock_count_ == 0) return false;
  if (--header_lock_count_ > 0) return true;
  if (!SoleWriter()) header_current_ = false;
  // Sound only while nobody can roll back or commit.
  if (journal_ != nullptr) journal_->ForgetRolledBack();
  return file_->UnlockByte(1, header_offset_ + kHeaderLockOffset);
}

bool TRZDiskPageManager::LockDatabaseRetrying() {
  if (header_lock_count_ > 0) return LockDatabase();
  // A sole writer waits only for readers, and queues as they do once it
  // has to.
  if (SoleWriter() && LockDatabase()) return true;
  constexpr int32_t kHeaderTurns = TRZTableLockTurns::kHeaderKey;
  TRZTableLockTurns turns(*file_);
  struct Place {
    TRZTableLockTurns& turns;
    ~Place() { turns.Release(0, kHeaderTurns); }
  } place{turns};
  auto try_once = [&] { return !turns.TakenByOther(0, kHeaderTurns) && LockDatabase(); };
  const auto start = std::chrono::steady_clock::now();
  bool claimed = false;
  auto wait = [&](int32_t) {
    const auto waited = std::chrono::steady_clock::now() - start;
    if (claimed && waited > TRZTableLockTurns::kClaimAfter + TRZTableLockTurns::kClaimLimit) {
      turns.Release(0, kHeaderTurns);
    } else if (!claimed && waited >= TRZTableLockTurns::kClaimAfter) {
      claimed = turns.Claim(0, kHeaderTurns);
    }
    if (!turns.First(0, kHeaderTurns)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(retry_.delay_ms));
      return false;
    }
    // First in the queue: the lock, once let go, is this one's alone, and
    // it looks often so that commits do not stand idle.
    for (int32_t waited_ms = 0; waited_ms < retry_.delay_ms;
         waited_ms += TRZTableLockTurns::kPollMs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(TRZTableLockTurns::kPollMs));
      if (try_once()) return true;
    }
    return false;
  };
  return RetryUntil(retry_.tries, try_once, wait);
}

bool TRZDiskPageManager::LockObjectIdCounter() { return file_->LockByte(1, object_id_offset_); }
bool TRZDiskPageManager::UnlockObjectIdCounter() { return file_->UnlockByte(1, object_id_offset_); }

bool TRZDiskPageManager::LockPageRegion(int32_t page_number, int32_t offset, int32_t count) {
  return file_->LockByte(count, GetPageOffset(page_number) + offset);
}

bool TRZDiskPageManager::UnlockPageRegion(int32_t page_number, int32_t offset, int32_t count) {
  return file_->UnlockByte(count, GetPageOffset(page_number) + offset);
}

bool TRZDiskPageManager::IsPageByteLocked(int32_t page_number, int32_t offset) {
  return file_->IsByteLocked(GetPageOffset(page_number) + offset);
}

bool TRZDiskPageManager::IsPageRegionLocked(int32_t page_number, int32_t offset, int32_t count) {
  return file_->IsRegionLocked(count, GetPageOffset(page_number) + offset);
}

int32_t TRZDiskPageManager::GetNextObjectId() {
  RequireOpen(30399);
  if (!RetryUntil(retry_, [this] { return LockObjectIdCounter(); })) {
    throw ERZException(30401, "Cannot get NextObjectID. File area is Locked.");
  }
  int32_t value = 0;
  try {
    uint8_t bytes[4];
    file_->ReadBufferChecked(bytes, 30400, object_id_offset_, 4);
    int64_t next = int64_t{LoadValue<int32_t>(bytes)} + 1;
    if (file_->AccessMode() != 1) {
      std::random_device seed;
      next += seed() % 10000;
    }
    // IDs are unique and positive: a counter at its end is damage, since
    // no file hands out two thousand million of them.
    if (next > std::numeric_limits<int32_t>::max()) RaiseInvalidDatabaseFormat();
    value = static_cast<int32_t>(next);
    if (file_->AccessMode() == 1) {
      StoreValue(value, bytes);
      file_->WriteBuffer(bytes, 30404, object_id_offset_, 4);
    }
  } catch (...) {
    UnlockObjectIdCounter();
    throw;
  }
  UnlockObjectIdCounter();
  return value;
}

}  // namespace rz
