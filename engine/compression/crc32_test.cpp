#include "engine/compression/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace rz {
namespace {

TEST(CalcCRC32Test, KnownValuesAndEmptyInput) {
  EXPECT_EQ(CalcCRC32(0, "abc", 3), 0xCA6598D0u);
  EXPECT_EQ(CalcCRC32(0, "", 0), 0u);
  EXPECT_EQ(CalcCRC32(0x1234, nullptr, 10), 0x1234u);
  EXPECT_EQ(CalcCRC32(0x1234, "abc", -1), 0x1234u);
}

// zlib's CRC-32 is the same register inverted on the way in and out, so it
// serves as an independent reference for any start value.
TEST(CalcCRC32Test, MatchesZlibWithoutTheInversions) {
  std::mt19937 rng(3);
  std::vector<uint8_t> data(100000);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  const uint32_t reference =
      static_cast<uint32_t>(crc32(0xFFFFFFFFul, data.data(), static_cast<uInt>(data.size()))) ^
      0xFFFFFFFFu;
  EXPECT_EQ(CalcCRC32(0, data.data(), static_cast<int32_t>(data.size())), reference);
  // A running value continues over pieces.
  const uint32_t first = CalcCRC32(0, data.data(), 33333);
  EXPECT_EQ(CalcCRC32(first, data.data() + 33333, static_cast<int32_t>(data.size()) - 33333),
            reference);
}

}  // namespace
}  // namespace rz
