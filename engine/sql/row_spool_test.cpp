#include "engine/sql/statements/row_spool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/memory_manager.h"

namespace rz {
namespace {

// Record i of size bytes: its number, then bytes that depend on it.
std::vector<uint8_t> RecordOf(int32_t i, int32_t size) {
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
  };
  const Case cases[] = {
      {"none", 7, 64, 0, false},
      {"within one block", 7, 64, 9, false},
      {"exactly one block", 8, 64, 8, false},
      {"many blocks in a file", 7, 64, 1000, false},
      {"many blocks in memory", 7, 64, 1000, true},
      {"records larger than a block", 100, 64, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRZRowSpool spool(c.record_size, c.memory_only, c.block_bytes);
    for (int32_t i = 0; i < c.records; ++i) spool.Append(RecordOf(i, c.record_size).data());
    EXPECT_EQ(spool.Count(), c.records);
    spool.Rewind();
    for (int32_t i = 0; i < c.records; ++i) {
      const uint8_t* record = spool.Next();
      ASSERT_NE(record, nullptr) << i;
      ASSERT_EQ(std::memcmp(record, RecordOf(i, c.record_size).data(), c.record_size), 0) << i;
    }
    EXPECT_EQ(spool.Next(), nullptr);
  }
}

TEST(RowSpoolTest, HoldsOneBlockOfEngineMemoryHoweverManyRecords) {
  const int64_t before = EngineMemoryManager().AllocatedBytes();
  TRZRowSpool spool(16, false);
  const std::vector<uint8_t> record = RecordOf(1, 16);
  for (int32_t i = 0; i < 100000; ++i) spool.Append(record.data());
  EXPECT_LE(EngineMemoryManager().AllocatedBytes() - before, TRZRowSpool::kBlockBytes);
  spool.Rewind();
  int32_t read = 0;
  while (spool.Next() != nullptr) ++read;
  EXPECT_EQ(read, 100000);
  EXPECT_LE(EngineMemoryManager().AllocatedBytes() - before, TRZRowSpool::kBlockBytes);
}

}  // namespace
}  // namespace rz
