// The model memory a PPM header asks for (up to 100 MB) is set up for every
// buffer, which would hold the fuzzer to a few runs a second. The target
// keeps the memory field's low three bits (1 to 8 MB): the decoder is the
// same, and a small memory that fills up exercises the model's restarts.

#include <cstring>
#include <vector>

#include "tests/fuzz/decompress_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> input(data, data + size);
  if (size >= rz::fuzz::kCompressedAt + 4) {
    uint32_t header;
    std::memcpy(&header, input.data() + rz::fuzz::kCompressedAt, sizeof header);
    header &= ~(uint32_t{0xF8} << 4);
    std::memcpy(input.data() + rz::fuzz::kCompressedAt, &header, sizeof header);
  }
  return rz::fuzz::Decompress(rz::kCompressionPpm, input.data(), input.size());
}
