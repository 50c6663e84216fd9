/*
 * Checks the buffer compression entry points in both directions: streams they make are read by
 * zlib, bzip2 or the bzip2 program, and streams made elsewhere are restored by them. Two helpers
 * wrap the calls and gather the flag, the bytes and whether the output pointer is null, so refused
 * or damaged input can be checked for leaving nothing behind. The remaining tests cover how the
 * output grows and where it stops, the bzip2 error hook and the lookup of algorithm names.
 */
#include "engine/compression/buffer_compression.h"

#include <bzlib.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/os/memory_ceiling.h"
#include "platform/rtl/exception.h"

// Declared by hand so that the tests can call the hook and compare its address; the definition is
// in buffer_compression.cpp.
extern "C" void BZ2_bz__AssertH__fail(int errcode);

namespace rz {
namespace {

using Bytes = std::vector<uint8_t>;

// The null flag is kept apart from the data because an empty vector alone would not tell a null
// output from a block of size 0.
struct Result {
  bool ok;
  Bytes data;
  bool output_null;
};

Result Compress(uint8_t algorithm, uint8_t mode, const Bytes& input) {
  HeapBlock out(static_cast<uint8_t*>(std::malloc(1)));  // must be replaced, not leaked
  // A junk size shows that the call overwrites it. A failed call must set it to 0, or the copy
  // below would read from a null pointer.
  int32_t size = 12345;
  const bool ok =
      CompressBuffer(algorithm, mode, input.data(), static_cast<int32_t>(input.size()), out, size);
  return {ok, Bytes(out.get(), out.get() + size), out == nullptr};
}

Result Decompress(uint8_t algorithm, const Bytes& input, int32_t expected) {
  HeapBlock out;
  // The size works both ways: it carries the expected size in and the restored size out.
  int32_t size = expected;
  const bool ok =
      DecompressBuffer(algorithm, input.data(), static_cast<int32_t>(input.size()), out, size);
  return {ok, Bytes(out.get(), out.get() + size), out == nullptr};
}

Bytes Sample(size_t size) {
  // Repetitive enough to compress, varied enough to need real blocks.
  std::mt19937 rng(11);
  // The generator's fixed seed gives the same bytes on every run. About one byte in four is
  // random, and the others follow a phrase of 16 characters by position.
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) {
    data[i] = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : "lending library "[i % 16]);
  }
  return data;
}

Bytes ZlibReferenceCompress(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6), Z_OK);
  out.resize(size);
  return out;
}

Bytes ZlibReferenceDecompress(const Bytes& packed, size_t expected) {
  // The spare byte lets a stream that restores one byte too many show up as a wrong size in the
  // caller's comparison.
  Bytes out(expected + 1);
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  out.resize(size);
  return out;
}

Bytes BzReferenceDecompress(const Bytes& packed, size_t expected) {
  Bytes out(expected + 1);
  unsigned int size = static_cast<unsigned int>(out.size());
  EXPECT_EQ(
      BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                 const_cast<char*>(reinterpret_cast<const char*>(packed.data())),
                                 static_cast<unsigned int>(packed.size()), 0, 0),
      BZ_OK);
  out.resize(size);
  return out;
}

TEST(BufferCompressionTest, RefusedCallsLeaveNoOutput) {
  const Bytes data = Sample(100);
  struct Case {
    uint8_t algorithm;
    uint8_t mode;
    // Codes 0 and 4 lie outside the codecs, an empty input is refused at once, and mode 10 is
    // above the highest mode. BZIP mode 0 fails when bzip2 rejects the block size, and PPM mode 0
    // ends with a size of 0, which Deliver refuses.
    size_t size;
  } cases[] = {{kCompressionNone, 5, 100}, {kCompressionZlib, 5, 0},  {4, 5, 100},
               {kCompressionBzip, 0, 100}, {kCompressionPpm, 0, 100}, {kCompressionZlib, 10, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.algorithm} << "/" << int{c.mode} << "/" << c.size);
    const Result r = Compress(c.algorithm, c.mode, Bytes(data.begin(), data.begin() + c.size));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.output_null);
    EXPECT_TRUE(r.data.empty());
  }
  EXPECT_FALSE(Decompress(kCompressionNone, data, 100).ok);
  EXPECT_FALSE(Decompress(kCompressionZlib, Bytes(), 100).ok);
}

