#pragma once

// Records of one size written once, in order, and read back once, in the
// same order, with at most one block of them in memory: a statement that
// lists every row of a table before it changes them holds one block, not
// the table's number of rows. Full blocks wait in a temporary file (gone
// from its folder at once, from the disk with the spool), or, for a
// statement that may not make temporary files, in memory. A sealed spool's
// file holds its blocks encrypted under a key of its own (sealed_stream.h):
// records that carry row values never reach the disk in clear.
// Raises 10397 when a block cannot be written and 10396 when it cannot be
// read back, as the temporary store's file does.

#include <cstdint>
#include <memory>

#include "engine/base/rz_stream.h"
#include "engine/storage/sealed_stream.h"

namespace rz {

class TRZRowSpool {
 public:
  static constexpr int32_t kBlockBytes = 64 * 1024;

  // A block holds as many records as fit in block_bytes, at least one.
  TRZRowSpool(int32_t record_size, bool memory_only, bool sealed,
              int32_t block_bytes = kBlockBytes);
  ~TRZRowSpool();
  TRZRowSpool(const TRZRowSpool&) = delete;
  TRZRowSpool& operator=(const TRZRowSpool&) = delete;

  int32_t RecordSize() const { return record_size_; }
  int64_t Count() const { return count_; }
  // Copies record_size bytes in after the last record; only before Rewind.
  void Append(const void* record);
  // Ends the writing; Next then reads from the first record.
  void Rewind();
  // The next record, valid until the next call; null after the last.
  const uint8_t* Next();

 private:
  void WriteBlock();

  int32_t record_size_;
  int32_t block_records_;
  bool memory_only_;
  bool sealed_;
  // EngineMemoryManager's block of block_records_ records.
  uint8_t* block_ = nullptr;
  // Records in the block: written and not yet sent to the store, or read
  // from the store and not yet handed out.
  int32_t in_block_ = 0;
  int32_t next_in_block_ = 0;
  int64_t count_ = 0;
  int64_t read_ = 0;
  bool reading_ = false;
  // Where full blocks wait; none while every record fits in the block.
  std::unique_ptr<TRZStream> store_;
};

}  // namespace rz
