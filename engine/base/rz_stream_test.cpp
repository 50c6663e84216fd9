/*
 * Exercises streams over memory, disk files and the memory-then-file mix, together with the
 * copying and checked transfers built on them. Known byte patterns are written, the position is
 * moved, and the counts, sizes and positions are compared, because a plain Read or Write tells of
 * a short transfer only through its return value. Where an operation raises instead, CaughtERZ
 * captures the exception and its native code is compared, often with the whole message, so
 * rewording a message breaks these cases.
 */
#include "engine/base/rz_stream.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "engine/base/memory_manager.h"
#include "engine/base/rz_exception.h"
#include "engine/base/test_helpers.h"
#include "platform/os/file.h"

namespace rz {
namespace {

// Element i holds i + 1, so a byte's value tells which offset it came from; beyond 255 elements
// the values wrap through 0.
std::vector<uint8_t> Bytes(int n) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), uint8_t{1});
  return v;
}

TEST(MemoryStreamTest, WritePastEndZeroFillsTheGap) {
  TRZMemoryStream s;
  // Moving past the end is allowed and leaves the size alone; the write that follows grows the
  // stream to 101 bytes.
  s.SetPosition(100);
  uint8_t one = 0xAB;
  EXPECT_EQ(s.Write(&one, 1), 1);
  EXPECT_EQ(s.GetSize(), 101);
  std::vector<uint8_t> back(101, 0xFF);
  s.SetPosition(0);
  // Asking for 200 bytes with a 101-byte buffer relies on Read stopping at the end of the
  // contents.
  EXPECT_EQ(s.Read(back.data(), 200), 101);
  EXPECT_EQ(back[0], 0);
  EXPECT_EQ(back[99], 0);
  EXPECT_EQ(back[100], 0xAB);
  EXPECT_EQ(s.Read(back.data(), 1), 0);  // at the end
  EXPECT_EQ(s.Position(), 101);
}

TEST(MemoryStreamTest, PositionsOutsideTheBufferTransferNothing) {
  TRZMemoryStream s;
  auto data = Bytes(8);
  s.Write(data.data(), 8);
  uint8_t b;
  // One step before the start, far before it, and 2^40, which is past any int32 size: the seek is
  // remembered, but each transfer moves nothing and the size stays 8.
  for (int64_t at : {int64_t{-1}, int64_t{-100000}, int64_t{1} << 40}) {
    s.SetPosition(at);
    EXPECT_EQ(s.Read(&b, 1), 0) << at;
    EXPECT_EQ(s.Write(&b, 1), 0) << at;
    EXPECT_EQ(s.GetSize(), 8) << at;
  }
  s.SetPosition(int64_t{INT32_MAX} - 1);
  EXPECT_EQ(s.Write(data.data(), 2), 0);  // would end past what int32 addresses
  // The current position plus INT64_MAX does not fit in int64, so Seek raises, and the position
  // must stay as it was.
  EXPECT_THROW(s.Seek(INT64_MAX, plat::SeekOrigin::kCurrent), plat::EIntOverflow);
  EXPECT_EQ(s.Position(), int64_t{INT32_MAX} - 1);
}

TEST(MemoryStreamTest, SetSizeClampsPositionAndAdoptsBlocks) {
  // The stream takes over the block and works out the size of 16 from the block itself; the test
  // must not free it.
  void* block = EngineMemoryManager().AllocMem(16);
  TRZMemoryStream s(block);
  EXPECT_EQ(s.GetSize(), 16);
  s.Seek(0, plat::SeekOrigin::kEnd);
  // The position was 16, at the old end, and is pulled back to the new end at 4.
  s.SetSize(4);
  EXPECT_EQ(s.Position(), 4);
  s.SetSize(0);
  EXPECT_EQ(s.Memory(), nullptr);
  EXPECT_EQ(s.Position(), 0);
}

