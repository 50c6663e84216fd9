#pragma once

#include <cstddef>
#include <cstdint>

namespace rz {

// The engine's PPM compression (variant G) of whole buffers. The output
// starts with a 4-byte little-endian header: bits 0-3 the maximum order - 1,
// bits 4-11 the model memory in MB - 1, bits 12-31 the variant letter - "A".

// The model memory of the strongest mode: no data the engine writes asks
// for more, so a header that does is damaged.
inline constexpr int32_t kPpmMaxMemoryMb = 100;

// Codes the input (order 1-16, memory 1 to kPpmMaxMemoryMb MB) behind the
// header and returns the size of the whole coded form; when that is above
// output_size, only the first output_size bytes were written and a second
// call with that much room gives the whole. 0 when the arguments are out of
// range, the model memory cannot be had or the size would exceed int32.
int32_t PpmCompressBuffer(const uint8_t* input, int32_t input_size, uint8_t* output,
                          int32_t output_size, int32_t order, int32_t memory_mb);

// The block the decoder writes into, which may grow as the bytes come.
class PpmOutput {
 public:
  virtual uint8_t* Data() = 0;
  virtual size_t Capacity() const = 0;
  // Enlarges the block, keeping its bytes; false when it may not grow.
  virtual bool Grow() = 0;

 protected:
  ~PpmOutput() = default;
};

// Decodes into output and returns the bytes produced; 0 when the header is
// short, not variant G or asks for more than kPpmMaxMemoryMb, the model
// memory cannot be had, or the data holds more than output can grow to.
int32_t PpmDecompressBuffer(const uint8_t* input, int32_t input_size, PpmOutput& output);
// The same into a fixed block of output_size bytes.
int32_t PpmDecompressBuffer(const uint8_t* input, int32_t input_size, uint8_t* output,
                            int32_t output_size);

}  // namespace rz
