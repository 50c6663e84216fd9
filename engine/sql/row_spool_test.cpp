/*
 * Writes fixed-size records to a spool, rewinds it and reads them back in order until Next returns
 * null. The same round trip is run for spools kept in memory, in a plain temporary file and in a
 * sealed one. Other tests measure the engine memory held meanwhile and search the open temporary
 * files for a record's text.
 */
#include "engine/sql/statements/row_spool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/memory_manager.h"
#include "engine/storage/temporary_files_test_support.h"

namespace rz {
namespace {

// Record i of size bytes: its number, then bytes that depend on it.
std::vector<uint8_t> RecordOf(int32_t i, int32_t size) {
  // Byte k is the low eight bits of i * 31 + k: record 2 starts 62, 63, and record 9 starts at 279
  // - 256 = 23. Neighbouring records therefore differ in every byte, and a swap or a shift shows
  // up.
  std::vector<uint8_t> record(static_cast<size_t>(size));
  for (int32_t k = 0; k < size; ++k)
    record[static_cast<size_t>(k)] = static_cast<uint8_t>(i * 31 + k);
  return record;
}

TEST(RowSpoolTest, RecordsComeBackInOrderFromMemoryAndFromTheStore) {
  struct Case {
    const char* name;
    int32_t record_size;
    int32_t block_bytes;
    int32_t records;
    bool memory_only;
    bool sealed;
  };
  // The sizes sit around the block's edge: nine 7-byte records take 63 of 64 bytes, eight 8-byte
  // ones fill it exactly, and a 100-byte record cannot fit in one.
  const Case cases[] = {
      {"none", 7, 64, 0, false, false},
      {"within one block", 7, 64, 9, false, false},
      {"exactly one block", 8, 64, 8, false, false},
      {"many blocks in a file", 7, 64, 1000, false, false},
      {"many blocks in a sealed file", 7, 64, 1000, false, true},
      {"many blocks in memory", 7, 64, 1000, true, false},
      {"records larger than a block", 100, 64, 5, false, false},
      {"records larger than a block, sealed", 101, 64, 5, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRZRowSpool spool(c.record_size, c.memory_only, c.sealed, c.block_bytes);
    for (int32_t i = 0; i < c.records; ++i) spool.Append(RecordOf(i, c.record_size).data());
    EXPECT_EQ(spool.Count(), c.records);
    spool.Rewind();
    for (int32_t i = 0; i < c.records; ++i) {
      const uint8_t* record = spool.Next();
      ASSERT_NE(record, nullptr) << i;
      ASSERT_EQ(std::memcmp(record, RecordOf(i, c.record_size).data(), c.record_size), 0) << i;
    }
    // Reading past the end gives null. In the case without records this is the very first read.
    EXPECT_EQ(spool.Next(), nullptr);
  }
}

TEST(RowSpoolTest, HoldsOneBlockOfEngineMemoryHoweverManyRecords) {
  // Measured before the spool exists, so that the difference includes whatever its constructor
  // allocates.
  const int64_t before = EngineMemoryManager().AllocatedBytes();
  TRZRowSpool spool(16, false, false);
  const std::vector<uint8_t> record = RecordOf(1, 16);
  for (int32_t i = 0; i < 100000; ++i) spool.Append(record.data());
  EXPECT_LE(EngineMemoryManager().AllocatedBytes() - before, TRZRowSpool::kBlockBytes);
  spool.Rewind();
  int32_t read = 0;
  while (spool.Next() != nullptr) ++read;
  EXPECT_EQ(read, 100000);
  // Checked again after reading, since reading back must stay within the same bound as the
  // 1,600,000 bytes appended.
  EXPECT_LE(EngineMemoryManager().AllocatedBytes() - before, TRZRowSpool::kBlockBytes);
}

using testing::OpenTemporaryFilesHold;

// Rows a statement keeps with their values wait in a sealed spool, whose
// file holds none of them in clear; the plain spool shows the look finds
// them.
TEST(RowSpoolTest, ASealedSpoolsFileHoldsNoRecordInClear) {
  const std::string record = "row value 7d41c9 of a sealed spool";
  for (const bool sealed : {false, true}) {
    SCOPED_TRACE(sealed ? "sealed" : "plain");
    TRZRowSpool spool(static_cast<int32_t>(record.size()), false, sealed);
    for (int32_t i = 0; i < 5000; ++i) spool.Append(record.data());
    spool.Rewind();
    // The search has to run while the spool is alive, because it looks only at temporary files
    // that are open.
    EXPECT_EQ(OpenTemporaryFilesHold(record), !sealed);
    int32_t same = 0;
    for (const uint8_t* next = spool.Next(); next != nullptr; next = spool.Next()) {
      // The comparison adds 1 for each equal record, so the sealed spool must also hand back the
      // original bytes.
      same += std::memcmp(next, record.data(), record.size()) == 0;
    }
    EXPECT_EQ(same, 5000);
  }
}

}  // namespace
}  // namespace rz
