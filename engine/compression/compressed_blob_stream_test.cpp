/*
 * Checks the compressed stream class against in-memory streams. Most tests write a value, keep the
 * descriptor it returns and open the value again from the same bytes, as an owner would. Stored
 * headers are read with separate helper code, so a mistake shared by the class's encoder and
 * decoder would still show. The damage tests change single fields or bits in the stored bytes or
 * the descriptor and compare the native error code.
 */
#include "engine/compression/compressed_blob_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/compression/crc32.h"

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

// The fixed seed makes each run see the same bytes. About a third are random and the rest follow i
// % 97, so the data shrinks under compression without becoming trivial.
Bytes Sample(size_t size, uint32_t seed = 5) {
  std::mt19937 rng(seed);
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : i % 97);
  return data;
}

// A block header as it lies in the underlying stream, read independently of
// the stream class.
struct RawHeader {
  int32_t compressed_size;
  int32_t uncompressed_size;
  uint32_t crc32;
  int64_t distance;
};

// Copies field by field because the stored distance starts at byte 12, where a struct would
// usually be padded to 16. memcpy uses the host's byte order, which matches the stored form on a
// little-endian machine.
RawHeader RawHeaderAt(TRZMemoryStream& stream, int64_t position) {
  RawHeader h;
  const uint8_t* p = stream.Memory() + position;
  std::memcpy(&h.compressed_size, p, 4);
  std::memcpy(&h.uncompressed_size, p + 4, 4);
  std::memcpy(&h.crc32, p + 8, 4);
  std::memcpy(&h.distance, p + 12, 8);
  return h;
}

// Follows the distances without checking them, so it suits only chains known to be intact. The
// count may include a block that was cut off from the value but still lies behind it.
std::vector<RawHeader> RawChain(TRZMemoryStream& stream, int64_t start, int64_t count) {
  std::vector<RawHeader> chain;
  for (int64_t n = 0, position = start; n < count; ++n) {
    chain.push_back(RawHeaderAt(stream, position));
    position += chain.back().distance;
  }
  return chain;
}

// Reads from the start in one call and leaves the position at the end of the value.
Bytes ReadAll(TRZCompressedBLOBStream& blob) {
  Bytes out(static_cast<size_t>(blob.GetSize()));
  blob.SetPosition(0);
  EXPECT_EQ(blob.Read(out.data(), static_cast<int32_t>(out.size())),
            static_cast<int32_t>(out.size()));
  return out;
}

// A block size of 0 leaves the choice to the class, which picks by mode.
TRZBLOBDescriptor NewDescriptor(uint8_t algorithm, uint8_t mode, int32_t block_size = 0,
                                int64_t start = 0) {
  TRZBLOBDescriptor d;
  d.algorithm = algorithm;
  d.mode = mode;
  d.block_size = block_size;
  d.start_offset = start;
  return d;
}

// Writes data as a new value and returns the descriptor to store.
TRZBLOBDescriptor WriteValue(TRZMemoryStream& stream, const TRZBLOBDescriptor& descriptor,
                             const Bytes& data) {
  // The writing object is gone when this returns, so later tests depend only on the stream's bytes
  // and the descriptor.
  TRZCompressedBLOBStream blob(stream, false, true, descriptor);
  EXPECT_EQ(blob.Write(data.data(), static_cast<int32_t>(data.size())),
            static_cast<int32_t>(data.size()));
  return blob.Descriptor();
}

TEST(CompressedBLOBStreamTest, OneLargeWriteMakesFullBlocksAndAShortLastOne) {
  const Bytes data = Sample(2500000);
  TRZMemoryStream stream;
  const TRZBLOBDescriptor stored =
      WriteValue(stream, NewDescriptor(kCompressionZlib, 5, 0, 7), data);
  EXPECT_EQ(stored.block_size, 1048576);
  EXPECT_EQ(stored.block_count, 3);
  EXPECT_EQ(stored.uncompressed_size, 2500000);

  const std::vector<RawHeader> chain = RawChain(stream, 7, 3);
  // Mode 5 means blocks of 1048576; two of them hold 2097152 bytes, which leaves 402848 of the
  // 2500000.
  const int32_t expected_sizes[] = {1048576, 1048576, 402848};
  int64_t offset = 0;
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(chain[n].uncompressed_size, expected_sizes[n]);
    EXPECT_EQ(chain[n].distance, 20 + chain[n].compressed_size);
    EXPECT_EQ(chain[n].crc32, CalcCRC32(0, data.data() + offset, expected_sizes[n]));
    offset += expected_sizes[n];
  }

  TRZCompressedBLOBStream reopened(stream, false, false, stored);
  EXPECT_EQ(reopened.GetSize(), 2500000);
  EXPECT_EQ(ReadAll(reopened), data);
  // A read across a block boundary.
  Bytes piece(100);
  // Takes the last 50 bytes of block 0 and the first 50 of block 1, so one call must load both.
  reopened.SetPosition(1048576 - 50);
  EXPECT_EQ(reopened.Read(piece.data(), 100), 100);
  EXPECT_EQ(piece, Bytes(data.begin() + 1048576 - 50, data.begin() + 1048576 + 50));
  reopened.SetPosition(2500000);
  EXPECT_EQ(reopened.Read(piece.data(), 100), 0);
}