TEST(BufferCompressionTest, ZlibEveryModeReadByTheReferenceAndBack) {
  const Bytes data = Sample(200000);
  for (uint8_t mode = 0; mode <= 9; ++mode) {
    SCOPED_TRACE(int{mode});
    const Result packed = Compress(kCompressionZlib, mode, data);
    ASSERT_TRUE(packed.ok);
    if (mode == 0) {
      EXPECT_GT(packed.data.size(), data.size());  // stored blocks
    }
    EXPECT_EQ(ZlibReferenceDecompress(packed.data, data.size()), data);
    const Result restored =
        Decompress(kCompressionZlib, packed.data, static_cast<int32_t>(data.size()));
    ASSERT_TRUE(restored.ok);
    EXPECT_EQ(restored.data, data);
  }
  // The other direction: a stream made by zlib's own one-call function must be restored as well.
  const Result restored =
      Decompress(kCompressionZlib, ZlibReferenceCompress(data), static_cast<int32_t>(data.size()));
  ASSERT_TRUE(restored.ok);
  EXPECT_EQ(restored.data, data);
}

TEST(BufferCompressionTest, ZlibOutputGrowsFromASmallStartToTheExpectedSize) {
  // The packed size is below 1000 bytes, so it rounds to at most 1024, and four times that is
  // still under 10 000. The output therefore starts at 10 000 bytes and doubles to 20 000, 40 000
  // and 80 000, and the last step is cut to the limit of 100 000.
  const Bytes data(100000, 'x');
  const Bytes packed = ZlibReferenceCompress(data);
  ASSERT_LT(packed.size(), 1000u);
  const Result restored = Decompress(kCompressionZlib, packed, 100000);
  ASSERT_TRUE(restored.ok);
  EXPECT_EQ(restored.data, data);
}

TEST(BufferCompressionTest, BzipEveryModeReadByTheReferenceAndBack) {
  const Bytes data = Sample(150000);
  // Starts at 1 because BZIP has no mode 0.
  for (uint8_t mode = 1; mode <= 9; ++mode) {
    SCOPED_TRACE(int{mode});
    const Result packed = Compress(kCompressionBzip, mode, data);
    ASSERT_TRUE(packed.ok);
    EXPECT_EQ(packed.data[3], '0' + mode);  // "BZh" and the block size digit
    EXPECT_EQ(BzReferenceDecompress(packed.data, data.size()), data);
    const Result restored =
        Decompress(kCompressionBzip, packed.data, static_cast<int32_t>(data.size()));
    ASSERT_TRUE(restored.ok);
    EXPECT_EQ(restored.data, data);
  }
}

// Round trips through the bzip2 program itself, in both directions.
TEST(BufferCompressionTest, BzipMatchesTheBzip2Program) {
  const Bytes data = Sample(300000);
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rz_bzip_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto write = [](const std::filesystem::path& path, const Bytes& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the bzip2 program reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  };

  const Result packed = Compress(kCompressionBzip, 9, data);
  ASSERT_TRUE(packed.ok);
  write(dir / "engine.bz2", packed.data);
  ASSERT_EQ(std::system(("bzip2 -dc " + (dir / "engine.bz2").string() + " > " +
                         (dir / "engine.out").string())
                            .c_str()),
            0);
  EXPECT_EQ(read(dir / "engine.out"), data);

  write(dir / "plain", data);
  // The option -1 selects blocks of 100 000 bytes, so this input spans several blocks, while the
  // engine's own stream above used mode 9.
  ASSERT_EQ(
      std::system(("bzip2 -1 -c " + (dir / "plain").string() + " > " + (dir / "tool.bz2").string())
                      .c_str()),
      0);
  const Result restored = Decompress(kCompressionBzip, read(dir / "tool.bz2"), 300000);
  ASSERT_TRUE(restored.ok);
  EXPECT_EQ(restored.data, data);
  std::filesystem::remove_all(dir);
}

