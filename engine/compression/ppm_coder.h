#pragma once

#include <cstdint>

namespace rz {

// The engine's PPM compression (variant G) of whole buffers. The output
// starts with a 4-byte little-endian header: bits 0-3 the maximum order - 1,
// bits 4-11 the model memory in MB - 1, bits 12-31 the variant letter - "A".

// Writes the header and the coded input (order 1-16, memory 1-256 MB) into
// output and returns the bytes written; 0 when the arguments are out of
// range, the model memory cannot be had or the result would not fit in
// output_size bytes.
int32_t PpmCompressBuffer(const uint8_t* input, int32_t input_size, uint8_t* output,
                          int32_t output_size, int32_t order, int32_t memory_mb);

// Decodes into output and returns the bytes produced; 0 when the header is
// short or not variant G, the model memory cannot be had, or the data holds
// more than output_size bytes.
int32_t PpmDecompressBuffer(const uint8_t* input, int32_t input_size, uint8_t* output,
                            int32_t output_size);

}  // namespace rz
