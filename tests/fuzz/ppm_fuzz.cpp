#include "tests/fuzz/decompress_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rz::fuzz::Decompress(rz::kCompressionPpm, data, size);
}