TEST(CompressedBLOBStreamTest, EveryAlgorithmRoundTripsInSmallBlocks) {
  const Bytes data = Sample(70000);
  for (uint8_t algorithm : {kCompressionZlib, kCompressionBzip, kCompressionPpm}) {
    // Converted to int so that the trace shows a number and not a character.
    SCOPED_TRACE(int{algorithm});
    TRZMemoryStream stream;
    const TRZBLOBDescriptor stored = WriteValue(stream, NewDescriptor(algorithm, 1, 30000), data);
    // 70000 bytes in blocks of 30000 make 30000, 30000 and 10000.
    EXPECT_EQ(stored.block_count, 3);
    TRZCompressedBLOBStream reopened(stream, false, false, stored);
    EXPECT_EQ(ReadAll(reopened), data);
  }
}

TEST(CompressedBLOBStreamTest, AppendsExtendTheLastBlockInPlace) {
  const Bytes data = Sample(20);
  TRZMemoryStream stream;
  TRZCompressedBLOBStream blob(stream, false, true, NewDescriptor(kCompressionZlib, 6));
  EXPECT_EQ(blob.Write(data.data(), 10), 10);
  // The second write must load the first block, join the bytes and rewrite it at position 0, so
  // the header there ends up with 20 bytes and the count stays 1.
  EXPECT_EQ(blob.Write(data.data() + 10, 10), 10);
  EXPECT_EQ(blob.Descriptor().block_count, 1);
  EXPECT_EQ(RawHeaderAt(stream, 0).uncompressed_size, 20);
  EXPECT_EQ(ReadAll(blob), data);

  // Existing bytes are never overwritten.
  blob.SetPosition(5);
  // Position 5 lies inside the 20 bytes, so the write is turned down with 0 and not with an
  // exception.
  EXPECT_EQ(blob.Write(data.data(), 5), 0);
  EXPECT_EQ(ReadAll(blob), data);
}

TEST(CompressedBLOBStreamTest, WritingPastTheEndFillsTheGapWithZeros) {
  TRZMemoryStream stream;
  TRZCompressedBLOBStream blob(stream, false, true, NewDescriptor(kCompressionBzip, 1, 64));
  blob.Seek(100, plat::SeekOrigin::kCurrent);
  const uint8_t one = 0xAB;
  // The gap is filled with pieces of 64 and 36 zeros; the byte then extends the second block to
  // 37, which makes 101 bytes in two blocks.
  EXPECT_EQ(blob.Write(&one, 1), 1);
  Bytes expected(101, 0);
  expected[100] = 0xAB;
  EXPECT_EQ(blob.GetSize(), 101);
  EXPECT_EQ(ReadAll(blob), expected);
  EXPECT_EQ(blob.Descriptor().block_count, 2);
}

