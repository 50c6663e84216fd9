/*
 * Stores fixed-size records in one contiguous block, where a record's slot number gives its place,
 * with a bitmap in which a set bit means a free slot. Inserts go after the highest used slot, and
 * deletes only set the bit, so other records keep their addresses. While there are records,
 * lowest_ and highest_ name used slots, and the range checks and scans depend on that. Reads go
 * through a navigator that steps over the gaps.
 */
#include "engine/storage/memory_record_manager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/base/containers.h"
#include "engine/base/memory_manager.h"
#include "engine/base/rz_exception.h"
#include "platform/rtl/checked_math.h"

namespace rz {

namespace {

int32_t CheckedRecordSize(int32_t record_size, bool design_state) {
  if (record_size == 0 && !design_state) throw ERZException(10011, "Invalid record size = 0");
  return record_size;
}

int32_t SlotMapBytes(int32_t capacity) { return (capacity + 7) / 8; }

}  // namespace

TRZMemoryRecordManager::TRZMemoryRecordManager(int32_t record_size, int32_t growth_step,
                                               bool design_state)
    : TRZBaseRecordManager(CheckedRecordSize(record_size, design_state)),
      growth_step_(growth_step > 0 ? growth_step : 1) {
  // Maps a bitmap byte to its number of used slots: 0xFF gives 0, 0xFE gives 1 and 0 gives 8.
  for (int b = 0; b < 256; ++b)
    count_table_[b] = static_cast<uint8_t>(8 - std::popcount(unsigned(b)));
}

TRZMemoryRecordManager::~TRZMemoryRecordManager() {
  try {
    RemoveAllRecords(-2);
  } catch (...) {
    // Releasing memory has nothing to report to.
  }
}

void TRZMemoryRecordManager::RemoveAllRecords(int32_t /*session_id*/) {
  record_count_ = 0;
  if (records_ != nullptr) EngineMemoryManager().FreeAndNillMem(records_);
  if (slot_map_ != nullptr) EngineMemoryManager().FreeAndNillMem(slot_map_);
  capacity_ = 0;
  lowest_ = 0;
  highest_ = 0;
}

// The range test comes first, so the bitmap is not touched while the store is empty and has none.
bool TRZMemoryRecordManager::SlotUsed(int32_t slot) const {
  return slot >= 0 && slot < capacity_ && !TestBufferBit(slot, slot_map_);
}

// With a step of 1000 the capacity goes 1000, 2000, 3000, then 4500, where half the capacity first
// exceeds the step. The checked arithmetic throws before any memory is touched.
void TRZMemoryRecordManager::Grow() {
  // At least by half the capacity: a fixed step makes filling a large table
  // copy the whole record block again and again.
  int32_t capacity = plat::CheckedAdd(capacity_, std::max(growth_step_, capacity_ / 2));
  int32_t record_bytes = plat::CheckedMul(capacity, RecordSize());
  // Whole bytes are initialized, so bits past an odd capacity are already marked free when later
  // growth turns them into slots.
  int32_t old_map_bytes = SlotMapBytes(capacity_);
  int32_t map_bytes = SlotMapBytes(capacity);
  TRZMemoryManager& memory = EngineMemoryManager();
  if (record_bytes > 0) {
    if (records_ == nullptr) {
      records_ = static_cast<uint8_t*>(memory.GetMem(record_bytes));
    } else {
      memory.ReallocMem(records_, record_bytes, false);
    }
  }
  if (slot_map_ == nullptr) {
    slot_map_ = static_cast<uint8_t*>(memory.GetMem(map_bytes));
  } else {
    memory.ReallocMem(slot_map_, map_bytes, false);
  }
  // New slots are free (bits past the capacity too): the count table then
  // counts only real records.
  std::memset(slot_map_ + old_map_bytes, 0xFF, static_cast<size_t>(map_bytes - old_map_bytes));
  // Set last: if an allocation throws, the old capacity still fits both blocks.
  capacity_ = capacity;
}

// Gaps are not refilled. With slots 0, 1 and 2 used, deleting 1 sends the next record to 3;
// deleting 2 as well, before that insert, pulls highest_ back to 0, and the next record goes to 1.
// Any exception, such as overflow or lack of memory, becomes false.
bool TRZMemoryRecordManager::InsertRecord(int32_t /*session_id*/, const uint8_t* record,
                                          TRZRecordAddress& address) {
  try {
    int32_t slot = record_count_ > 0 ? plat::CheckedAdd(highest_, 1) : 0;
    if (slot >= capacity_) Grow();
    std::memcpy(records_ + int64_t{slot} * RecordSize(), record, RecordSize());
    SetBufferBit(false, slot, slot_map_);
    address = SlotToRecordAddress(slot);
    if (record_count_ == 0 || slot < lowest_) lowest_ = slot;
    if (record_count_ == 0 || slot > highest_) highest_ = slot;
    record_count_++;
    change_counter_++;
    return true;
  } catch (...) {
    return false;
  }
}

bool TRZMemoryRecordManager::UpdateRecord(int32_t /*session_id*/, const uint8_t* record,
                                          const TRZRecordAddress& address) {
  int32_t slot = address.page_no;
  if (record_count_ == 0 || slot < lowest_ || slot > highest_ || !SlotUsed(slot)) return false;
  std::memcpy(records_ + int64_t{slot} * RecordSize(), record, RecordSize());
  change_counter_++;
  return true;
}

// The address comes back changed if the highest record goes: with slots 0, 2 and 3, deleting 3
// returns slot 2. Otherwise it keeps the deleted slot, from which Next and Prior can still move
// on.
bool TRZMemoryRecordManager::DeleteRecord(int32_t /*session_id*/, TRZRecordAddress& address) {
  address.slot = 0;
  int32_t slot = address.page_no;
  if (record_count_ == 0 || slot < lowest_ || slot > highest_ || !SlotUsed(slot)) return false;
  SetBufferBit(true, slot, slot_map_);
  record_count_--;
  if (record_count_ == 0) {
    lowest_ = 0;
    highest_ = 0;
  } else {
    // Both scans end because at least one used slot remains.
    if (slot == lowest_) {
      while (!SlotUsed(lowest_)) lowest_++;
    }
    if (slot == highest_) {
      while (!SlotUsed(highest_)) highest_--;
      address = SlotToRecordAddress(highest_);
    }
  }
  // Cleared for a delete at the end as well, though that leaves no gap.
  dense_ = 0;
  change_counter_++;
  return true;
}

class TRZMemoryRecordManager::SlotNavigator : public Navigator {
 public:
  explicit SlotNavigator(TRZMemoryRecordManager& manager) : m_(manager) {}
  // In an empty store First and Last both give slot 0, which Exists then rejects.
  TRZRecordAddress First() override { return SlotToRecordAddress(m_.lowest_); }
  TRZRecordAddress Last() override { return SlotToRecordAddress(m_.highest_); }
  bool Exists(const TRZRecordAddress& address) override {
    int32_t slot = address.page_no;
    return slot >= m_.lowest_ && slot <= m_.highest_ && m_.SlotUsed(slot);
  }
  // The starting slot need not be in use, and the address is left alone when nothing follows. The
  // capacity test comes before the increment, so the largest int32 cannot overflow.
  bool Next(TRZRecordAddress& address) override {
    int32_t slot = address.page_no;
    if (slot >= m_.capacity_ - 1) return false;
    do {
      ++slot;
      if (slot > m_.highest_ || slot >= m_.capacity_) return false;
    } while (!m_.SlotUsed(slot));
    address = SlotToRecordAddress(slot);
    return true;
  }
  bool Prior(TRZRecordAddress& address) override {
    int32_t slot = address.page_no;
    if (slot < 1) return false;
    // A slot past the end is pulled back to the capacity, so the scan starts at the last slot.
    slot = std::min(slot, m_.capacity_);
    do {
      --slot;
      if (slot < m_.lowest_) return false;
    } while (!m_.SlotUsed(slot));
    address = SlotToRecordAddress(slot);
    return true;
  }
  // Copies without asking whether the slot is used; the address must already be known to hold a
  // record.
  void Read(const TRZRecordAddress& address, uint8_t* buffer) override {
    if (buffer == nullptr) throw ERZException(10019, "Error retreiving record");
    std::memcpy(buffer, m_.records_ + int64_t{address.page_no} * m_.RecordSize(), m_.RecordSize());
  }

 private:
  TRZMemoryRecordManager& m_;
};

void TRZMemoryRecordManager::GetRecord(int32_t /*session_id*/, RecordRequest& request) {
  SlotNavigator navigator(*this);
  Navigate(request, navigator);
}

// Only page_no counts, as it carries the slot number here; comparing instead of subtracting avoids
// overflow.
int32_t TRZMemoryRecordManager::CompareRecordAddresses(const TRZRecordAddress& a,
                                                       const TRZRecordAddress& b) {
  return a.page_no < b.page_no ? -1 : a.page_no > b.page_no ? 1 : 0;
}

int64_t TRZMemoryRecordManager::GetApproxRecNo(int32_t /*session_id*/,
                                               const TRZRecordAddress& address) {
  int32_t slot = address.page_no;
  // The bitmap is not consulted, so a free slot between the lowest and highest gets a number too.
  if (record_count_ == 0 || slot < lowest_ || slot > highest_) return -1;
  if (record_count_ == 1) return 1;
  double position = double(slot - lowest_) / double(record_count_) * double(highest_ - lowest_);
  return static_cast<int64_t>(std::nearbyint(position)) + 1;
}

}  // namespace rz
