/*
 * Checks that the temporary and the memory record manager give the same kind of answers to record
 * requests, and pins down where they differ: spilling to a stream, refusing changes, reusing slots
 * and comparing addresses. Insert and Fill store records whose bytes all hold one value, Ask sends
 * a single request and condenses the outcome into an Answer, and ExpectAnswer compares that with
 * the expected one. Because a record is recognised by its first byte, a test can tell which record
 * came back and not just that one did.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/storage/memory_record_manager.h"
#include "engine/storage/temporary_record_manager.h"

namespace rz {
namespace {

constexpr int32_t kRecordSize = 16;

std::vector<uint8_t> Record(uint8_t value) { return std::vector<uint8_t>(kRecordSize, value); }

TRZRecordAddress Insert(TRZBaseRecordManager& manager, uint8_t value) {
  TRZRecordAddress address;
  std::vector<uint8_t> record = Record(value);
  EXPECT_TRUE(manager.InsertRecord(0, record.data(), address));
  return address;
}

struct Answer {
  uint8_t result;
  int32_t page_no = 0;
  uint8_t value = 0;
};

// The buffer starts as 0xEE, so a delivery that copied nothing shows up as a wrong value. in_place
// stays false, which makes the buffer the place where the record must arrive.
Answer Ask(TRZBaseRecordManager& manager, uint8_t mode, int32_t page_no, bool bof = false,
           bool eof = false) {
  std::vector<uint8_t> buffer(kRecordSize, 0xEE);
  RecordRequest request;
  request.mode = mode;
  request.address = {page_no, 0};
  request.record_buffer = buffer.data();
  request.bof = bof;
  request.eof = eof;
  manager.GetRecord(0, request);
  return {request.result, request.address.page_no, buffer[0]};
}

void ExpectAnswer(const Answer& got, const Answer& want) {
  EXPECT_EQ(got.result, want.result);
  // Address and value count only for a delivered record, so a case that expects a failure can name
  // the result alone.
  if (want.result == kRecordDelivered) {
    EXPECT_EQ(got.page_no, want.page_no);
    EXPECT_EQ(got.value, want.value);
  }
}

TEST(RecordManagers, EmptyManagersAnswerNoRecordAfter) {
  TRZTemporaryRecordManager temporary(kRecordSize, 10, 1000, true);
  TRZMemoryRecordManager memory(kRecordSize, 1000);
  for (TRZBaseRecordManager* manager : {static_cast<TRZBaseRecordManager*>(&temporary),
                                        static_cast<TRZBaseRecordManager*>(&memory)}) {
    // With bof set, a table that holds records would answer current with kNoSuchRecord and prior
    // with kNoRecordBefore; being empty takes precedence over both.
    for (uint8_t mode : {kRequestCurrent, kRequestNext, kRequestPrior}) {
      EXPECT_EQ(Ask(*manager, mode, 0, true).result, kNoRecordAfter);
      EXPECT_EQ(Ask(*manager, mode, 0).result, kNoRecordAfter);
    }
  }
}

TEST(TemporaryRecordManager, NavigationFollowsTheAnswerTable) {
  TRZTemporaryRecordManager manager(kRecordSize, 10, 2, true);
  // Addresses count up from 0 in insertion order. The values start at 10, so a page number
  // mistaken for a value cannot pass.
  for (uint8_t i = 0; i < 5; ++i) EXPECT_EQ(Insert(manager, 10 + i).page_no, i);
  struct Case {
    uint8_t mode;
    int32_t from;
    bool bof, eof;
    Answer want;
  } cases[] = {
      {kRequestNext, 0, true, false, {kRecordDelivered, 0, 10}},
      {kRequestPrior, 0, true, false, {kNoRecordBefore}},
      {kRequestCurrent, 0, true, false, {kNoSuchRecord}},
      {kRequestPrior, 0, false, true, {kRecordDelivered, 4, 14}},
      {kRequestNext, 0, false, true, {kNoRecordAfter}},
      {kRequestCurrent, 2, false, false, {kRecordDelivered, 2, 12}},
      {kRequestCurrent, 5, false, false, {kNoSuchRecord}},
      {kRequestNext, 3, false, false, {kRecordDelivered, 4, 14}},
      {kRequestNext, 4, false, false, {kNoRecordAfter}},
      {kRequestPrior, 1, false, false, {kRecordDelivered, 0, 10}},
      {kRequestPrior, 0, false, false, {kNoRecordBefore}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " from " << c.from);
    ExpectAnswer(Ask(manager, c.mode, c.from, c.bof, c.eof), c.want);
  }
  // Approximate numbers are 1-based: page 4 is the fifth record, and page 5 holds none.
  EXPECT_EQ(manager.GetApproxRecNo(0, {4, 0}), 5);
  EXPECT_EQ(manager.GetApproxRecNo(0, {5, 0}), -1);
}

TEST(TemporaryRecordManager, SpillsPastTheMemoryLimit) {
  // A memory limit of 3 records.
  TRZTemporaryRecordManager manager(kRecordSize, 10, 1000, false, 3 * 10 * kRecordSize);
  ASSERT_EQ(manager.MemoryLimit(), 3);
  for (uint8_t i = 0; i < 4; ++i) Insert(manager, i);
  ASSERT_NE(manager.SpillStream(), nullptr);
  Insert(manager, 4);
  // Record 3 was flushed by the insert of 4 to offset 0; reading 4 flushes it.
  ExpectAnswer(Ask(manager, kRequestCurrent, 4), {kRecordDelivered, 4, 4});
  // Records 0 to 2 stay in memory, so record n lies at (n - 3) * kRecordSize in the stream: record
  // 3 at 0 and record 4 at 16, which makes 32 bytes.
  EXPECT_EQ(manager.SpillStream()->GetSize(), 2 * kRecordSize);
  std::vector<uint8_t> bytes(kRecordSize);
  manager.SpillStream()->Seek(kRecordSize, plat::SeekOrigin::kBeginning);
  manager.SpillStream()->Read(bytes.data(), kRecordSize);
  EXPECT_EQ(bytes, Record(4));
  // Reads across the border between memory and stream; a result of 0 is kRecordDelivered.
  for (uint8_t i = 0; i < 5; ++i) ExpectAnswer(Ask(manager, kRequestCurrent, i), {0, i, i});

  // Update and delete are refused and change nothing.
  std::vector<uint8_t> other = Record(99);
  TRZRecordAddress address{1, 0};
  EXPECT_FALSE(manager.UpdateRecord(0, other.data(), address));
  EXPECT_FALSE(manager.DeleteRecord(0, address));
  ExpectAnswer(Ask(manager, kRequestCurrent, 1), {kRecordDelivered, 1, 1});
  EXPECT_EQ(manager.RecordCount(), 5);
}

// Blocks of 3 records: the first grows from 2 records to 3, then a block
// is added for every 3 more; with a limit of 7 records the last block holds
// one and the rest spill. Each record reads back from its place.
TEST(TemporaryRecordManager, RecordsFillBlocksThenSpill) {
  for (const bool memory_only : {true, false}) {
    SCOPED_TRACE(memory_only);
    TRZTemporaryRecordManager manager(kRecordSize, 10, 2, memory_only, 7 * 10 * kRecordSize,
                                      3 * kRecordSize);
    for (uint8_t i = 0; i < 12; ++i) Insert(manager, i);
    // Twelve records exceed the limit of 7 in both rounds, but a stream appears just in the round
    // that may spill, where records 7 to 11 go to it.
    EXPECT_EQ(manager.SpillStream() != nullptr, !memory_only);
    for (uint8_t i = 0; i < 12; ++i) ExpectAnswer(Ask(manager, kRequestCurrent, i), {0, i, i});
    // Removal has to restart the numbering as well: the next record gets address 0 again and must
    // not read back as the old record 0.
    manager.RemoveAllRecords(0);
    Insert(manager, 40);
    ExpectAnswer(Ask(manager, kRequestCurrent, 0), {kRecordDelivered, 0, 40});
  }
}

TEST(TemporaryRecordManager, MemoryOnlyNeverCreatesAFile) {
  // Even a limit of 0 does not lead to a stream when the manager is memory-only; the seven records
  // also outgrow the first allocation of 2.
  TRZTemporaryRecordManager manager(kRecordSize, 10, 2, true, 0);
  for (uint8_t i = 0; i < 7; ++i) Insert(manager, i);
  EXPECT_EQ(manager.SpillStream(), nullptr);
  ExpectAnswer(Ask(manager, kRequestCurrent, 6), {kRecordDelivered, 6, 6});
}

TEST(TemporaryRecordManager, AddressesAreLow48BitsOfTheOrdinal) {
  // The low 32 bits become page_no and the next 16 the slot. This page number is negative as
  // int32_t, so the way back must not sign-extend it, or the slot bits would be lost.
  int64_t ordinal = (int64_t{0x1234} << 32) | 0x89ABCDEF;
  TRZRecordAddress address = OrdinalToRecordAddress(ordinal);
  EXPECT_EQ(address.slot, 0x1234);
  EXPECT_EQ(static_cast<uint32_t>(address.page_no), 0x89ABCDEFu);
  EXPECT_EQ(RecordAddressToOrdinal(address), ordinal);
  TRZTemporaryRecordManager manager(kRecordSize, 10, 2, true);
  EXPECT_EQ(manager.CompareRecordAddresses(address, {1, 0}), 1);  // unsigned
  EXPECT_EQ(NativeErrorOf([] { TRZTemporaryRecordManager(0, 10, 2, true); }), 10124);
}

// A memory manager with records 0 .. n-1 holding their slot number.
void Fill(TRZMemoryRecordManager& manager, int n) {
  for (int i = 0; i < n; ++i) Insert(manager, static_cast<uint8_t>(i));
}

TEST(MemoryRecordManager, DeletingEndsMovesLowestAndHighest) {
  TRZMemoryRecordManager manager(kRecordSize, 3);
  Fill(manager, 5);
  EXPECT_TRUE(manager.Dense());
  // The slot part 7 is ignored by the delete, which writes back the address of a remaining record,
  // here {3, 0}.
  TRZRecordAddress address{4, 7};
  EXPECT_TRUE(manager.DeleteRecord(0, address));
  EXPECT_EQ(address, (TRZRecordAddress{3, 0}));
  EXPECT_EQ(manager.HighestSlot(), 3);
  address = {0, 0};
  EXPECT_TRUE(manager.DeleteRecord(0, address));
  EXPECT_EQ(manager.LowestSlot(), 1);
  EXPECT_FALSE(manager.Dense());
  EXPECT_FALSE(manager.DeleteRecord(0, address));  // already free
  // Slot 0 is free, yet the new record goes behind the highest used slot, 3. Five records less two
  // deleted plus this one leave 4.
  EXPECT_EQ(Insert(manager, 44).page_no, 4);
  EXPECT_EQ(manager.RecordCount(), 4);
}

TEST(MemoryRecordManager, NavigationSkipsFreeSlots) {
  TRZMemoryRecordManager manager(kRecordSize, 1000);
  Fill(manager, 4);
  TRZRecordAddress address{1, 0};
  ASSERT_TRUE(manager.DeleteRecord(0, address));
  // Slot 1 is free, so moves from either side must step over it, while a current request for it
  // finds no record.
  ExpectAnswer(Ask(manager, kRequestNext, 0), {kRecordDelivered, 2, 2});
  ExpectAnswer(Ask(manager, kRequestPrior, 2), {kRecordDelivered, 0, 0});
  ExpectAnswer(Ask(manager, kRequestCurrent, 1), {kNoSuchRecord});
  ExpectAnswer(Ask(manager, kRequestNext, 3), {kNoRecordAfter});
  ExpectAnswer(Ask(manager, kRequestPrior, 0), {kNoRecordBefore});
  ExpectAnswer(Ask(manager, kRequestPrior, 0, false, true), {kRecordDelivered, 3, 3});
}

TEST(MemoryRecordManager, UpdateOfAFreeSlotIsRefused) {
  TRZMemoryRecordManager manager(kRecordSize, 1000);
  Fill(manager, 3);
  TRZRecordAddress address{1, 0};
  ASSERT_TRUE(manager.DeleteRecord(0, address));
  int32_t changes = manager.ChangeCounter();
  std::vector<uint8_t> record = Record(77);
  // Slot 1 was freed and slot 5 was never filled. Both refusals must leave the change counter
  // alone, since a bitmap stamped with it would otherwise look outdated without a change.
  EXPECT_FALSE(manager.UpdateRecord(0, record.data(), {1, 0}));
  EXPECT_FALSE(manager.UpdateRecord(0, record.data(), {5, 0}));
  EXPECT_EQ(manager.ChangeCounter(), changes);
  // Had the refused update brought slot 1 back into use, next from 0 would stop there instead of
  // at 2.
  ExpectAnswer(Ask(manager, kRequestNext, 0), {kRecordDelivered, 2, 2});
  EXPECT_TRUE(manager.UpdateRecord(0, record.data(), {2, 0}));
  ExpectAnswer(Ask(manager, kRequestCurrent, 2), {kRecordDelivered, 2, 77});
}

TEST(MemoryRecordManager, SlotMapCountsOnlyRecords) {
  TRZMemoryRecordManager manager(kRecordSize, 1000);
  Fill(manager, 10);
  int used = 0;
  // The map has one bit per slot, and the count table turns a map byte into its number of records.
  // The division rounds up so that a partly used last byte is counted too: 1001 slots take 126
  // bytes.
  for (int32_t b = 0; b < (manager.Capacity() + 7) / 8; ++b) {
    used += manager.CountTable()[manager.SlotMap()[b]];
  }
  EXPECT_EQ(used, 10);
}

TEST(MemoryRecordManager, ApproximateRecordNumberRoundsHalfToEven) {
  TRZMemoryRecordManager manager(kRecordSize, 1000);
  Fill(manager, 10);
  // The rounded figure is 0-based and the answer adds 1: 4.5 goes to 4 and gives 5, where rounding
  // half up would give 6.
  EXPECT_EQ(manager.GetApproxRecNo(0, {5, 0}), 5);  // 4.5 -> 4
  EXPECT_EQ(manager.GetApproxRecNo(0, {9, 0}), 9);  // 8.1 -> 8
  EXPECT_EQ(manager.GetApproxRecNo(0, {10, 0}), -1);
  // Page -1 sorts before page 1 here; the temporary manager compares unsigned and would put it
  // after.
  EXPECT_EQ(manager.CompareRecordAddresses({-1, 0}, {1, 0}), -1);  // signed
  EXPECT_EQ(NativeErrorOf([] { TRZMemoryRecordManager(0, 1000); }), 10011);
}

}  // namespace
}  // namespace rz
