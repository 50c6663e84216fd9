// A stored BLOB value: the descriptor its owner keeps over a chain of
// compressed blocks, read whole in pieces, then again after seeks.

#include <cstdint>
#include <vector>

#include "engine/base/rz_exception.h"
#include "tests/fuzz/blob_stream_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rz::fuzz::InputReader input(data, size);
  const auto value_input = rz::fuzz::BlobStreamInput::Read(input);
  const int32_t piece = value_input.piece;
  auto stream = rz::fuzz::StreamOf(input.Rest(), input.RestSize());
  try {
    rz::TRZCompressedBLOBStream value(*stream, value_input.tolerate_short_stream, false,
                                      value_input.descriptor);
    std::vector<uint8_t> buffer(piece);
    int64_t total = 0;
    for (int32_t read; (read = value.Read(buffer.data(), piece)) > 0;) total += read;
    rz::fuzz::Require(total == value.GetSize(), "a value reads as many bytes as its size");
    value.Seek(-piece, plat::SeekOrigin::kEnd);
    value.Read(buffer.data(), piece);
    value.Seek(value.GetSize() / 2, plat::SeekOrigin::kBeginning);
    value.Read(buffer.data(), piece);
  } catch (const rz::ERZException&) {
  }
  return 0;
}
