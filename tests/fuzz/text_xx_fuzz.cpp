/*
 * Feeds the input to the XX text decoder and checks its round trip.
 */
#include "tests/fuzz/text_format_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return rz::fuzz::DecodeText<rz::TStringFormat_XX>(data, size);
}
