#include "engine/compression/buffer_compression.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "engine/compression/ppm_coder.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

class EZlibError : public plat::Exception {
 public:
  using Exception::Exception;
};

class ECompressionError : public EZlibError {
 public:
  ECompressionError() : EZlibError("error") {}
};

class EBZip2Error : public plat::Exception {
 public:
  using Exception::Exception;
};

class EBZCompressionError : public EBZip2Error {
 public:
  explicit EBZCompressionError(int result) : EBZip2Error(plat::Format("error %d", result)) {}
};

class EBZDecompressionError : public EBZip2Error {
 public:
  explicit EBZDecompressionError(int result) : EBZip2Error(plat::Format("error %d", result)) {}
};

constexpr size_t kMaxOutput = std::numeric_limits<int32_t>::max();
constexpr size_t kCompressGrowth = 256;
constexpr uint8_t kMaxMode = 9;
// The level or block size that makes a coder adapter decompress.
constexpr int kDecompress = -1;

struct PpmParameters {
  int32_t order;
  int32_t memory_mb;
};
// Indexed by mode; mode 0 has no PPM parameters.
constexpr PpmParameters kPpmParameters[kMaxMode + 1] = {
    {0, 0}, {2, 2}, {3, 3}, {4, 7}, {5, 16}, {7, 22}, {8, 25}, {10, 40}, {13, 100}, {16, 100}};

size_t RoundUp256(size_t size) { return (size + 255) / 256 * 256; }

// The output block while a coder fills it: ordinary heap, grown in place.
// It grows by at least growth and at least doubles (highly compressed data
// would otherwise be copied over and over in small steps), never beyond
// limit.
class OutputBuffer : public PpmOutput {
 public:
  void Allocate(size_t size, bool zero_filled) {
    void* block = zero_filled ? std::calloc(size, 1) : std::malloc(size);
    if (block == nullptr) throw std::bad_alloc();
    block_.reset(static_cast<uint8_t*>(block));
    capacity_ = size;
  }

  // A first block of initial bytes (at most limit) that Grow enlarges.
  void Start(size_t initial, size_t growth, size_t limit) {
    growth_ = growth;
    limit_ = limit;
    Allocate(std::min(initial, limit), false);
  }

  bool Grow() override {
    if (capacity_ >= limit_) return false;
    Resize(std::min(capacity_ + std::max(growth_, capacity_), limit_));
    return true;
  }

  void Resize(size_t size) {
    void* block = std::realloc(block_.get(), size);
    if (block == nullptr) throw std::bad_alloc();
    (void)block_.release();
    block_.reset(static_cast<uint8_t*>(block));
    capacity_ = size;
  }

  uint8_t* Data() override { return block_.get(); }
  size_t Capacity() const override { return capacity_; }
  HeapBlock Release() { return std::move(block_); }

 private:
  HeapBlock block_;
  size_t capacity_ = 0;
  size_t growth_ = 0;
  size_t limit_ = 0;
};

// Adapters giving zlib's and bzip2's stream calls one shape for RunCoder:
// Step continues into the given room and tells whether the stream ended;
// Progress counts bytes consumed and produced so far.
class ZlibCoder {
 public:
  // level < 0 decompresses.
  ZlibCoder(int level, const void* input, size_t input_size) : compress_(level >= 0) {
    stream_.next_in = static_cast<Bytef*>(const_cast<void*>(input));
    stream_.avail_in = static_cast<uInt>(input_size);
    if ((compress_ ? deflateInit(&stream_, level) : inflateInit(&stream_)) != Z_OK) {
      throw ECompressionError();
    }
  }
  ~ZlibCoder() { compress_ ? deflateEnd(&stream_) : inflateEnd(&stream_); }
  ZlibCoder(const ZlibCoder&) = delete;
  ZlibCoder& operator=(const ZlibCoder&) = delete;

