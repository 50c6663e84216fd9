/*
 * Keeps fixed-size records in insertion order and hands out addresses that are nothing but their
 * ordinals. InsertRecord fills memory blocks up to memory_limit_ and then sends records through
 * the write buffer to the spill stream. Memory is full before the first record spills, so
 * comparing an ordinal with memory_limit_ tells where a record lies. GetRecord reaches ReadRecord
 * through OrdinalNavigator. Inserts and reads share the buffer and the stream position, so even a
 * read can write to the stream.
 */
#include "engine/storage/temporary_record_manager.h"

#include <algorithm>
#include <cstring>

#include "engine/base/rz_exception.h"
#include "platform/rtl/checked_math.h"

namespace rz {

// Ordinal 0x100000005 becomes page 5, slot 1; bits from 48 up are lost. An ordinal with bit 31 set
// gives a negative page number.
TRZRecordAddress OrdinalToRecordAddress(int64_t ordinal) {
  return {static_cast<int32_t>(static_cast<uint32_t>(ordinal)),
          static_cast<uint16_t>(static_cast<uint64_t>(ordinal) >> 32)};
}

// The page number goes through uint32_t so that a negative one does not spread its sign into the
// slot bits. The result lies between 0 and 2^48 - 1, never below zero.
int64_t RecordAddressToOrdinal(const TRZRecordAddress& address) {
  return static_cast<int64_t>(uint64_t{static_cast<uint32_t>(address.page_no)} |
                              uint64_t{address.slot} << 32);
}

namespace {

// Runs in the base class initializer, ahead of the member initializers that divide by the record
// size.
int32_t CheckedRecordSize(int32_t record_size) {
  if (record_size == 0) throw ERZException(10124, "Invalid record size = 0");
  return record_size;
}

}  // namespace

// Members initialize in the header's order, so write_buffer_capacity_ has to stay declared before
// write_buffer_size_. With free_memory 1000000 and 100-byte records the limit is 1000 records, and
// a block of 8 MiB holds 83886.
TRZTemporaryRecordManager::TRZTemporaryRecordManager(int32_t record_size,
                                                     int32_t write_buffer_capacity,
                                                     int32_t growth_step, bool memory_only,
                                                     int64_t free_memory, int32_t block_bytes)
    : TRZBaseRecordManager(CheckedRecordSize(record_size)),
      write_buffer_capacity_(std::max(write_buffer_capacity, 1)),
      write_buffer_size_(plat::CheckedMul(write_buffer_capacity_, record_size)),
      block_records_(std::max(block_bytes / record_size, 1)),
      memory_limit_(
          static_cast<int32_t>(std::clamp<int64_t>(free_memory / 10 / record_size, 0, INT32_MAX))),
      growth_step_(std::max(growth_step, 1)),
      memory_only_(memory_only) {
  write_buffer_ = static_cast<uint8_t*>(EngineMemoryManager().GetMem(write_buffer_size_));
}

TRZTemporaryRecordManager::~TRZTemporaryRecordManager() {
  try {
    RemoveAllRecords(-2);
  } catch (...) {
    // Releasing memory and a temporary file has nothing to report to.
  }
  EngineMemoryManager().FreeAndNillMem(write_buffer_);
}

// Buffered records are dropped unwritten. The write buffer and memory_limit_ stay, so the store
// can be filled again from ordinal 0.
void TRZTemporaryRecordManager::RemoveAllRecords(int32_t /*session_id*/) {
  record_count_ = 0;
  records_in_write_buffer_ = 0;
  records_in_memory_ = 0;
  memory_capacity_ = 0;
  for (uint8_t*& block : blocks_) EngineMemoryManager().FreeAndNillMem(block);
  blocks_.clear();
  spill_stream_.reset();
}

// Called when the allocated memory is full but may still grow. With growth_step_ 10 and
// block_records_ 100 the capacity goes 10, 20, 40, 80, 100 in the first block, then 200, 300 with
// a new block each time.
void TRZTemporaryRecordManager::GrowMemory() {
  // A small result stays in one small block; growing it by a fixed step
  // would copy the whole block again at every step.
  const bool first_grows = blocks_.size() <= 1 && memory_capacity_ < block_records_;
  int64_t capacity = first_grows ? std::min<int64_t>(int64_t{memory_capacity_} +
                                                         std::max(growth_step_, memory_capacity_),
                                                     block_records_)
                                 : int64_t{memory_capacity_} + block_records_;
  // Only the last block may end up shorter than block_records_, which RecordAt's division relies
  // on: a limit of 250 gives blocks of 100, 100 and 50.
  if (!memory_only_) capacity = std::min<int64_t>(capacity, memory_limit_);
  const int32_t new_capacity = plat::CheckedCast<int32_t>(capacity);
  const int32_t block_capacity = first_grows ? new_capacity : new_capacity - memory_capacity_;
  const int32_t bytes = plat::CheckedMul(block_capacity, RecordSize());
  if (first_grows && !blocks_.empty()) {
    EngineMemoryManager().ReallocMem(blocks_.front(), bytes, false);
  } else {
    blocks_.push_back(static_cast<uint8_t*>(EngineMemoryManager().GetMem(bytes)));
  }
  TRZMemoryManager::AdviseHugePages(blocks_.back(), bytes);
  memory_capacity_ = new_capacity;
}

void TRZTemporaryRecordManager::FlushWriteBuffer() {
  if (records_in_write_buffer_ == 0) return;
  if (records_in_write_buffer_ > write_buffer_capacity_) {
    throw ERZException::CreateFmt(10126, "Invalid record count = %d. Limit is %d",
                                  records_in_write_buffer_, write_buffer_capacity_);
  }
  // record_count_ includes the buffered records but not the one being inserted. With a limit of
  // 1000, a count of 1005 and one buffered record, the write starts at record 4 of the stream.
  int64_t position =
      (record_count_ - memory_limit_ - records_in_write_buffer_) * int64_t{RecordSize()};
  int64_t reached = spill_stream_->Seek(position, plat::SeekOrigin::kBeginning);
  if (reached != position) {
    throw ERZException::CreateFmt(10128,
                                  "Cannot set stream position to %d. Position = %d, Size = %d",
                                  position, reached, spill_stream_->GetSize());
  }
  int32_t bytes = records_in_write_buffer_ * RecordSize();
  if (spill_stream_->Write(write_buffer_, bytes) != bytes) {
    throw ERZException(10125, "Error writing to stream");
  }
  // Cleared only after a full write: after a failure the next flush writes the same records to the
  // same position.
  records_in_write_buffer_ = 0;
}

// Any exception becomes a false result; record_count_ is then unchanged, and the next insert gets
// the same ordinal.
bool TRZTemporaryRecordManager::InsertRecord(int32_t /*session_id*/, const uint8_t* record,
                                             TRZRecordAddress& address) {
  try {
    int64_t ordinal = record_count_;
    // Memory is used while the allocated blocks have room or can still grow. A limit of 0 spills
    // the very first record unless memory_only_ is set.
    if (records_in_memory_ < memory_capacity_ || memory_only_ || memory_capacity_ < memory_limit_) {
      if (records_in_memory_ >= memory_capacity_) GrowMemory();
      std::memcpy(RecordAt(records_in_memory_), record, RecordSize());
      records_in_memory_++;
    } else {
      if (!spill_stream_) spill_stream_ = std::make_unique<TRZSealedStream>();
      FlushWriteBuffer();
      std::memcpy(write_buffer_ + int64_t{records_in_write_buffer_} * RecordSize(), record,
                  RecordSize());
      records_in_write_buffer_++;
    }
    address = OrdinalToRecordAddress(ordinal);
    record_count_++;
    return true;
  } catch (...) {
    return false;
  }
}

void TRZTemporaryRecordManager::ReadRecord(int64_t ordinal, uint8_t* buffer) {
  try {
    if (InMemory(ordinal)) {
      std::memcpy(buffer, RecordAt(ordinal), RecordSize());
      return;
    }
    // The wanted record may still be in the write buffer only.
    FlushWriteBuffer();
    int64_t position = (ordinal - memory_limit_) * RecordSize();
    int64_t reached = spill_stream_->Seek(position, plat::SeekOrigin::kBeginning);
    if (reached != position) {
      throw ERZException::CreateFmt(10129,
                                    "Cannot set stream position to %d. Position = %d, Size = %d",
                                    position, reached, spill_stream_->GetSize());
    }
    int32_t read = spill_stream_->Read(buffer, RecordSize());
    if (read != RecordSize()) {
      throw ERZException::CreateFmt(10130, kStreamReadFailedText, position,
                                    spill_stream_->GetSize(), RecordSize(), read);
    }
  } catch (...) {
    throw ERZException(10127, "Error retreiving record");
  }
}

class TRZTemporaryRecordManager::OrdinalNavigator : public Navigator {
 public:
  explicit OrdinalNavigator(TRZTemporaryRecordManager& manager) : manager_(manager) {}
  TRZRecordAddress First() override { return OrdinalToRecordAddress(0); }
  // In an empty store this is ordinal -1, which comes back from its address as 2^48 - 1, so Exists
  // rejects it.
  TRZRecordAddress Last() override { return OrdinalToRecordAddress(manager_.record_count_ - 1); }
  bool Exists(const TRZRecordAddress& address) override {
    return RecordAddressToOrdinal(address) < manager_.record_count_;
  }
  bool Next(TRZRecordAddress& address) override {
    int64_t k = RecordAddressToOrdinal(address);
    if (k >= manager_.record_count_ - 1) return false;
    address = OrdinalToRecordAddress(k + 1);
    return true;
  }
  bool Prior(TRZRecordAddress& address) override {
    int64_t k = RecordAddressToOrdinal(address);
    if (k < 1) return false;
    // From an address past the end this steps to the last record: with five records, ordinal 9
    // leads to 4.
    address = OrdinalToRecordAddress(std::min(k, manager_.record_count_) - 1);
    return true;
  }
  void Read(const TRZRecordAddress& address, uint8_t* buffer) override {
    manager_.ReadRecord(RecordAddressToOrdinal(address), buffer);
  }

 private:
  TRZTemporaryRecordManager& manager_;
};

void TRZTemporaryRecordManager::GetRecord(int32_t /*session_id*/, RecordRequest& request) {
  OrdinalNavigator navigator(*this);
  Navigate(request, navigator);
}

// Orders by insertion. Comparing the page fields directly would put page numbers with bit 31 set
// first, as they are negative.
int32_t TRZTemporaryRecordManager::CompareRecordAddresses(const TRZRecordAddress& a,
                                                          const TRZRecordAddress& b) {
  auto ka = static_cast<uint64_t>(RecordAddressToOrdinal(a));
  auto kb = static_cast<uint64_t>(RecordAddressToOrdinal(b));
  return ka < kb ? -1 : ka > kb ? 1 : 0;
}

int64_t TRZTemporaryRecordManager::GetApproxRecNo(int32_t /*session_id*/,
                                                  const TRZRecordAddress& address) {
  int64_t k = RecordAddressToOrdinal(address);
  // Record numbers count from 1; -1 marks an address past the last record.
  return k < record_count_ ? k + 1 : -1;
}

}  // namespace rz
