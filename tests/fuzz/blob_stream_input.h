#pragma once

// How the BLOB stream target's input begins: the descriptor the value's
// owner keeps and how the value is read, ahead of the stored blocks. The
// seed writer writes the same layout.

#include <cstdint>
#include <string>

#include "engine/compression/compressed_blob_stream.h"
#include "tests/fuzz/fuzz_input.h"

namespace rz::fuzz {

struct BlobStreamInput {
  TRZBLOBDescriptor descriptor;
  bool tolerate_short_stream = false;
  // The size of each read, 1 to 5000.
  int32_t piece = 1;

  static BlobStreamInput Read(InputReader& input) {
    BlobStreamInput result;
    const auto flags = input.Take<uint8_t>();
    result.descriptor.algorithm = flags & 3;
    result.tolerate_short_stream = (flags & 4) != 0;
    result.descriptor.block_size = input.Take<int32_t>();
    result.descriptor.block_count = input.Take<int64_t>();
    result.descriptor.uncompressed_size = input.Take<int64_t>();
    result.descriptor.start_offset = input.Take<uint8_t>();
    result.piece = input.Take<uint16_t>() % 5000 + 1;
    return result;
  }

  void Write(std::string& out) const {
    const auto put = [&out](auto value) {
      out.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    put(static_cast<uint8_t>(descriptor.algorithm | (tolerate_short_stream ? 4 : 0)));
    put(descriptor.block_size);
    put(descriptor.block_count);
    put(descriptor.uncompressed_size);
    put(static_cast<uint8_t>(descriptor.start_offset));
    put(static_cast<uint16_t>(piece - 1));
  }
};

}  // namespace rz::fuzz
