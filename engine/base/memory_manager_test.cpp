/*
 * Exercises the guarded allocator through the one manager the whole process shares. Because other
 * blocks may be live, tests of the accounting take AllocatedBytes first and check differences from
 * it. Blocks are damaged on purpose by overwriting the byte right after their data, and errors are
 * compared by native code, which for ReallocMem is the wrapping 30014 and not the code raised
 * inside.
 */
#include "engine/base/memory_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>

#include "engine/base/rz_exception.h"
#include "engine/base/test_helpers.h"
#include "platform/os/system_info.h"

namespace rz {
namespace {

TEST(MemoryManagerTest, AccountsEveryBlock) {
  TRZMemoryManager& mm = EngineMemoryManager();
  int64_t before = mm.AllocatedBytes();
  auto* p = static_cast<uint8_t*>(mm.AllocMem(1));
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(mm.GetMemSize(p), 1);
  // The account counts the size asked for: 1 byte adds 1, although the block also has 16 bytes
  // before the data and a 4-byte trailer.
  EXPECT_EQ(mm.AllocatedBytes(), before + 1);
  mm.FreeAndNillMem(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(mm.AllocatedBytes(), before);
  EXPECT_EQ(mm.GetMemSize(nullptr), 0);
}

TEST(MemoryManagerTest, RefusesBadSizesAndForeignPointers) {
  TRZMemoryManager& mm = EngineMemoryManager();
  EXPECT_EQ(NativeErrorOf([&] { mm.GetMem(0); }), 30286);
  EXPECT_EQ(NativeErrorOf([&] { mm.GetMem(-1); }), 30015);

  // A pointer into a zeroed buffer carries no head signature.
  std::array<uint8_t, 64> foreign{};
  // The head signature is looked for 4 bytes before the pointer, here at offset 28, so the refused
  // calls still read inside the array.
  void* p = foreign.data() + 32;
  EXPECT_EQ(NativeErrorOf([&] { mm.FreeAndNillMem(p); }), 30001);
  EXPECT_EQ(p, foreign.data() + 32);
  EXPECT_EQ(NativeErrorOf([&] { mm.GetMemSize(p); }), 30005);
  EXPECT_EQ(NativeErrorOf([&] { mm.ReallocMem(p, 8, false); }), 30014);
  EXPECT_EQ(p, foreign.data() + 32);

  void* null = nullptr;
  EXPECT_EQ(NativeErrorOf([&] { mm.FreeAndNillMem(null); }), 30001);
  EXPECT_EQ(NativeErrorOf([&] { mm.ReallocMem(null, 8, false); }), 30014);
  EXPECT_EQ(null, nullptr);
}

TEST(MemoryManagerTest, FindsOverrunAfterReleasing) {
  TRZMemoryManager& mm = EngineMemoryManager();
  int64_t before = mm.AllocatedBytes();
  auto* p = static_cast<uint8_t*>(mm.GetMem(8));
  // Zero differs from every byte of 0xACCEACCE, so this store breaks the trailer in either byte
  // order.
  p[8] = 0;  // one byte past the end: the trailer's first byte
  EXPECT_EQ(NativeErrorOf([&] { mm.FreeAndNillMem(p); }), 30137);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(mm.AllocatedBytes(), before);
}

TEST(MemoryManagerTest, ReallocKeepsLeadingBytes) {
  TRZMemoryManager& mm = EngineMemoryManager();
  auto* p = static_cast<uint8_t*>(mm.GetMem(10));
  std::iota(p, p + 10, 1);
  mm.ReallocMem(p, 4, false);
  EXPECT_EQ(mm.GetMemSize(p), 4);
  EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}), (std::array<uint8_t, 4>{1, 2, 3, 4}));
  // Clearing starts at the recorded size 4, so neither the old values nor the trailer written at
  // offset 4 by the shrink may show through.
  mm.ReallocMemAndClear(p, 10);
  EXPECT_EQ(p[3], 4);
  for (int i = 4; i < 10; ++i) EXPECT_EQ(p[i], 0) << i;