  bool Step(uint8_t* output, size_t room) {
    stream_.next_out = output;
    stream_.avail_out = static_cast<uInt>(room);
    const int result = compress_ ? deflate(&stream_, Z_FINISH) : inflate(&stream_, Z_NO_FLUSH);
    if (result < 0 || result == Z_NEED_DICT) throw ECompressionError();
    return result == Z_STREAM_END;
  }
  uint64_t Progress() const { return stream_.total_in + stream_.total_out; }
  size_t TotalOut() const { return stream_.total_out; }

 private:
  bool compress_;
  z_stream stream_{};
};

uint64_t TotalOf(unsigned int lo32, unsigned int hi32) {
  return (static_cast<uint64_t>(hi32) << 32) | lo32;
}

class BzCoder {
 public:
  // block_size_100k < 0 decompresses.
  BzCoder(int block_size_100k, const void* input, size_t input_size)
      : compress_(block_size_100k >= 0) {
    const int result = compress_ ? BZ2_bzCompressInit(&stream_, block_size_100k, 0, 0)
                                 : BZ2_bzDecompressInit(&stream_, 0, 0);
    if (result != BZ_OK) Raise(result);
    stream_.next_in = static_cast<char*>(const_cast<void*>(input));
    stream_.avail_in = static_cast<unsigned int>(input_size);
  }
  ~BzCoder() { compress_ ? BZ2_bzCompressEnd(&stream_) : BZ2_bzDecompressEnd(&stream_); }
  BzCoder(const BzCoder&) = delete;
  BzCoder& operator=(const BzCoder&) = delete;

  bool Step(uint8_t* output, size_t room) {
    stream_.next_out = reinterpret_cast<char*>(output);
    stream_.avail_out = static_cast<unsigned int>(room);
    const int result = compress_ ? BZ2_bzCompress(&stream_, BZ_FINISH) : BZ2_bzDecompress(&stream_);
    if (result < 0) Raise(result);
    return result == BZ_STREAM_END;
  }
  uint64_t Progress() const {
    return TotalOf(stream_.total_in_lo32, stream_.total_in_hi32) + TotalOut();
  }
  size_t TotalOut() const { return TotalOf(stream_.total_out_lo32, stream_.total_out_hi32); }

 private:
  [[noreturn]] void Raise(int result) const {
    if (compress_) throw EBZCompressionError(result);
    throw EBZDecompressionError(result);
  }

  bool compress_;
  bz_stream stream_{};
};

// Drives a coder to its stream end, starting with initial bytes of output
// and growing whenever the output is full, never beyond limit.
// Returns the bytes produced, or 0 when the coder stops making progress
// (truncated input) or would need more than limit.
template <typename Coder>
size_t RunCoder(Coder& coder, OutputBuffer& output, size_t initial, size_t growth, size_t limit) {
  output.Start(initial, growth, limit);
  for (;;) {
    const uint64_t before = coder.Progress();
    const size_t produced = coder.TotalOut();
    if (coder.Step(output.Data() + produced, output.Capacity() - produced)) {
      return coder.TotalOut();
    }
    if (coder.Progress() == before) return 0;
    if (coder.TotalOut() == output.Capacity() && !output.Grow()) return 0;
  }
}

size_t Compress(uint8_t algorithm, uint8_t mode, const void* input, size_t input_size,
                OutputBuffer& output) {
  const size_t initial = RoundUp256(input_size + input_size / 10 + 12);
  switch (algorithm) {
    case kCompressionZlib: {
      ZlibCoder coder(mode, input, input_size);
      return RunCoder(coder, output, initial, kCompressGrowth, kMaxOutput);
    }
    case kCompressionBzip: {
      BzCoder coder(mode, input, input_size);
      return RunCoder(coder, output, initial, kCompressGrowth, kMaxOutput);
    }
    default: {
      if (mode == 0) return 0;
      // Data the model cannot predict (every byte new in its context) codes
      // to more than this room; the coder then tells what it needs, and a
      // second run with exactly that much always fits.
      size_t room = std::min(input_size + input_size / 20 + 50, kMaxOutput);
      for (;;) {
        output.Allocate(room, true);
        const int32_t size = PpmCompressBuffer(
            static_cast<const uint8_t*>(input), static_cast<int32_t>(input_size), output.Data(),
            static_cast<int32_t>(room), kPpmParameters[mode].order, kPpmParameters[mode].memory_mb);
        if (static_cast<size_t>(size) <= room) return static_cast<size_t>(size);
        room = static_cast<size_t>(size);
      }
    }
  }
}

