/*
 * Keeps a queue of byte locks for each table, so that waiting requests can tell who stands before
 * them. Claim takes the lowest free place and notes it in held_. TakenByOther and First look the
 * place up there before testing the file's bytes, and Release drops both note and byte.
 */
#include "engine/storage/disk/table_lock_turns.h"

namespace rz {

namespace {

// Past every page a database file can address (32-bit page numbers).
constexpr int64_t kTurnRegion = int64_t{1} << 60;

}  // namespace

int64_t TRZTableLockTurns::Offset(int32_t table_key, int32_t place) {
  // With 64 places, place 5 of table 3 lies at kTurnRegion + 197; key -1 gets the 64 bytes just
  // below kTurnRegion.
  return kTurnRegion + int64_t{table_key} * kPlaces + place;
}

int32_t TRZTableLockTurns::PlaceOf(int32_t slot, int32_t table_key) const {
  const auto held = held_.find({table_key, slot});
  return held == held_.end() ? -1 : held->second;
}

bool TRZTableLockTurns::TakenByOther(int32_t slot, int32_t table_key) {
  const int32_t place = PlaceOf(slot, table_key);
  if (place == 0) return false;
  // This process's places count as taken too: they are other slots'.
  return file_.IsRegionLocked(place < 0 ? kPlaces : place, Offset(table_key, 0));
}

bool TRZTableLockTurns::First(int32_t slot, int32_t table_key) {
  return PlaceOf(slot, table_key) >= 0 && !TakenByOther(slot, table_key);
}

bool TRZTableLockTurns::Claim(int32_t slot, int32_t table_key) {
  if (PlaceOf(slot, table_key) >= 0) return true;
  for (int32_t place = 0; place < kPlaces; ++place) {
    if (file_.LockByte(1, Offset(table_key, place))) {
      held_[{table_key, slot}] = place;
      return true;
    }
  }
  return false;
}

void TRZTableLockTurns::Release(int32_t slot, int32_t table_key) {
  const int32_t place = PlaceOf(slot, table_key);
  if (place < 0) return;
  held_.erase({table_key, slot});
  file_.UnlockByte(1, Offset(table_key, place));
}

}  // namespace rz
