#pragma once

// Turns for table locks between processes, so that a request that has
// waited long is not passed over again and again by requests that happen to
// try just as a holder lets go.
//
// A request that has waited kClaimAfter for a table takes a place in the
// table's queue: the first free one of kPlaces byte locks at kTurnRegion +
// the table's key x kPlaces, far beyond the end of any database file, where
// nothing is stored. A request for a read lock or a lock that keeps other
// writers out (edit, transaction, write, exclusive) from a slot holding no
// lock of the latter kind on the table passes its attempts without trying
// while a place before its own (any place, for a request without one) is
// taken by another slot of any process, so that what the holders let go
// reaches the waiters in order, and a stream of reads, each short, cannot
// keep a writer out for good; the first tries every kPollMs within its
// pauses (its tries and pauses stay what they were). Slots holding the
// table never defer (the first may be waiting for them), nor do opens and
// record locks. A place is kept
// at most kClaimLimit and taken once per request, so that a wait that runs
// through the queue in a circle still ends.

#include <chrono>
#include <cstdint>
#include <map>
#include <utility>

#include "engine/storage/disk/database_file.h"

namespace rz {

class TRZTableLockTurns {
 public:
  static constexpr std::chrono::milliseconds kClaimAfter{200};
  static constexpr std::chrono::milliseconds kClaimLimit{3000};
  // How often the first in the queue tries within a pause.
  static constexpr int32_t kPollMs = 2;
  static constexpr int32_t kPlaces = 64;
  // The key of the header lock's queue (disk_page_manager.h), which no
  // table has.
  static constexpr int32_t kHeaderKey = -1;

  explicit TRZTableLockTurns(TRZDatabaseFile& file) : file_(file) {}

  // Whether another slot, of any process, waits before this one (before
  // any, when this one has no place).
  bool TakenByOther(int32_t slot, int32_t table_key);
  // Whether the slot has a place and none before it is taken.
  bool First(int32_t slot, int32_t table_key);
  // Takes the first free place for slot; true on success.
  bool Claim(int32_t slot, int32_t table_key);
  // Lets the slot's place go; nothing when it has none.
  void Release(int32_t slot, int32_t table_key);

 private:
  static int64_t Offset(int32_t table_key, int32_t place);
  // The slot's place, -1 when none.
  int32_t PlaceOf(int32_t slot, int32_t table_key) const;

  TRZDatabaseFile& file_;
  // The places this process holds: (table key, slot) -> place.
  std::map<std::pair<int32_t, int32_t>, int32_t> held_;
};

}  // namespace rz