  const ERZException e = CaughtERZ([&] { mm.ReallocMem(p, 0, false); });
  EXPECT_EQ(e.NativeError(), 30014);
  EXPECT_NE(e.Message().find("Cannot allocate 0 bytes"), std::string::npos);
  EXPECT_EQ(mm.GetMemSize(p), 10);  // the old block is untouched
  mm.FreeAndNillMem(p);
}

TEST(MemoryManagerTest, ReallocOfOverrunBlockReleasesIt) {
  TRZMemoryManager& mm = EngineMemoryManager();
  int64_t before = mm.AllocatedBytes();
  auto* p = static_cast<uint8_t*>(mm.GetMem(4));
  p[4] = 0;
  // The 30137 raised inside arrives as 30014. The block is gone by then, and the template overload
  // hands the null back to p before it rethrows.
  EXPECT_EQ(NativeErrorOf([&] { mm.ReallocMem(p, 16, false); }), 30014);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(mm.AllocatedBytes(), before);
}

// A result filled row by row grows its block thousands of times: each
// growth must not copy the whole block again.
TEST(MemoryManagerTest, BlockGrownStepByStepIsSeldomMoved) {
  TRZMemoryManager& mm = EngineMemoryManager();
  const int64_t before = mm.AllocatedBytes();
  auto* p = static_cast<uint8_t*>(mm.GetMem(1));
  p[0] = 7;
  int moves = 0;
  for (int32_t size = 2; size <= 60000; ++size) {
    uint8_t* old = p;
    mm.ReallocMem(p, size, false);
    p[size - 1] = static_cast<uint8_t>(size);
    moves += p != old;
    ASSERT_EQ(mm.GetMemSize(p), size);
    ASSERT_EQ(mm.AllocatedBytes(), before + size);
  }
  // Growing by half takes roughly 20 reallocations from 21 bytes to 60020, overhead included; one
  // per step could come to almost 60000.
  EXPECT_LT(moves, 100);
  EXPECT_EQ(p[0], 7);
  // Written when the size was 30000, whose low byte is 48; later moves must have carried it along.
  EXPECT_EQ(p[29999], static_cast<uint8_t>(30000));
  EXPECT_TRUE(mm.TrailerIntact(p));

  // Shrunk in place, the trailer follows the new end.
  mm.ReallocMem(p, 40000, false);
  EXPECT_EQ(mm.GetMemSize(p), 40000);
  EXPECT_TRUE(mm.TrailerIntact(p));
  p[40000] = 0;
  EXPECT_FALSE(mm.TrailerIntact(p));
  EXPECT_EQ(NativeErrorOf([&] { mm.FreeAndNillMem(p); }), 30137);
  EXPECT_EQ(mm.AllocatedBytes(), before);
}

TEST(MemoryManagerTest, FreeMemoryIsClampedToInt32) {
  // This figure may be up to 500 ms old, while the check below takes its own reading; twice
  // INT32_MAX leaves room for change between them.
  int32_t free = EngineMemoryManager().GetFreeMemSize();
  EXPECT_GT(free, 0);
  // With well over 2 GiB available the clamp must show, not a wrapped value.
  if (plat::AvailablePhysicalMemory() > 2 * int64_t{INT32_MAX}) {
    EXPECT_EQ(free, INT32_MAX);
  }
}

TEST(MemoryManagerTest, MoveOverlappedMatchesMemmove) {
  // Every shift is shorter than the 10 bytes moved, so the ranges overlap both ways. Starting at
  // 6, the copies touch offsets 1 to 20 of the 24.
  for (int shift : {-5, -3, -2, -1, 1, 2, 3, 5}) {
    std::array<uint8_t, 24> a, b;
    std::iota(a.begin(), a.end(), 0);
    b = a;
    MoveOverlapped(a.data() + 6, a.data() + 6 + shift, 10);
    std::memmove(b.data() + 6 + shift, b.data() + 6, 10);
    EXPECT_EQ(a, b) << shift;
  }
}

}  // namespace
}  // namespace rz
