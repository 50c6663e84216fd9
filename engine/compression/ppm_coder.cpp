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

int32_t PpmDecompressBuffer(const uint8_t* input, int32_t input_size, uint8_t* output,
                            int32_t output_size) {
  if (input_size < kHeaderSize || output_size < 0) return 0;
  const uint32_t header = LoadValue<uint32_t>(input);
  if ((header >> 12) != kVariantG) return 0;
  const int32_t order = static_cast<int32_t>(header & 0x0F) + 1;
  const int32_t memory_mb = static_cast<int32_t>((header >> 4) & 0xFF) + 1;
  if (memory_mb > kPpmMaxMemoryMb) return 0;
  PpmSubAllocator memory;
  if (!memory.Start(memory_mb)) return 0;
  try {
    PpmModel model(memory, order);
    PpmRangeDecoder coder(input + kHeaderSize, static_cast<size_t>(input_size - kHeaderSize));
    return static_cast<int32_t>(model.Decode(coder, output, static_cast<size_t>(output_size)));
  } catch (const EPpmCoderStop&) {
    return 0;
  }
}

}  // namespace rz