TEST(CompressedBLOBStreamTest, ShrinkAndGrow) {
  const Bytes data = Sample(3000);
  TRZMemoryStream stream;
  const TRZBLOBDescriptor stored =
      WriteValue(stream, NewDescriptor(kCompressionZlib, 1, 1000), data);
  {
    TRZCompressedBLOBStream blob(stream, false, false, stored);
    const int64_t length = stream.GetSize();
    // 2000 is a block boundary, so nothing is recompressed or written and only the list loses its
    // third block.
    blob.SetSize(2000);
    EXPECT_EQ(blob.Descriptor().block_count, 2);
    EXPECT_EQ(stream.GetSize(), length);  // dropped blocks simply leave the chain
    EXPECT_EQ(ReadAll(blob), Bytes(data.begin(), data.begin() + 2000));
  }
  // The old three-block descriptor still fits, because the cut above left the stream untouched.
  TRZCompressedBLOBStream blob(stream, false, false, stored);
  blob.SetPosition(2500);
  // One byte past the boundary forces the third block to be rewritten with a single byte. The
  // position of 2500 now lies behind the end and is pulled back to 2001.
  blob.SetSize(2001);
  EXPECT_EQ(blob.Position(), 2001);
  EXPECT_EQ(blob.Descriptor().block_count, 3);
  const std::vector<RawHeader> chain = RawChain(stream, 0, 3);
  EXPECT_EQ(chain[2].uncompressed_size, 1);
  // This cut does shorten the stream: it ends where the rewritten block ends.
  EXPECT_EQ(stream.GetSize(), chain[0].distance + chain[1].distance + chain[2].distance);
  EXPECT_EQ(ReadAll(blob), Bytes(data.begin(), data.begin() + 2001));

  // Growth adds 999 zeros to the third block, then blocks of 1000 and 500, which gives five.
  blob.SetSize(4500);
  EXPECT_EQ(blob.Position(), 4500);
  EXPECT_EQ(blob.Descriptor().block_count, 5);
  Bytes expected(data.begin(), data.begin() + 2001);
  // The value once held other bytes from 2001 on; they must come back as zeros.
  expected.resize(4500, 0);
  EXPECT_EQ(ReadAll(blob), expected);
  TRZCompressedBLOBStream reopened(stream, false, false, blob.Descriptor());
  EXPECT_EQ(ReadAll(reopened), expected);
}

TEST(CompressedBLOBStreamTest, DamagedBlockFailsOnlyItsOwnReads) {
  const Bytes data = Sample(3000);
  TRZMemoryStream stream;
  const TRZBLOBDescriptor stored =
      WriteValue(stream, NewDescriptor(kCompressionZlib, 1, 1000), data);
  const std::vector<RawHeader> chain = RawChain(stream, 0, 3);
  // Flips one bit in the middle of the second block's compressed data. All headers stay intact, so
  // opening still succeeds and the damage shows only when that block is loaded.
  stream.Memory()[chain[0].distance + 20 + chain[1].compressed_size / 2] ^= 0x10;

  TRZCompressedBLOBStream blob(stream, false, false, stored);
  Bytes piece(1000);
  blob.SetPosition(1000);
  const int32_t code = NativeErrorOf([&] { blob.Read(piece.data(), 1000); });
  // Which check notices depends on the flipped bit: the decompressor may give up (10087), or it
  // may finish with wrong bytes that fail the checksum (10089).
  EXPECT_TRUE(code == 10087 || code == 10089) << code;
  for (int64_t start : {0, 2000}) {
    blob.SetPosition(start);
    EXPECT_EQ(blob.Read(piece.data(), 1000), 1000);
    EXPECT_EQ(piece, Bytes(data.begin() + start, data.begin() + start + 1000));
  }
}

// Headers that cannot be right are refused when the chain is read, before
// anything is allocated or copied on their word.
TEST(CompressedBLOBStreamTest, ImpossibleHeadersAreRefused) {
  const Bytes data = Sample(3000);
  TRZMemoryStream original;
  const TRZBLOBDescriptor stored =
      WriteValue(original, NewDescriptor(kCompressionZlib, 1, 1000), data);
  // The first header is at 0, so its distance is also the position of the second.
  const int64_t second = RawHeaderAt(original, 0).distance;
  const int64_t third = second + RawHeaderAt(original, second).distance;
  // Several values miss by just one: 999 and 1001 against a block size of 1000. A last block of
  // 999 is allowed in itself and is refused only because the sum is 2999 where the descriptor says
  // 3000.
  struct Case {
    const char* what;
    int64_t header;  // position of the damaged header
    int64_t offset;  // in that header
    int64_t value;
    int size;
    int32_t code;
  } cases[] = {
      {"negative compressed size", second, 0, -5, 4, 10082},
      {"compressed size past the stream", second, 0, 1 << 30, 4, 10082},
      {"short middle block", second, 4, 999, 4, 10082},
      {"block larger than the block size", second, 4, 1001, 4, 10082},
      {"last block shorter than the value", third, 4, 999, 4, 10082},
      {"distance inside the block", second, 12, 20, 8, 10083},
      {"distance past the stream", second, 12, int64_t{1} << 40, 8, 10083},
      {"distance past the block's end", second, 12, third - second + 1, 8, 10083},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRZMemoryStream stream;
    // Each case damages a fresh copy, so one fault cannot hide another.
    stream.Write(original.Memory(), original.Size());
    // Copies the low bytes of the 64-bit value on a little-endian host, so -5 in four bytes is
    // stored as FB FF FF FF.
    std::memcpy(stream.Memory() + c.header + c.offset, &c.value, static_cast<size_t>(c.size));
    EXPECT_EQ(NativeErrorOf([&] { TRZCompressedBLOBStream blob(stream, false, false, stored); }),
              c.code);
  }
  TRZBLOBDescriptor no_block_size = stored;
  // The default by mode is for new values only; an existing one without a block size is refused.
  no_block_size.block_size = 0;
  EXPECT_EQ(
      NativeErrorOf([&] { TRZCompressedBLOBStream blob(original, false, false, no_block_size); }),
      10082);
}

