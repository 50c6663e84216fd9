#pragma once

#include <cstdint>

#include "engine/storage/disk/disk_page_manager.h"
#include "engine/storage/disk/internal_file.h"

namespace rz {

inline constexpr uint16_t kActiveSessionsPageType = 5;

// The connection-slot file: one byte per slot, of which only the byte
// locks count. A slot is taken while its byte is locked, from Connect to
// Disconnect, or by a single-user claim of all of them; the system frees
// the bytes of a process that ends, so a crashed process frees its slots.
// The claim locks each run of adjacent slot bytes in one call: another
// process sees every slot byte held just as after a lock of each.
// Every scan of the slots runs under the file's whole-file lock byte, which
// serialises them between processes.
class TRZActiveSessionsFile {
 public:
  explicit TRZActiveSessionsFile(TRZDiskPageManager& manager)
      : manager_(manager), file_(manager, kActiveSessionsPageType) {}

  // A file of slot_count slots in the system session; returns its start
  // page and leaves the object closed.
  int32_t CreateFile(int32_t slot_count);
  // The slot count is the stored size, at most what the loaded chain holds.
  void Open(int32_t start_page);

  // The lowest free slot, locked for the caller; 0 on a database that is
  // not multi-user. Raises 20094 when every slot is taken (or the slots
  // cannot be scanned), 20093 when the whole-file lock cannot be released;
  // no slot stays taken after a raise.
  int32_t Connect();
  // Frees the slot of a multi-user session; raises 20095 when it was not
  // held, 20096 when the whole-file lock cannot be released.
  void Disconnect(int32_t slot);
  // Takes every slot when no process holds any; false otherwise. Raises
  // 20240 (holding nothing) when the whole-file lock cannot be released.
  bool ClaimAllSlots();
  // Frees every slot; raises 20241 when the whole-file lock cannot be
  // released.
  void ReleaseAllSlots();
  // Whether the slot is held now, by this process or another.
  bool SlotTaken(int32_t slot) { return file_.IsRegionLocked(slot, 1); }

  int32_t SlotCount() const { return slot_count_; }

 private:
  bool LockFileRetrying();

  TRZDiskPageManager& manager_;
  TRZInternalDBDirectAccessFile file_;
  int32_t slot_count_ = 0;
};

}  // namespace rz
