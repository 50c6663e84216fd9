#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/memory_manager.h"
#include "engine/base/rz_stream.h"
#include "engine/storage/record_manager.h"
#include "engine/storage/sealed_stream.h"

namespace rz {

// The record address of a TEMP record: the low 6 bytes of its ordinal,
// page number bits 0-31, slot bits 32-47; and back.
TRZRecordAddress OrdinalToRecordAddress(int64_t ordinal);
int64_t RecordAddressToOrdinal(const TRZRecordAddress& address);

// Records written once, in insertion order (ordinals 0, 1, ...): the first
// ones in memory up to a tenth of the free physical memory, the rest in a
// self-deleting temporary file that keeps them sealed (sealed_stream.h:
// they may be an encrypted database's rows). Update and delete change
// nothing. Not
// transactional: a record is stored when the insert returns.
//
// In memory the records fill blocks of block_bytes: the first block grows
// from growth_step records to that size, then further blocks are added, so
// that a result of many rows is never copied into a larger block again.
class TRZTemporaryRecordManager : public TRZBaseRecordManager {
 public:
  static constexpr int32_t kBlockBytes = 8 << 20;

  // Raises 10124 for record size 0. free_memory fixes the memory limit
  // (free_memory / 10 / record size records); ignored when memory_only.
  TRZTemporaryRecordManager(int32_t record_size, int32_t write_buffer_capacity, int32_t growth_step,
                            bool memory_only,
                            int64_t free_memory = EngineMemoryManager().GetFreeMemSize(),
                            int32_t block_bytes = kBlockBytes);
  ~TRZTemporaryRecordManager() override;

  void RemoveAllRecords(int32_t session_id) override;
  bool InsertRecord(int32_t session_id, const uint8_t* record, TRZRecordAddress& address) override;
  bool UpdateRecord(int32_t, const uint8_t*, const TRZRecordAddress&) override { return false; }
  bool DeleteRecord(int32_t, TRZRecordAddress&) override { return false; }
  // A failed read of a record raises 10127.
  void GetRecord(int32_t session_id, RecordRequest& request) override;
  int32_t CompareRecordAddresses(const TRZRecordAddress& a, const TRZRecordAddress& b) override;
  int64_t GetApproxRecNo(int32_t session_id, const TRZRecordAddress& address) override;

  int32_t MemoryLimit() const { return memory_limit_; }
  // The spill file; null until a record went there.
  TRZStream* SpillStream() const { return spill_stream_.get(); }

 private:
  class OrdinalNavigator;

  bool InMemory(int64_t ordinal) const { return memory_only_ || ordinal < memory_limit_; }
  uint8_t* RecordAt(int64_t ordinal) const {
    return blocks_[static_cast<size_t>(ordinal / block_records_)] +
           ordinal % block_records_ * RecordSize();
  }
  void GrowMemory();
  void FlushWriteBuffer();
  void ReadRecord(int64_t ordinal, uint8_t* buffer);

  int32_t write_buffer_capacity_;
  int32_t write_buffer_size_;
  int32_t records_in_memory_ = 0;
  // EngineMemoryManager blocks of block_records_ records each, but the
  // first while it grows.
  std::vector<uint8_t*> blocks_;
  int32_t block_records_;
  int32_t memory_capacity_ = 0;
  uint8_t* write_buffer_ = nullptr;  // EngineMemoryManager block
  int32_t records_in_write_buffer_ = 0;
  std::unique_ptr<TRZSealedStream> spill_stream_;
  int32_t memory_limit_;
  int32_t growth_step_;
  bool memory_only_;
};

}  // namespace rz
