#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace rz {

// Compression algorithm codes as stored with compressed BLOBs and internal
// files; the names are those of the SQL dialect.
enum : uint8_t {
  kCompressionNone = 0,
  kCompressionZlib = 1,
  kCompressionBzip = 2,
  kCompressionPpm = 3,
};
inline constexpr std::array<std::string_view, 4> CompressionAlgorithmNames = {"NONE", "ZLIB",
                                                                              "BZIP", "PPM"};

// An ordinary heap block (not an EngineMemoryManager block), released with free().
struct HeapFree {
  void operator()(void* block) const { std::free(block); }
};
using HeapBlock = std::unique_ptr<uint8_t[], HeapFree>;

// The code of an algorithm name, compared case-insensitively; unknown names give 0.
uint8_t CompressionAlgorithmFromName(std::string_view name);

// Compresses input_size bytes as one buffer with the algorithm at mode 0-9
// (ZLIB: deflate level; BZIP: block size in 100 000 bytes, 0 fails; PPM:
// model order and memory). Never raises: on false, output is null and
// output_size 0.
bool CompressBuffer(uint8_t algorithm, uint8_t mode, const void* input, int32_t input_size,
                    HeapBlock& output, int32_t& output_size);

// Restores a buffer made by CompressBuffer. On entry output_size holds the
// expected uncompressed size, which the output never exceeds; on success it
// holds the size restored. Never raises: on false, output is null and
// output_size 0.
bool DecompressBuffer(uint8_t algorithm, const void* input, int32_t input_size, HeapBlock& output,
                      int32_t& output_size);

}  // namespace rz
