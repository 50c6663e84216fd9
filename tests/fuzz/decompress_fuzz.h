#pragma once

// The decompressor targets: the input's first two bytes give the size the
// caller expects (in 16-byte steps up to 1 MB; 0 means none), the rest is
// the compressed buffer. Decompression never raises and never delivers
// more than was expected.

#include <cstdint>

#include "engine/compression/buffer_compression.h"
#include "tests/fuzz/fuzz_input.h"

namespace rz::fuzz {

constexpr int32_t kExpectedSizeStep = 16;
// Where the compressed buffer starts.
constexpr size_t kCompressedAt = sizeof(uint16_t);

inline int Decompress(uint8_t algorithm, const uint8_t* data, size_t size) {
  InputReader input(data, size);
  const int32_t expected = int32_t{input.Take<uint16_t>()} * kExpectedSizeStep;
  HeapBlock output;
  int32_t output_size = expected;
  const bool restored = DecompressBuffer(
      algorithm, input.Rest(), static_cast<int32_t>(input.RestSize()), output, output_size);
  Require(restored
              ? output != nullptr && output_size > 0 && (expected == 0 || output_size <= expected)
              : output == nullptr && output_size == 0,
          "a decompressed buffer keeps the contract on its size");
  return 0;
}

}  // namespace rz::fuzz