// A descriptor whose fields disagree with the chain, or point nowhere near
// it, is refused without any sum running out of range.
TEST(CompressedBLOBStreamTest, DescriptorThatDoesNotFitTheChainIsRefused) {
  TRZMemoryStream stream;
  const TRZBLOBDescriptor stored =
      WriteValue(stream, NewDescriptor(kCompressionZlib, 1, 1000), Sample(3000));
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // Start offsets near either limit would overflow if the header size were added or the position
  // subtracted unchecked. A start of -1 would pass the test for room in the stream, so it relies
  // on the separate test for negative positions.
  struct Case {
    const char* what;
    int64_t start_offset;
    int32_t block_size;
    int64_t uncompressed_size;
    int32_t code;
  } cases[] = {
      {"start at the largest offset", kMax, 1000, 3000, 10082},
      {"start just below the largest offset", kMax - 10, 1000, 3000, 10082},
      {"start at the smallest offset", kMin, 1000, 3000, 10082},
      {"start before the stream", -1, 1000, 3000, 10082},
      {"no block size, largest offset", kMax, 0, 3000, 10082},
      {"value shorter than its blocks", 0, 1000, 2999, 10082},
      {"value longer than its blocks", 0, 1000, 3001, 10082},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The block count stays at 3, so the last two cases differ from the chain only in the stored
    // total.
    TRZBLOBDescriptor damaged = stored;
    damaged.start_offset = c.start_offset;
    damaged.block_size = c.block_size;
    damaged.uncompressed_size = c.uncompressed_size;
    EXPECT_EQ(NativeErrorOf([&] { TRZCompressedBLOBStream blob(stream, false, false, damaged); }),
              c.code);
  }
}

// A block cut off by shrinking on a block boundary stays in the stream, its
// header and CRC intact. A distance damaged to point at it must not splice
// it into the value.
TEST(CompressedBLOBStreamTest, DistanceToALeftOverBlockIsRefused) {
  Bytes alphabet(48);
  for (size_t i = 0; i < alphabet.size(); ++i) alphabet[i] = static_cast<uint8_t>('A' + i % 26);
  TRZMemoryStream stream;
  // 48 bytes in blocks of 16 make three full blocks, and cutting to 32 leaves the third outside
  // the value.
  TRZBLOBDescriptor stored = WriteValue(stream, NewDescriptor(kCompressionZlib, 1, 16), alphabet);
  {
    TRZCompressedBLOBStream blob(stream, false, false, stored);
    blob.SetSize(32);
    stored = blob.Descriptor();
  }
  // Asks for three blocks although the value now has two, to find where the cut-off one starts.
  const std::vector<RawHeader> chain = RawChain(stream, 0, 3);
  const int64_t left_over = chain[0].distance + chain[1].distance;
  // Points the first header, at position 0, to the third block. The chain would then still have
  // two blocks of 16 bytes and the right sum of 32, so neither count nor total nor checksum could
  // reveal the swap; only the distance check does.
  std::memcpy(stream.Memory() + 12, &left_over, 8);
  EXPECT_EQ(NativeErrorOf([&] { TRZCompressedBLOBStream blob(stream, false, false, stored); }),
            10083);
}

