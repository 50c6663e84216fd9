#include "engine/compression/ppm_coder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/compression/buffer_compression.h"

namespace rz {
namespace {

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, uint8_t mode) {
  HeapBlock out;
  int32_t size = 0;
  EXPECT_TRUE(CompressBuffer(kCompressionPpm, mode, data.data(), static_cast<int32_t>(data.size()),
                             out, size));
  return std::vector<uint8_t>(out.get(), out.get() + size);
}

std::vector<uint8_t> Decompress(const std::vector<uint8_t>& packed, size_t expected) {
  HeapBlock out;
  int32_t size = static_cast<int32_t>(expected);
  if (!DecompressBuffer(kCompressionPpm, packed.data(), static_cast<int32_t>(packed.size()), out,
                        size)) {
    return {};
  }
  return std::vector<uint8_t>(out.get(), out.get() + size);
}

std::vector<uint8_t> Text(size_t size) {
  static const std::string kWords[] = {"the ",     "library ", "rents ", "books ", "to ",
                                       "members ", "and ",     "keeps ", "a ",     "card ",
                                       "for ",     "each ",    "loan\n"};
  std::mt19937 rng(7);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const std::string& w = kWords[rng() % std::size(kWords)];
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(size);
  return out;
}

std::vector<uint8_t> Random(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// count random orderings of the byte values 0-255 in a row, shuffled by
// hand so that the bytes do not depend on the standard library.
std::vector<uint8_t> Permutations(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  for (int n = 0; n < count; ++n) {
    std::vector<uint8_t> values(256);
    std::iota(values.begin(), values.end(), 0);
    for (size_t i = values.size() - 1; i > 0; --i) std::swap(values[i], values[rng() % (i + 1)]);
    out.insert(out.end(), values.begin(), values.end());
  }
  return out;
}

// Little-endian words and counters: what record and index images look like.
std::vector<uint8_t> Binary(size_t size) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) {
    const uint32_t record = static_cast<uint32_t>(i / 16);
    out[i] = i % 16 < 4 ? static_cast<uint8_t>(record >> (8 * (i % 4)))
                        : static_cast<uint8_t>(i % 16 * 7);
  }
  return out;
}

uint32_t HeaderOf(const std::vector<uint8_t>& packed) {
  return packed[0] | packed[1] << 8 | packed[2] << 16 | static_cast<uint32_t>(packed[3]) << 24;
}

TEST(PpmCoderTest, RoundTripsEveryModeWithItsHeader) {
  const uint32_t kHeaders[] = {0,      0x6011, 0x6022, 0x6063, 0x60F4,
                               0x6156, 0x6187, 0x6279, 0x663C, 0x663F};
  const auto text = Text(300000);
  const auto binary = Binary(200000);
  // Every byte new in its context: codes to more than the input plus a
  // twentieth plus 50 bytes.
  const auto permutations = Permutations(3, 2);
  for (uint8_t mode = 1; mode <= 9; ++mode) {
    SCOPED_TRACE(int{mode});
    const auto packed = Compress(text, mode);
    EXPECT_EQ(HeaderOf(packed), kHeaders[mode]);
    EXPECT_LT(packed.size(), text.size() / 4);
    EXPECT_EQ(Decompress(packed, text.size()), text);
    EXPECT_EQ(Decompress(Compress(binary, mode), binary.size()), binary);
    const auto packed_permutations = Compress(permutations, mode);
    EXPECT_GT(packed_permutations.size(), 768u + 768 / 20 + 50);
    EXPECT_EQ(Decompress(packed_permutations, permutations.size()), permutations);
  }
}

TEST(PpmCoderTest, HeaderBytesOfTheStrongestMode) {
  const auto packed = Compress(Text(100), 9);
  EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.begin() + 4),
            (std::vector<uint8_t>{0x3F, 0x66, 0x00, 0x00}));
}

// Far more random data than the model memory holds: the model restarts many
// times and the data still comes back.
TEST(PpmCoderTest, RandomDataRestartsTheModel) {
  const auto data = Random(1500000, 1);
  const auto packed = Compress(data, 1);
  EXPECT_LT(packed.size(), data.size() + data.size() / 20 + 50);
  EXPECT_EQ(Decompress(packed, data.size()), data);
  const auto small = Random(20000, 2);
  EXPECT_EQ(Decompress(Compress(small, 9), small.size()), small);
}

