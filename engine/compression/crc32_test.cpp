#include "engine/compression/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "engine/compression/crc32_routines.h"

namespace rz {
namespace {

// zlib's CRC-32 is the same register inverted on the way in and out, so it
// serves as an independent reference for any start value.
uint32_t Reference(uint32_t crc, const uint8_t* bytes, std::size_t size) {
  if (size == 0) return crc;  // zlib takes a null buffer as a request for its start value
  return static_cast<uint32_t>(crc32(~crc & 0xFFFFFFFFul, bytes, static_cast<uInt>(size))) ^
         0xFFFFFFFFu;
}

TEST(CalcCRC32Test, KnownValuesAndEmptyInput) {
  EXPECT_EQ(CalcCRC32(0, "abc", 3), 0xCA6598D0u);
  EXPECT_EQ(CalcCRC32(0, "", 0), 0u);
  EXPECT_EQ(CalcCRC32(0x1234, nullptr, 10), 0x1234u);
  EXPECT_EQ(CalcCRC32(0x1234, "abc", -1), 0x1234u);
}

TEST(CalcCRC32Test, MatchesZlibWithoutTheInversions) {
  std::mt19937 rng(3);
  std::vector<uint8_t> data(100000);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  const uint32_t reference = Reference(0, data.data(), data.size());
  EXPECT_EQ(CalcCRC32(0, data.data(), static_cast<int32_t>(data.size())), reference);
  // A running value continues over pieces.
  const uint32_t first = CalcCRC32(0, data.data(), 33333);
  EXPECT_EQ(CalcCRC32(first, data.data() + 33333, static_cast<int32_t>(data.size()) - 33333),
            reference);
}

struct NamedRoutine {
  std::string name;
  Crc32Routine routine;
};

// Every routine this CPU can run, and CalcCRC32 as callers see it.
std::vector<NamedRoutine> Routines() {
  std::vector<NamedRoutine> routines = {
      {"sliced", &SlicedCRC32},
      {"CalcCRC32",
       [](uint32_t crc, const uint8_t* bytes, int32_t size) {
         return CalcCRC32(crc, bytes, size);
       }}};
  if (const Crc32Routine folded = FoldedCRC32Routine()) routines.push_back({"folded", folded});
  return routines;
}

// Each case lies at the end of a buffer of its own, so that the sanitizer
// reports any read past it; the offset shifts its alignment.
void ExpectMatchesReference(const NamedRoutine& r, std::mt19937& rng, int32_t size,
                            std::size_t offset, uint32_t start) {
  std::vector<uint8_t> buffer(offset + static_cast<std::size_t>(size));
  for (auto& b : buffer) b = static_cast<uint8_t>(rng());
  const uint8_t* bytes = buffer.data() + offset;
  ASSERT_EQ(r.routine(start, bytes, size), Reference(start, bytes, static_cast<std::size_t>(size)))
      << r.name << ": size " << size << ", offset " << offset << ", start 0x" << std::hex
      << start;
}

TEST(CalcCRC32Test, EveryRoutineMatchesForShortLengthsAlignmentsAndStartValues) {
  std::mt19937 rng(5);
  for (const NamedRoutine& r : Routines()) {
    for (int32_t size = 0; size <= 300; ++size) {
      for (std::size_t offset : {0, 1, 3, 8, 13}) {
        for (uint32_t start : {0u, 0xFFFFFFFFu, 0x80000001u, static_cast<uint32_t>(rng())}) {
          ExpectMatchesReference(r, rng, size, offset, start);
        }
      }
    }
  }
}

// Page data sizes: whole pages and pages less their header, at the page
// header's offset and at odd ones.
TEST(CalcCRC32Test, EveryRoutineMatchesOnPageSizedData) {
  std::mt19937 rng(7);
  for (const NamedRoutine& r : Routines()) {
    for (int32_t size : {1024 - 40, 4096, 4096 - 14, 4096 - 40, 8192 - 40, 65536 - 40}) {
      for (std::size_t offset : {0, 1, 7, 40}) {
        for (uint32_t start : {0u, 0xFFFFFFFFu, static_cast<uint32_t>(rng())}) {
          ExpectMatchesReference(r, rng, size, offset, start);
        }
      }
    }
  }
}

TEST(CalcCRC32Test, EveryRoutineMatchesOnRandomCases) {
  std::mt19937 rng(11);
  for (const NamedRoutine& r : Routines()) {
    for (int i = 0; i < 20000; ++i) {
      const auto size = static_cast<int32_t>(rng() % 1024);
      ExpectMatchesReference(r, rng, size, rng() % 16, static_cast<uint32_t>(rng()));
    }
  }
}

}  // namespace
}  // namespace rz
