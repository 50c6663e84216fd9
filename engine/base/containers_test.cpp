/*
 * Tests of the bit array, the raw buffer bits, the growable arrays and the unique names. The bit
 * array is checked against hand-worked values and against a plain vector of bools that goes
 * through the same changes, at sizes on and off word and block boundaries. Several cases shrink
 * and regrow it, because bits past the end have to stay clear for the counts and searches to hold.
 * The stream cases work on exact bytes, both well formed and damaged, and the last test makes
 * names from several threads at once.
 */
#include "engine/base/containers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/base/rz_stream.h"
#include "engine/base/test_helpers.h"

namespace rz {
namespace {

// Bits 1, 4 and 9 of 10 set.
void MakeSample(TRZBitsArray& bits) {
  // As bytes this sample is 0x12, 0x02, the pattern the stream test spells out.
  bits.SetSize(10);
  for (int32_t n : {1, 4, 9}) bits.SetBit(n, true);
}

TEST(BitsArrayTest, MapsBitsToOrdinalsAndBack) {
  TRZBitsArray bits;
  MakeSample(bits);
  EXPECT_EQ(bits.SetBitCount(), 3);
  EXPECT_EQ(bits.IndexOfNthSetBit(2), 9);
  EXPECT_EQ(bits.GetSetBitOrdinal(4), 1);
  // Bit 5 is clear, so it takes the ordinal of bit 4 below it; bit 0 has no set bit at or below it
  // and gives -1.
  EXPECT_EQ(bits.GetSetBitOrdinal(5), 1);
  EXPECT_EQ(bits.GetSetBitOrdinal(0), -1);
  // Three set bits have ordinals 0 to 2, so 3 is the first one refused, just as 10 is the first
  // bit number refused below.
  EXPECT_EQ(NativeErrorOf([&] { bits.IndexOfNthSetBit(3); }), 10428);
  EXPECT_EQ(NativeErrorOf([&] { bits.GetSetBitOrdinal(10); }), 10429);
  EXPECT_EQ(NativeErrorOf([&] { bits.GetBit(10); }), 10394);
  EXPECT_EQ(NativeErrorOf([&] { bits.SetBit(10, true); }), 10395);
  bits.SetBit(4, true);  // already set: the count stays
  EXPECT_EQ(bits.SetBitCount(), 3);

  int32_t index = -1;
  EXPECT_TRUE(bits.FindSetBit(true, false, 0, index));
  EXPECT_EQ(index, 9);
  // The start is excluded: going back from 9 must find 4, and going forward from 9 finds nothing.
  EXPECT_TRUE(bits.FindSetBit(false, false, 9, index));
  EXPECT_EQ(index, 4);
  EXPECT_FALSE(bits.FindSetBit(false, true, 9, index));
  EXPECT_TRUE(bits.FindFirst(false, index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(bits.FindFirst(true, index));
  EXPECT_EQ(index, 1);
}

TEST(BitsArrayTest, ManyBytesAgreeWithASimpleModel) {
  TRZBitsArray bits;
  bits.SetSize(200);
  std::vector<int32_t> set;
  // Sets 29 bits, from 3 to 199, spread over four 64-bit words of a single block.
  for (int32_t n = 3; n < 200; n += 7) {
    bits.SetBit(n, true);
    set.push_back(n);
  }
  for (size_t k = 0; k < set.size(); ++k) {
    EXPECT_EQ(bits.IndexOfNthSetBit(static_cast<int32_t>(k)), set[k]);
    EXPECT_EQ(bits.GetSetBitOrdinal(set[k]), static_cast<int32_t>(k));
  }
}

TEST(BitsArrayTest, FindSetBitWalksSparseBitsLikeASimpleModel) {
  // Sizes off a byte boundary, set bits at both ends and far apart.
  for (const int32_t size : {1, 9, 64, 203, 1000}) {
    TRZBitsArray bits;
    bits.SetSize(size);
    std::vector<bool> model(size, false);
    for (const int32_t n : {0, 7, 8, 70, 71, 150, size - 1}) {
      // The fixed positions can lie past a small size, and size - 1 can repeat one of them, which
      // must change nothing.
      if (n >= size) continue;
      bits.SetBit(n, true);
      model[n] = true;
    }
    for (const bool forward : {true, false}) {
      for (int32_t from = -1; from <= size; ++from) {
        // The two values outside the array stand for a search from an end, where FindSetBit
        // ignores from.
        const bool first = from == -1 || from == size;
        int32_t expected = -1;
        const int32_t step = forward ? 1 : -1;
        // The model steps one bit at a time and, like FindSetBit, leaves out the starting bit
        // unless the search begins at an end.
        for (int32_t i = first ? (forward ? 0 : size - 1) : from + step; i >= 0 && i < size;
             i += step) {
          if (model[i]) {
            expected = i;
            break;
          }
        }
        int32_t index = -1;
        const bool found = bits.FindSetBit(first, forward, from, index);
        EXPECT_EQ(found, expected >= 0) << size << " " << forward << " " << from;
        // The index has a meaning only after a hit, so it is compared only then.
        if (found) {
          EXPECT_EQ(index, expected) << size << " " << forward << " " << from;
        }
      }
    }
  }
}

TEST(BitsArrayTest, ResizingKeepsPaddingClear) {
  TRZBitsArray bits;
  MakeSample(bits);
  bits.SetSize(20);
  EXPECT_EQ(bits.SetBitCount(), 3);
  for (int32_t n = 10; n < 20; ++n) EXPECT_FALSE(bits.GetBit(n)) << n;
  // Cutting to 5 bits drops bit 9 and keeps 1 and 4.
  bits.SetSize(5);
  EXPECT_EQ(bits.SetBitCount(), 2);

  // All bits set, then shrink and grow again: the bits past the old end
  // must come back clear, not as leftovers of SetAllBits.
  bits.SetSize(10);
  bits.SetAllBits();
  EXPECT_EQ(bits.SetBitCount(), 10);
  // With every bit set the ordinal equals the bit number, which the lookup answers without
  // counting.
  EXPECT_EQ(bits.IndexOfNthSetBit(7), 7);
  bits.SetSize(3);
  EXPECT_EQ(bits.SetBitCount(), 3);
  bits.SetSize(16);
  EXPECT_EQ(bits.SetBitCount(), 3);
  for (int32_t n = 3; n < 16; ++n) EXPECT_FALSE(bits.GetBit(n)) << n;
  // Now only 3 of 16 bits are set, so the same lookup has to count through the words.
  EXPECT_EQ(bits.IndexOfNthSetBit(2), 2);

  // Grown a bit at a time the array keeps room beyond its end: what a
  // shrink cut off there must not come back either.
  for (int32_t n = 17; n <= 1000; ++n) {
    bits.SetSize(n);
    bits.SetBit(n - 1, true);
  }
  // The loop set bits 16 to 999, which is 984, beside the three kept from before.
  EXPECT_EQ(bits.SetBitCount(), 987);
  bits.SetSize(12);
  EXPECT_EQ(bits.SetBitCount(), 3);
  bits.SetSize(1000);
  EXPECT_EQ(bits.SetBitCount(), 3);
  int32_t last = -1;
  // Searching back from bit 999 passes over the whole regrown part and would stop at any bit left
  // behind there.
  EXPECT_TRUE(bits.FindSetBit(true, false, 0, last));
  EXPECT_EQ(last, 2);
  bits.SetSize(0);
  EXPECT_EQ(bits.BitCount(), 0);
  int32_t index;
  // An empty array has no clear bit either, so even this search fails.
  EXPECT_FALSE(bits.FindFirst(false, index));
}

// A record bitmap spans a whole table: many thousands of bits, a few set
// far apart, runs of set ones, shrinks and regrowth, all as a plain model.
TEST(BitsArrayTest, LongSparseArraysAgreeWithASimpleModel) {
  // 5000 and 20000 end inside a block of 4096 bits, while 20480 is exactly five blocks and has no
  // tail to trim.
  for (const int32_t size : {5000, 20000, 20480}) {
    TRZBitsArray bits;
    bits.SetSize(size);
    std::vector<bool> model(static_cast<size_t>(size), false);
    const auto set = [&](int32_t n, bool value) {
      bits.SetBit(n, value);
      model[static_cast<size_t>(n)] = value;
    };
    // Picks bits on both sides of a word edge (63, 64) and of a block edge (4095, 4096), as well
    // as the last two.
    for (const int32_t n : {0, 63, 64, 4095, 4096, 4097, size / 2, size - 2, size - 1}) set(n, true);
    // This run crosses the block edge at 8192; for size 5000 it sets nothing.
    for (int32_t n = 8000; n < 8300 && n < size; ++n) set(n, true);
    set(4096, false);
    // Compares every query with answers worked out from the model. A failing ASSERT leaves only
    // this lambda, so the steps after it still run.
    const auto check = [&](const char* step) {
      std::vector<int32_t> ones;
      for (int32_t n = 0; n < static_cast<int32_t>(model.size()); ++n) {
        if (model[static_cast<size_t>(n)]) ones.push_back(n);
      }
      ASSERT_EQ(bits.BitCount(), static_cast<int32_t>(model.size())) << step;
      ASSERT_EQ(bits.SetBitCount(), static_cast<int32_t>(ones.size())) << step;
      for (size_t k = 0; k < ones.size(); ++k) {
        EXPECT_TRUE(bits.GetBit(ones[k])) << step;
        EXPECT_EQ(bits.IndexOfNthSetBit(static_cast<int32_t>(k)), ones[k]) << step;
        EXPECT_EQ(bits.GetSetBitOrdinal(ones[k]), static_cast<int32_t>(k)) << step;
      }
      // Each set bit's neighbours both ways, and the ends.
      int32_t index = -1;
      // Written as k + 1 < size because size - 1 would wrap round for an empty list.
      for (size_t k = 0; k + 1 < ones.size(); ++k) {
        ASSERT_TRUE(bits.FindSetBit(false, true, ones[k], index)) << step;
        EXPECT_EQ(index, ones[k + 1]) << step;
        ASSERT_TRUE(bits.FindSetBit(false, false, ones[k + 1], index)) << step;
        EXPECT_EQ(index, ones[k]) << step;
      }
      EXPECT_EQ(bits.FindSetBit(true, true, 0, index), !ones.empty()) << step;
      if (!ones.empty()) {
        EXPECT_EQ(index, ones.front()) << step;
        EXPECT_TRUE(bits.FindSetBit(true, false, 0, index)) << step;
        EXPECT_EQ(index, ones.back()) << step;
        EXPECT_FALSE(bits.FindSetBit(false, true, ones.back(), index)) << step;
      }
      // Stays -1 when the model has no clear bit, as in the step that sets them all; FindFirst
      // must then report false.
      int32_t first_clear = -1;
      for (int32_t n = 0; n < static_cast<int32_t>(model.size()) && first_clear < 0; ++n) {
        if (!model[static_cast<size_t>(n)]) first_clear = n;
      }
      EXPECT_EQ(bits.FindFirst(false, index), first_clear >= 0) << step;
      if (first_clear >= 0) {
        EXPECT_EQ(index, first_clear) << step;
      }
    };
    check("set");

    // Leaves a single bit of the second block. Bit 4096 was cleared above, so that block ends up
    // with nothing set while its neighbour keeps its bits.
    bits.SetSize(4097);
    model.resize(4097);
    check("shrunk");
    // Everything from 4097 on must come back clear, including bits that were set before the cut.
    bits.SetSize(size);
    model.resize(static_cast<size_t>(size), false);
    check("grown again");

    bits.SetAllBits();
    model.assign(model.size(), true);
    check("all set");
    set(size - 1, false);
    set(100, false);
    // Two clear bits are enough to turn off the shortcuts for a full array, so ordinals are
    // counted through nearly full blocks.
    check("all set but two");

    TRZMemoryStream stream;
    bits.SaveToStream(stream);
    // Saving leaves the stream at its end, so it is rewound before the load.
    stream.SetPosition(0);
    TRZBitsArray loaded;
    loaded.LoadFromStream(stream);
    for (int32_t n = 0; n < size; ++n) {
      ASSERT_EQ(loaded.GetBit(n), model[static_cast<size_t>(n)]) << size << " " << n;
    }
    EXPECT_EQ(loaded.SetBitCount(), bits.SetBitCount());
  }
}

TEST(BitsArrayTest, StreamFormRoundTripsAndIsRecounted) {
  TRZBitsArray bits;
  MakeSample(bits);
  TRZMemoryStream stream;
  bits.SaveToStream(stream);
  ASSERT_EQ(stream.Size(), 10);
  // The bit count 10 and the set count 3, four bytes each with the lowest first, then bits 1 and 4
  // as 0x12 and bit 9 as 0x02.
  const uint8_t expected[] = {10, 0, 0, 0, 3, 0, 0, 0, 0x12, 0x02};
  EXPECT_EQ(std::vector<uint8_t>(stream.Memory(), stream.Memory() + 10),
            std::vector<uint8_t>(std::begin(expected), std::end(expected)));

  // A stored set-bit count that lies, and padding bits that are set.
  stream.Memory()[4] = 7;
  // 0xFE claims bits 9 to 15, but only 9 is below the count of 10; the others must be dropped.
  stream.Memory()[9] = 0xFE;
  TRZBitsArray loaded;
  stream.SetPosition(0);
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.BitCount(), 10);
  EXPECT_EQ(loaded.SetBitCount(), 3);  // bits 1, 4, 9
  EXPECT_EQ(loaded.IndexOfNthSetBit(2), 9);

  TRZBitsArray empty;
  TRZMemoryStream empty_stream;
  empty.SaveToStream(empty_stream);
  // Just the two counts: no bit bytes follow for an empty array.
  EXPECT_EQ(empty_stream.Size(), 8);
}

TEST(BitsArrayTest, DamagedStreamLeavesTheArrayAsItWas) {
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t code;
  };
  // Ten bits need two bytes. The huge count, 2147483647, would need 268435456 and must be refused
  // by comparing with the one byte left, before a buffer of that size is made.
  const Case cases[] = {
      {{10, 0}, 10401},                                  // bit count cut short
      {{10, 0, 0, 0, 3}, 10426},                         // set count cut short
      {{10, 0, 0, 0, 3, 0, 0, 0, 1}, 10402},             // one of two bytes
      {{0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 1}, 10402},  // a huge count
      {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 10401},     // a negative count
  };
  for (const Case& c : cases) {
    TRZBitsArray bits;
    MakeSample(bits);
    TRZMemoryStream stream;
    stream.Write(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    stream.SetPosition(0);
    EXPECT_EQ(NativeErrorOf([&] { bits.LoadFromStream(stream); }), c.code);
    // Still the sample's counts: the load has to fail before it resizes the array.
    EXPECT_EQ(bits.BitCount(), 10);
    EXPECT_EQ(bits.SetBitCount(), 3);
  }
}

TEST(BufferBitTest, TouchesOnlyItsBit) {
  uint8_t buffer[3] = {0, 0xFF, 0};
  // Bit 17 is byte 2, mask 0x02; bit 8 is the lowest bit of byte 1, so clearing it turns 0xFF into
  // 0xFE.
  SetBufferBit(true, 17, buffer);
  EXPECT_EQ(buffer[2], 0x02);
  SetBufferBit(false, 8, buffer);
  EXPECT_EQ(buffer[1], 0xFE);
  EXPECT_TRUE(TestBufferBit(9, buffer));
  EXPECT_FALSE(TestBufferBit(8, buffer));
}

TEST(IntegerArrayTest, GrowsByDoublingStepsAndKeepsOrder) {
  TRZIntegerArray a(0, 10, 100);
  std::vector<int32_t> allocations;
  for (int32_t i = 0; i < 141; ++i) {
    a.Append(i);
    if (allocations.empty() || allocations.back() != a.Allocated()) {
      allocations.push_back(a.Allocated());
    }
  }
  // The step doubles before each growth, adding 20, 40 and 80, and then stays at the maximum of
  // 100.
  EXPECT_EQ(allocations, (std::vector<int32_t>{20, 60, 140, 240}));
  a.Delete(0);
  // The first delete left the values 1 to 140, so index 5 now holds 6, and 7 moves into its place.
  a.Delete(5);
  EXPECT_EQ(a.Count(), 139);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[5], 7);
  EXPECT_EQ(a[138], 140);
  EXPECT_TRUE(a.Contains(140));
  EXPECT_FALSE(a.Contains(6));
  // 140 slots are held by now, because the first delete already cut the spare ones; 138 unused is
  // again above the shrink step.
  a.SetSize(2);
  EXPECT_EQ(a.Allocated(), 2);  // far below: the storage is cut
  a.SetSize(0);
  EXPECT_EQ(a.Allocated(), 0);
}

TEST(BlockHeadersArrayTest, FindsTheBlockHoldingAPosition) {
  TRZCompressedStreamBlockHeadersArray blocks;
  EXPECT_EQ(blocks.FindBlockByPosition(50), 0);
  for (int64_t start : {0, 100, 200}) {
    blocks.Append(TRZCompressedBlockHeader{80, 100, 0, 100}, start);
  }
  EXPECT_EQ(blocks.FindBlockByPosition(150), 1);
  // A position equal to a block's start belongs to that block, one past the last start to the last
  // block, and one before the first start to block 0.
  EXPECT_EQ(blocks.FindBlockByPosition(200), 2);
  EXPECT_EQ(blocks.FindBlockByPosition(1000), 2);
  EXPECT_EQ(blocks.FindBlockByPosition(0), 0);
  EXPECT_EQ(blocks.FindBlockByPosition(-5), 0);
  EXPECT_EQ(blocks.Header(1).compressed_size, 80);
}

// Names made at once by threads of one process never meet, and each is the
// prefix and a number below a million.
TEST(UniqueNameTest, NamesOfConcurrentThreadsNeverMeet) {
  // Four threads make 20000 names in all, far below the million after which numbers repeat.
  constexpr int kPerThread = 5000;
  std::vector<std::vector<std::string>> made(4);
  std::vector<std::thread> threads;
  // Each thread fills its own list, so the name counter is the only thing they share; the lists
  // are read only after the joins.
  for (auto& names : made) {
    threads.emplace_back([&names] {
      for (int i = 0; i < kPerThread; ++i) names.push_back(MakeUniqueName("TEMPORARY_TABLE_"));
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> names;
  for (const auto& list : made) {
    for (const std::string& name : list) {
      ASSERT_EQ(name.rfind("TEMPORARY_TABLE_", 0), 0u);
      // The prefix is 16 characters long.
      const std::string digits = name.substr(16);
      ASSERT_FALSE(digits.empty());
      EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << name;
      // Numbers carry no leading zeros, so different numbers always give different names.
      EXPECT_TRUE(digits == "0" || digits[0] != '0') << name;
      EXPECT_LT(std::stoi(digits), 1000000);
      names.insert(name);
    }
  }
  // The set drops duplicates, so its size matches the number of names made only if no two were
  // equal.
  EXPECT_EQ(names.size(), made.size() * kPerThread);
}

}  // namespace
}  // namespace rz