TEST(PpmCoderTest, OneByteAndEmptyInput) {
  const std::vector<uint8_t> one{0x5A};
  const auto packed = Compress(one, 5);
  EXPECT_GT(packed.size(), 4u);
  EXPECT_LT(packed.size(), 16u);
  EXPECT_EQ(Decompress(packed, 1), one);

  // The coder itself takes an empty input: the end mark alone.
  uint8_t out[64];
  const int32_t size = PpmCompressBuffer(nullptr, 0, out, sizeof out, 4, 2);
  ASSERT_GT(size, 4);
  uint8_t restored[1];
  EXPECT_EQ(PpmDecompressBuffer(out, size, restored, 1), 0);
}

// The coded form is stored in databases: it must never change.
TEST(PpmCoderTest, CodedFormIsStable) {
  const std::string text = "abracadabra abracadabra abracadabra";
  uint8_t out[128];
  const int32_t size = PpmCompressBuffer(reinterpret_cast<const uint8_t*>(text.data()),
                                         static_cast<int32_t>(text.size()), out, sizeof out, 3, 3);
  EXPECT_EQ(std::vector<uint8_t>(out, out + size),
            (std::vector<uint8_t>{0x22, 0x60, 0x00, 0x00, 0x61, 0x03, 0x7C, 0x11, 0xF8, 0xAB,
                                  0xC0, 0x23, 0xFA, 0xBE, 0xBF, 0xBC, 0x41, 0x39, 0x92, 0x00}));
}

TEST(PpmCoderTest, RefusesOtherVariantsAndShortHeaders) {
  auto packed = Compress(Text(1000), 3);
  packed[1] ^= 0x10;  // bits 12-15 of the header
  uint8_t out[1000];
  EXPECT_EQ(PpmDecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), out, 1000), 0);
  EXPECT_EQ(PpmDecompressBuffer(packed.data(), 3, out, 1000), 0);

  // More model memory than any mode uses: a damaged header, not an
  // allocation to make.
  packed[1] ^= 0x10;
  packed[0] |= 0xF0;
  packed[1] |= 0x0F;
  EXPECT_EQ(PpmDecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), out, 1000), 0);
}

// Exact-size vectors, so that the sanitizer sees any write past the end.
TEST(PpmCoderTest, NeverWritesPastTheOutput) {
  // Too little room: the coder writes what fits and tells what it needs.
  const auto data = Random(5000, 3);
  std::vector<uint8_t> small(2500);
  const int32_t needed = PpmCompressBuffer(data.data(), 5000, small.data(), 2500, 4, 2);
  ASSERT_GT(needed, 2500);
  std::vector<uint8_t> exact(static_cast<size_t>(needed));
  EXPECT_EQ(PpmCompressBuffer(data.data(), 5000, exact.data(), needed, 4, 2), needed);
  EXPECT_TRUE(std::equal(small.begin(), small.end(), exact.begin()));
  std::vector<uint8_t> restored(5000);
  EXPECT_EQ(PpmDecompressBuffer(exact.data(), needed, restored.data(), 5000), 5000);
  EXPECT_EQ(restored, data);

  const auto text = Text(5000);
  const auto packed = Compress(text, 4);
  std::vector<uint8_t> short_output(4999);
  EXPECT_EQ(PpmDecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()),
                                short_output.data(), 4999),
            0);
}

TEST(PpmCoderTest, DamagedDataNeverComesBackIntact) {
  const auto text = Text(20000);
  const auto packed = Compress(text, 5);
  std::vector<uint8_t> out(text.size());
  // The last bytes of the final flush only pin the code inside its range;
  // damage to them may go unnoticed, as with any range coder.
  for (size_t at = 4; at + 4 < packed.size(); at += packed.size() / 40) {
    auto damaged = packed;
    damaged[at] ^= 0x81;
    const int32_t size = PpmDecompressBuffer(damaged.data(), static_cast<int32_t>(damaged.size()),
                                             out.data(), static_cast<int32_t>(out.size()));
    EXPECT_FALSE(size == static_cast<int32_t>(text.size()) && out == text) << at;
  }
  const int32_t size = PpmDecompressBuffer(packed.data(), static_cast<int32_t>(packed.size() / 2),
                                           out.data(), static_cast<int32_t>(out.size()));
  EXPECT_FALSE(size == static_cast<int32_t>(text.size()) && out == text);
}

}  // namespace
}  // namespace rz
