/*
 * Round-trip tests for the PPM mode of the buffer compression: data is generated from fixed seeds,
 * packed, unpacked and compared with the original.
 */
#include "engine/foundation/ppm_coder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/buffer_compression.h"

namespace rz {
namespace {

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, uint8_t mode) {
  HeapBlock out;
  int32_t size = 0;
  EXPECT_TRUE(CompressBuffer(kCompressionPpm, mode, data.data(), static_cast<int32_t>(data.size()),
                             out, size));
  return std::vector<uint8_t>(out.get(), out.get() + size);
}

// On entry size holds the expected unpacked length, and on success it gives the length to copy. A
// failure returns an empty vector, which cannot equal the non-empty data of these tests.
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
  static const std::string kWords[] = {"the ", "library ", "rents ", "books ", "to ", "members ",
                                       "and ", "keeps ", "a ", "card ", "for ", "each ", "loan\n"};
  // The fixed seed and the plain modulo give the same text on every run. The last word may
  // overshoot the size, so the result is cut afterwards.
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

TEST(PpmCoderTest, RoundTripsEveryMode) {
  const auto text = Text(300000);
  for (uint8_t mode = 1; mode <= 9; ++mode) {
    SCOPED_TRACE(mode);
    const auto packed = Compress(text, mode);
    // Text made of 13 repeated words must shrink below a quarter, so under 75000 bytes for 300000.
    EXPECT_LT(packed.size(), text.size() / 4);
    EXPECT_EQ(Decompress(packed, text.size()), text);
  }
}

TEST(PpmCoderTest, RandomDataRestartsTheModel) {
  // Three MiB of random bytes give the model nothing to predict, so only the round trip is
  // checked, not the packed size.
  const auto data = Random(3 * 1048576, 1);
  const auto packed = Compress(data, 1);
  EXPECT_EQ(Decompress(packed, data.size()), data);
}

}  // namespace
}  // namespace rz
