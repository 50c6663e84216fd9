/*
 * Fills one block in memory and passes it to a store only when it is full and another record
 * arrives, so a set that fits in one block never creates a store. Append fills the block, Rewind
 * writes out the rest and turns the spool to reading, and Next refills the same block from the
 * store. While writing, in_block_ counts records not yet stored; while reading, the records
 * loaded.
 */
#include "engine/sql/statements/row_spool.h"

#include <algorithm>
#include <cstring>

#include "engine/base/memory_manager.h"

namespace rz {

namespace {

constexpr int32_t kWriteFailed = 10397;
constexpr int32_t kReadFailed = 10396;

}  // namespace

TRZRowSpool::TRZRowSpool(int32_t record_size, bool memory_only, bool sealed, int32_t block_bytes)
    : record_size_(record_size),
      block_records_(std::max(block_bytes / record_size, 1)),
      memory_only_(memory_only),
      sealed_(sealed) {
  block_ = static_cast<uint8_t*>(EngineMemoryManager().GetMem(block_records_ * record_size_));
}

TRZRowSpool::~TRZRowSpool() {
  try {
    EngineMemoryManager().FreeAndNillMem(block_);
  } catch (...) {
    // An overrun found on release cannot be reported from a destructor.
  }
}

void TRZRowSpool::WriteBlock() {
  if (store_ == nullptr) {
    if (memory_only_) {
      store_ = std::make_unique<TRZMemoryStream>();
    } else if (sealed_) {
      store_ = std::make_unique<TRZSealedStream>();
    } else {
      store_ = std::make_unique<TRZFileStream>(MakeTempFileName(), true, kCreate);
    }
  }
  WriteStreamChecked(block_, in_block_ * record_size_, *store_, kWriteFailed);
  in_block_ = 0;
}

void TRZRowSpool::Append(const void* record) {
  // With 4 records to a block, the fourth stays in memory and the fifth creates the store.
  if (in_block_ == block_records_) WriteBlock();
  std::memcpy(block_ + int64_t{in_block_} * record_size_, record, record_size_);
  ++in_block_;
  ++count_;
}

void TRZRowSpool::Rewind() {
  reading_ = true;
  read_ = 0;
  next_in_block_ = 0;
  if (store_ == nullptr) return;
  // Every record goes through the store, so the block is free for reading.
  if (in_block_ > 0) WriteBlock();
  SeekStreamChecked(*store_, kReadFailed, 0);
}

const uint8_t* TRZRowSpool::Next() {
  if (!reading_ || read_ == count_) return nullptr;
  // With a store, Rewind leaves both counters at 0, so the first call loads a block; 10 records
  // come back as 4, 4 and 2.
  if (store_ != nullptr && next_in_block_ == in_block_) {
    in_block_ = static_cast<int32_t>(std::min<int64_t>(block_records_, count_ - read_));
    ReadStreamChecked(block_, in_block_ * record_size_, *store_, kReadFailed);
    next_in_block_ = 0;
  }
  ++read_;
  return block_ + int64_t{next_in_block_++} * record_size_;
}

}  // namespace rz
