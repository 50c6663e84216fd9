#pragma once

#include <array>
#include <cstdint>

#include "engine/storage/record_manager.h"

namespace rz {

// A MEMORY record's address is (slot, 0); its record ID is the slot.
inline TRZRecordAddress SlotToRecordAddress(int32_t slot) { return {slot, 0}; }

// Records in a growable array of slots, with a slot map whose set bits mark
// free slots. New records go after the highest used slot; freed slots below
// it are reused only once the table is emptied. Not transactional: a change
// is in place when the call returns.
class TRZMemoryRecordManager : public TRZBaseRecordManager {
 public:
  // Raises 10011 for record size 0 unless design_state.
  TRZMemoryRecordManager(int32_t record_size, int32_t growth_step, bool design_state = false);
  ~TRZMemoryRecordManager() override;

  void RemoveAllRecords(int32_t session_id) override;
  bool InsertRecord(int32_t session_id, const uint8_t* record, TRZRecordAddress& address) override;
  // False, changing nothing, for a slot that holds no record.
  bool UpdateRecord(int32_t session_id, const uint8_t* record,
                    const TRZRecordAddress& address) override;
  // Deleting the highest slot writes the new highest into the address.
  bool DeleteRecord(int32_t session_id, TRZRecordAddress& address) override;
  // A failed copy raises 10019.
  void GetRecord(int32_t session_id, RecordRequest& request) override;
  int32_t CompareRecordAddresses(const TRZRecordAddress& a, const TRZRecordAddress& b) override;
  int64_t GetApproxRecNo(int32_t session_id, const TRZRecordAddress& address) override;

  int32_t Capacity() const { return capacity_; }
  int32_t LowestSlot() const { return lowest_; }
  int32_t HighestSlot() const { return highest_; }
  const uint8_t* SlotMap() const { return slot_map_; }
  // Entry b: the used slots a slot-map byte of value b stands for.
  const std::array<uint8_t, 256>& CountTable() const { return count_table_; }
  // While set, slots 0 .. count - 1 are exactly the records.
  bool Dense() const { return dense_ != 0; }
  bool SlotUsed(int32_t slot) const;

 private:
  class SlotNavigator;

  void Grow();

  uint8_t* records_ = nullptr;   // EngineMemoryManager block, capacity x record size
  uint8_t* slot_map_ = nullptr;  // EngineMemoryManager block, a set bit = free slot
  int32_t capacity_ = 0;
  int32_t growth_step_;
  int32_t lowest_ = 0;
  int32_t highest_ = 0;
  std::array<uint8_t, 256> count_table_;
  uint8_t dense_ = 255;
};

}  // namespace rz