TEST(CompressedBLOBStreamTest, ShortChainIsAnErrorUnlessTolerated) {
  const Bytes data = Sample(3000);
  TRZMemoryStream stream;
  const TRZBLOBDescriptor stored =
      WriteValue(stream, NewDescriptor(kCompressionZlib, 1, 1000), data);
  TRZBLOBDescriptor longer = stored;
  // The fourth header would start at the very end of the stream, with no bytes left for it.
  longer.block_count = 4;
  EXPECT_EQ(NativeErrorOf([&] { TRZCompressedBLOBStream blob(stream, false, false, longer); }),
            10082);
  // The tolerant open corrects its own descriptor copy to three blocks and 3000 bytes.
  TRZCompressedBLOBStream tolerant(stream, true, false, longer);
  EXPECT_EQ(tolerant.Descriptor().block_count, 3);
  EXPECT_EQ(ReadAll(tolerant), data);
}

// Accepts as many bytes as its budget allows, then refuses to write.
class FailingStream : public TRZMemoryStream {
 public:
  int32_t Write(const void* buffer, int32_t count) override {
    // Passes on only what the budget allows and returns that shorter count, which callers see as a
    // failed write. With the initial budget of 0 no byte is accepted.
    const int32_t allowed = static_cast<int32_t>(std::min<int64_t>(count, budget_));
    budget_ -= allowed;
    return TRZMemoryStream::Write(buffer, allowed);
  }
  void SetBudget(int64_t budget) { budget_ = budget; }

 private:
  int64_t budget_ = 0;
};

TEST(CompressedBLOBStreamTest, FailedWriteLeavesTheBlockListAsItWas) {
  const Bytes data = Sample(2500);
  FailingStream stream;
  stream.SetBudget(1000);  // the first block fits, the second does not
  TRZCompressedBLOBStream blob(stream, false, true, NewDescriptor(kCompressionZlib, 1, 1000));
  const int32_t code = NativeErrorOf([&] { blob.Write(data.data(), 2500); });
  // The code depends on whether the budget runs out in the second block's header (10100) or in its
  // data (10101).
  EXPECT_TRUE(code == 10100 || code == 10101) << code;
  EXPECT_EQ(blob.Descriptor().block_count, 0);
  EXPECT_EQ(blob.GetSize(), 0);

  stream.SetBudget(1 << 20);
  // With the list empty and the position still 0, the retry starts again at the start offset and
  // overwrites what the failed attempt left.
  ASSERT_EQ(blob.Write(data.data(), 2500), 2500);
  EXPECT_EQ(blob.Descriptor().block_count, 3);
  TRZCompressedBLOBStream reopened(stream, false, false, blob.Descriptor());
  EXPECT_EQ(ReadAll(reopened), data);
}

TEST(CompressedBLOBStreamTest, WithoutCompressionAWindowOntoTheStream) {
  TRZMemoryStream stream;
  const Bytes prefix(10, 0xEE);
  stream.Write(prefix.data(), 10);
  const Bytes data = Sample(300);
  TRZBLOBDescriptor stored = WriteValue(stream, NewDescriptor(kCompressionNone, 0, 0, 10), data);
  EXPECT_EQ(stored.uncompressed_size, 300);
  // The ten prefix bytes and the 300 of the value, with no headers in between.
  EXPECT_EQ(stream.GetSize(), 310);
  TRZCompressedBLOBStream blob(stream, false, false, stored);
  EXPECT_EQ(ReadAll(blob), data);
  blob.SetSize(100);
  // The cut applies to the stream itself: 10 + 100.
  EXPECT_EQ(stream.GetSize(), 110);

  // 301 needs 311 bytes where 110 exist. -1 would need only 9, so the sign test has to refuse it.
  for (int64_t damaged : {301, -1}) {
    stored.uncompressed_size = damaged;
    EXPECT_EQ(NativeErrorOf([&] { TRZCompressedBLOBStream b(stream, false, false, stored); }),
              10081);
  }

  // Bytes after the value in the stream are not part of it.
  stored.uncompressed_size = 60;
  // The stream still holds 40 bytes behind these 60, and the final read of one byte must not reach
  // them.
  TRZCompressedBLOBStream shorter(stream, false, false, stored);
  EXPECT_EQ(ReadAll(shorter), Bytes(data.begin(), data.begin() + 60));
  uint8_t byte = 0;
  EXPECT_EQ(shorter.Read(&byte, 1), 0);
}

}  // namespace
}  // namespace rz