TEST(BufferCompressionTest, DamagedInputFailsWithoutOutput) {
  const Bytes data = Sample(50000);
  for (uint8_t algorithm : {kCompressionZlib, kCompressionBzip}) {
    SCOPED_TRACE(int{algorithm});
    const Bytes packed = Compress(algorithm, 6, data).data;
    Bytes corrupt = packed;
    // Flipping bits half way leaves the header intact, so the damage has to be noticed in the
    // compressed data or by the checksum.
    corrupt[corrupt.size() / 2] ^= 0x55;
    // The coder uses up this half without reaching a stream end. Its progress then stops, and
    // RunCoder returns 0 instead of looping for ever.
    Bytes truncated(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    // Neither format's header can begin with these bytes, so decoding fails at the start.
    Bytes garbage(1000, 0x41);
    for (const Bytes& input : {corrupt, truncated, garbage}) {
      const Result r = Decompress(algorithm, input, static_cast<int32_t>(data.size()));
      EXPECT_FALSE(r.ok);
      EXPECT_TRUE(r.output_null);
      EXPECT_TRUE(r.data.empty());
    }
  }
}

// A stream that restores more than the caller expects is refused rather
// than followed: the output never outgrows the expected size.
TEST(BufferCompressionTest, OutputNeverExceedsTheExpectedSize) {
  const Bytes data(2000000, 0);
  for (uint8_t algorithm : {kCompressionZlib, kCompressionBzip}) {
    SCOPED_TRACE(int{algorithm});
    const Bytes packed = Compress(algorithm, 9, data).data;
    // With 20 000 expected, the buffer fills at that limit, Grow refuses and RunCoder returns 0.
    // The same stream succeeds on the next line, which shows that only the limit made it fail.
    EXPECT_FALSE(Decompress(algorithm, packed, 20000).ok);
    EXPECT_TRUE(Decompress(algorithm, packed, 2000000).ok);
  }
}

// The expected size comes from a stored header that damage can set to
// anything: whatever it says, the output grows only with the bytes that
// actually come out, so a small value decodes under a small memory ceiling.
TEST(BufferCompressionTest, AHugeExpectedSizeAllocatesOnlyWhatDecodes) {
  const Bytes data = Sample(4033);
  for (uint8_t algorithm : {kCompressionZlib, kCompressionBzip, kCompressionPpm}) {
    SCOPED_TRACE(int{algorithm});
    const Bytes packed = Compress(algorithm, 1, data).data;
    ASSERT_FALSE(packed.empty());
    const int status = plat::RunUnderMemoryCeiling(64, [&] {
      // The first block is the larger of 10 000 bytes and four times the rounded input, not the 2
      // GB claimed here. PPM is included because its decoder grows the same kind of buffer.
      const Result restored = Decompress(algorithm, packed, std::numeric_limits<int32_t>::max());
      return restored.ok && restored.data == data ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
  }
}

// bzip2's internal errors must reach our hook, not the library's own one
// that ends the process, and come out as an exception the entry points absorb.
TEST(BufferCompressionTest, BzipInternalErrorRaisesInsteadOfEndingTheProcess) {
  // The lookup by name at run time must find the engine's definition; a copy of the hook in a
  // shared bzip2 library would have another address if it were found first.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "BZ2_bz__AssertH__fail"),
            reinterpret_cast<void*>(&BZ2_bz__AssertH__fail));
  try {
    BZ2_bz__AssertH__fail(1007);
    ADD_FAILURE() << "no exception";
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.Message(), "Compression Error 1007");
  }
}

TEST(BufferCompressionTest, AlgorithmFromName) {
  struct Case {
    const char* name;
    // Names are compared whole, without trimming, so a trailing space makes one unknown. Unknown
    // and empty names give 0, the same code as NONE, so the caller cannot tell them apart.
    uint8_t code;
  } cases[] = {{"NONE", 0}, {"zlib", 1}, {"Bzip", 2}, {"Ppm", 3},
               {"", 0},     {"LZMA", 0}, {"ppm ", 0}};
  for (const Case& c : cases) EXPECT_EQ(CompressionAlgorithmFromName(c.name), c.code) << c.name;
}

}  // namespace
}  // namespace rz