// The first output block of a decompression. The expected size comes from
// a stored header, which a damaged file can make huge: beyond a small block,
// the output starts near the input's size and grows only as bytes come out,
// with every codec.
size_t InitialOutput(size_t expected, size_t rounded_input) {
  constexpr size_t kTrustedExpected = 10000;
  if (expected == 0) return rounded_input;
  return std::min(expected, std::max(kTrustedExpected, rounded_input * 4));
}

size_t Decompress(uint8_t algorithm, const void* input, size_t input_size, size_t expected,
                  OutputBuffer& output) {
  const size_t limit = expected > 0 ? expected : kMaxOutput;
  const size_t rounded_input = RoundUp256(input_size);
  switch (algorithm) {
    case kCompressionZlib: {
      ZlibCoder coder(kDecompress, input, input_size);
      return RunCoder(coder, output, InitialOutput(expected, rounded_input), rounded_input, limit);
    }
    case kCompressionBzip: {
      BzCoder coder(kDecompress, input, input_size);
      return RunCoder(coder, output, InitialOutput(expected, rounded_input), rounded_input, limit);
    }
    default:
      if (expected == 0) return 0;
      output.Start(InitialOutput(expected, rounded_input), rounded_input, limit);
      return static_cast<size_t>(PpmDecompressBuffer(static_cast<const uint8_t*>(input),
                                                     static_cast<int32_t>(input_size), output));
  }
}

// Hands a successful result to the caller, trimmed to its size; anything
// else leaves the caller with nothing.
bool Deliver(OutputBuffer& buffer, size_t size, HeapBlock& output, int32_t& output_size) {
  if (size == 0 || size > kMaxOutput) return false;
  if (size != buffer.Capacity()) buffer.Resize(size);
  output = buffer.Release();
  output_size = static_cast<int32_t>(size);
  return true;
}

bool IsCodec(uint8_t algorithm) {
  return algorithm >= kCompressionZlib && algorithm <= kCompressionPpm;
}

}  // namespace

uint8_t CompressionAlgorithmFromName(std::string_view name) {
  const std::string upper = plat::UpperCase(name);
  for (size_t code = 0; code < CompressionAlgorithmNames.size(); ++code) {
    if (upper == CompressionAlgorithmNames[code]) return static_cast<uint8_t>(code);
  }
  return kCompressionNone;
}

bool CompressBuffer(uint8_t algorithm, uint8_t mode, const void* input, int32_t input_size,
                    HeapBlock& output, int32_t& output_size) {
  output.reset();
  output_size = 0;
  if (!IsCodec(algorithm) || input == nullptr || input_size <= 0 || mode > kMaxMode) return false;
  try {
    OutputBuffer buffer;
    const size_t size = Compress(algorithm, mode, input, static_cast<size_t>(input_size), buffer);
    return Deliver(buffer, size, output, output_size);
  } catch (...) {
    return false;
  }
}

bool DecompressBuffer(uint8_t algorithm, const void* input, int32_t input_size, HeapBlock& output,
                      int32_t& output_size) {
  const size_t expected = output_size > 0 ? static_cast<size_t>(output_size) : 0;
  output.reset();
  output_size = 0;
  if (!IsCodec(algorithm) || input == nullptr || input_size <= 0) return false;
  try {
    OutputBuffer buffer;
    const size_t size =
        Decompress(algorithm, input, static_cast<size_t>(input_size), expected, buffer);
    return Deliver(buffer, size, output, output_size);
  } catch (...) {
    return false;
  }
}

}  // namespace rz

// bzip2 reports an internal error (a fault in the library or the machine,
// not bad input) through this hook. The library's own version prints a
// message and ends the process; ours takes its place, so the error travels
// up to the entry points like any other failure of the coder.
extern "C" void BZ2_bz__AssertH__fail(int errcode) {
  throw rz::EBZip2Error(plat::Format("Compression Error %d", errcode));
}
