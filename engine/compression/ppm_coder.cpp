/*
 * Wraps the PPM model and the range coder into calls on whole buffers. Each call checks its
 * arguments or the header, starts the model memory, builds a model in it and lets the model drive
 * a coder placed just behind the 4 header bytes. The header carries the order and the memory size
 * because the decoder can follow the data only with a model built like the encoder's.
 */
#include "engine/compression/ppm_coder.h"

#include <limits>

#include "engine/compression/ppm_model.h"
#include "engine/compression/ppm_range_coder.h"
#include "engine/compression/ppm_sub_allocator.h"

namespace rz {
namespace {

constexpr uint32_t kVariantG = 'G' - 'A';
constexpr int32_t kHeaderSize = 4;
constexpr int32_t kMaxOrder = 16;

}  // namespace

int32_t PpmCompressBuffer(const uint8_t* input, int32_t input_size, uint8_t* output,
                          int32_t output_size, int32_t order, int32_t memory_mb) {
  if (input_size < 0 || output_size < kHeaderSize || order < 1 || order > kMaxOrder ||
      memory_mb < 1 || memory_mb > kPpmMaxMemoryMb) {
    return 0;
  }
  // Order 3 and 3 MB give 6 << 12 | 2 << 4 | 2 = 0x6022, stored as the bytes 22 60 00 00.
  const uint32_t header = (kVariantG << 12) | static_cast<uint32_t>((memory_mb - 1) << 4) |
                          static_cast<uint32_t>(order - 1);
  StoreValue<uint32_t>(header, output);  // the engine runs on little-endian machines only
  PpmSubAllocator memory;
  if (!memory.Start(memory_mb)) return 0;
  try {
    PpmModel model(memory, order);
    PpmRangeEncoder coder(output + kHeaderSize, static_cast<size_t>(output_size - kHeaderSize));
    model.Encode(coder, input, static_cast<size_t>(input_size));
    if (coder.Size() > size_t{std::numeric_limits<int32_t>::max() - kHeaderSize}) return 0;
    return kHeaderSize + static_cast<int32_t>(coder.Size());
  } catch (const EPpmCoderStop&) {
    return 0;
  }
}

int32_t PpmDecompressBuffer(const uint8_t* input, int32_t input_size, PpmOutput& output) {
  if (input_size < kHeaderSize) return 0;
  const uint32_t header = LoadValue<uint32_t>(input);
  // All 20 upper bits are compared, so a stray bit above the variant letter is refused too.
  if ((header >> 12) != kVariantG) return 0;
  const int32_t order = static_cast<int32_t>(header & 0x0F) + 1;
  const int32_t memory_mb = static_cast<int32_t>((header >> 4) & 0xFF) + 1;
  if (memory_mb > kPpmMaxMemoryMb) return 0;
  PpmSubAllocator memory;
  if (!memory.Start(memory_mb)) return 0;
  try {
    PpmModel model(memory, order);
    PpmRangeDecoder coder(input + kHeaderSize, static_cast<size_t>(input_size - kHeaderSize));
    const size_t produced = model.Decode(coder, output);
    if (produced > size_t{std::numeric_limits<int32_t>::max()}) return 0;
    // Data that decodes to nothing also gives 0, so the result alone does not tell it from a
    // failure.
    return static_cast<int32_t>(produced);
  } catch (const EPpmCoderStop&) {
    return 0;
  }
}

int32_t PpmDecompressBuffer(const uint8_t* input, int32_t input_size, uint8_t* output,
                            int32_t output_size) {
  class FixedOutput : public PpmOutput {
   public:
    FixedOutput(uint8_t* data, size_t capacity) : data_(data), capacity_(capacity) {}
    uint8_t* Data() override { return data_; }
    size_t Capacity() const override { return capacity_; }
    // The refusal makes the model throw EPpmCoderStop at the first byte beyond the capacity, which
    // the call turns into 0.
    bool Grow() override { return false; }

   private:
    uint8_t* data_;
    size_t capacity_;
  };
  if (output_size < 0) return 0;
  FixedOutput fixed(output, static_cast<size_t>(output_size));
  return PpmDecompressBuffer(input, input_size, fixed);
}

}  // namespace rz