TEST(TemporaryStreamTest, MovesToAFileOnlyPastTheThreshold) {
  TRZTemporaryStream s;
  std::vector<uint8_t> data(TRZTemporaryStream::kThreshold);
  std::iota(data.begin(), data.end(), uint8_t{0});
  // Exactly 1048576 bytes still count as within the threshold; the single byte written later is
  // what causes the move.
  EXPECT_EQ(s.Write(data.data(), static_cast<int32_t>(data.size())),
            TRZTemporaryStream::kThreshold);
  EXPECT_TRUE(s.InMemory());
  s.SetPosition(10);
  uint8_t extra = 0x5A;
  // Without this seek the byte would overwrite offset 10, the stream would not grow and nothing
  // would move to a file.
  s.Seek(0, plat::SeekOrigin::kEnd);
  s.Write(&extra, 1);
  EXPECT_FALSE(s.InMemory());
  EXPECT_EQ(s.GetSize(), TRZTemporaryStream::kThreshold + 1);
  EXPECT_EQ(s.Position(), TRZTemporaryStream::kThreshold + 1);
  // Self-deleting: the name is gone from the folder while the data lives on.
  EXPECT_FALSE(s.FileName().empty());
  EXPECT_FALSE(plat::FileExists(s.FileName()));
  std::vector<uint8_t> back(data.size() + 1);
  s.SetPosition(0);
  EXPECT_EQ(s.Read(back.data(), static_cast<int32_t>(back.size())),
            static_cast<int32_t>(back.size()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  EXPECT_EQ(back.back(), 0x5A);
}

TEST(TemporaryStreamTest, MemoryOnlyNeverMoves) {
  TRZTemporaryStream s(true);
  std::vector<uint8_t> data(TRZTemporaryStream::kThreshold + 10);
  s.Write(data.data(), static_cast<int32_t>(data.size()));
  EXPECT_TRUE(s.InMemory());
  EXPECT_TRUE(s.FileName().empty());
}

TEST(StreamCopyTest, SaveToStreamCopiesAndRestoresPositions) {
  TRZMemoryStream source, destination;
  auto data = Bytes(250);
  source.Write(data.data(), 250);
  source.SetPosition(7);
  destination.Write("xy", 2);
  // 250 bytes in blocks of 100 go as 100, 100 and 50, so progress reads 0, 40, 80, 100, and then a
  // closing 100.
  source.SetBlockSize(100);
  std::vector<double> progress;
  source.SetOnProgress([&](TRZStream&, double p) { progress.push_back(p); });
  source.SaveToStream(destination);
  EXPECT_EQ(source.Position(), 7);
  EXPECT_EQ(destination.Position(), 2);
  EXPECT_EQ(destination.GetSize(), 252);
  // The copy starts at the destination's position 2, behind "xy", and takes the source from its
  // beginning although the source stands at 7.
  EXPECT_EQ(destination.Memory()[2], 1);
  EXPECT_EQ(destination.Memory()[251], 250);
  EXPECT_EQ(progress, (std::vector<double>{0, 40, 80, 100, 100}));

  TRZMemoryStream empty;
  progress.clear();
  empty.SetOnProgress([&](TRZStream&, double p) { progress.push_back(p); });
  empty.SaveToStream(destination);
  // With nothing to copy, the opening and closing reports still come.
  EXPECT_EQ(progress, (std::vector<double>{0, 100}));
  EXPECT_EQ(destination.GetSize(), 252);
}

TEST(StreamCopyTest, CopyFromTakesARangeAndReportsShortReads) {
  TRZMemoryStream source, target;
  auto data = Bytes(50);
  source.Write(data.data(), 50);
  target.Write("old contents", 12);
  // Ten bytes from offset 5 carry the values 6 to 15 and replace all 12 old bytes.
  target.CopyFrom(source, 10, 5);
  EXPECT_EQ(target.GetSize(), 10);
  EXPECT_EQ(target.Memory()[0], 6);
  EXPECT_EQ(target.Position(), 12);  // kept even past the new end
  EXPECT_EQ(source.Position(), 50);

  // The default block size exceeds 60, so all 60 bytes are asked for in one piece; that request is
  // what the message shows as its block size.
  ERZException e = CaughtERZ([&] { target.CopyFrom(source, 60, 0); });
  EXPECT_EQ(e.NativeError(), 10148);
  EXPECT_EQ(e.Message(),
            "Cannot read from stream. Position = 0, Stream size = 50, Block size = 60, "
            "Bytes Read = 50 - Native error: 10148");

  // The range would end at 1 + INT64_MAX, which overflows int64.
  EXPECT_THROW(target.CopyFrom(source, INT64_MAX, 1), plat::EIntOverflow);

  // A block size of 0 could never make progress, so both directions refuse it, each with its own
  // code.
  target.SetBlockSize(0);
  EXPECT_EQ(CaughtERZ([&] { target.CopyFrom(source, 1, 0); }).NativeError(), 10419);
  EXPECT_EQ(CaughtERZ([&] { target.SaveToStream(source); }).NativeError(), 10418);
}

TEST(FileStreamTest, CreatesOpensAndSizesFiles) {
  std::string name = MakeTempFileName();
  ASSERT_FALSE(name.empty());
  EXPECT_NE(name.find("/VIZ"), std::string::npos);
  {
    // Each stream has its own scope, so it is destroyed before the file is opened again or
    // deleted.
    TRZFileStream s(name, false, kCreate);
    auto data = Bytes(100);
    EXPECT_EQ(s.Write(data.data(), 100), 100);
    s.SetSize(40);
    EXPECT_EQ(s.Position(), 40);
    EXPECT_EQ(s.GetSize(), 40);
  }
  {
    TRZFileStream s(name, false, kOpenRead | kShareDenyNone);
    uint8_t b[50];
    EXPECT_EQ(s.Read(b, 50), 40);
    EXPECT_EQ(b[39], 40);
    EXPECT_EQ(s.Write(b, 1), 0);  // opened for reading only
    // The failed seek leaves the position at 40, where the read ended; the message pads the native
    // code to five characters, hence the extra spaces before 777.
    ERZException e = CaughtERZ([&] { SeekStreamChecked(s, 777, -5); });
    EXPECT_EQ(e.Message(),
              "Cannot set stream position to -5. Position = 40, Size = 40 - Native error:   777");
  }
  plat::FileDelete(name);
  // With the file deleted, opening fails with 10105, while failing to create one gives 10104.
  EXPECT_EQ(CaughtERZ([&] { TRZFileStream s(name, false, kOpenReadWrite); }).Message(),
            "Cannot open file. FileName = " + name + ", Mode = 2 - Native error: 10105");
  EXPECT_EQ(CaughtERZ([&] { TRZFileStream s("/no/such/dir/x", false, kCreate); }).NativeError(),
            10104);
}

TEST(CheckedStreamTest, RaisesWithTheCallersCode) {
  TRZMemoryStream s;
  s.Write("abc", 3);
  s.SetPosition(1);
  char buffer[8];
  // From position 1 of 3 bytes only 2 of the 4 can be read; the message gives the position before
  // the transfer.
  ERZException e = CaughtERZ([&] { ReadStreamChecked(buffer, 4, s, 12345); });
  EXPECT_EQ(e.NativeError(), 12345);
  EXPECT_EQ(e.Message(),
            "Cannot read from stream. Position = 1, Stream size = 3, Block size = 4, Bytes Read = 2"
            " - Native error: 12345");
  s.SetPosition(-1);
  e = CaughtERZ([&] { WriteStreamChecked(buffer, 2, s, 54321); });
  EXPECT_EQ(e.Message(),
            "Cannot write to stream. Position = -1, Stream size = 3, Block size = 2, "
            "Bytes Write = 0 - Native error: 54321");
  // The position is still -1 here, so it has to be set to 2 before the last byte can be read.
  SeekStreamChecked(s, 1, 2);
  ReadStreamChecked(buffer, 1, s, 1);
  EXPECT_EQ(buffer[0], 'c');
}

}  // namespace
}  // namespace rz
