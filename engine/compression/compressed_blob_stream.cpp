/*
 * Keeps a value as consecutive compressed blocks in an underlying stream and lets callers work in
 * uncompressed offsets. Opening an existing value walks its headers once into block_headers_;
 * after that a read finds its block by dividing the position by the block size, which works
 * because all blocks but the last are full. Appending compresses and writes blocks first, and only
 * then moves the position, the size and the descriptor. Growing goes through the same append path
 * with zeros, while shrinking rewrites at most one block. In compressed mode the underlying
 * stream's own position is scratch, so block reads and writes seek before they start.
 */
#include "engine/compression/compressed_blob_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/base/memory_manager.h"
#include "engine/base/rz_exception.h"
#include "engine/compression/crc32.h"
#include "platform/rtl/checked_math.h"

namespace rz {
namespace {

constexpr char kStreamTooSmallText[] = "Stream size = %d too small. Should be at least = %d";
constexpr char kCannotSeekText[] = "Cannot set stream position to %d. Position = %d, Size = %d";

// Used only for a new value whose descriptor has block size 0. Mode 5, for instance, falls through
// the first two tests and gets 1048576.
int32_t DefaultBlockSize(uint8_t mode) {
  if (mode == 0) return 102400;
  if (mode <= 3) return 524288;
  if (mode <= 6) return 1048576;
  return 1572864;
}

// An EngineMemoryManager block released on every path.
class EngineBuffer {
 public:
  explicit EngineBuffer(int32_t size)
      : data_(static_cast<uint8_t*>(EngineMemoryManager().GetMem(size))) {}
  // Destructors are noexcept by default, so an exception leaving this one would end the program,
  // even while another error is being handled.
  ~EngineBuffer() {
    try {
      EngineMemoryManager().FreeAndNillMem(data_);
    } catch (const ERZException&) {
      // Released all the same; a destructor has no one to report to.
    }
  }
  // A copy would hold the same pointer, and the block would be freed twice.
  EngineBuffer(const EngineBuffer&) = delete;
  EngineBuffer& operator=(const EngineBuffer&) = delete;

  uint8_t* Data() { return data_; }

 private:
  uint8_t* data_;
};

// Lays the fields out byte by byte, lowest byte first, so the stored form depends neither on the
// host's byte order nor on struct padding. A compressed size of 300 (0x12C) becomes 2C 01 00 00.
// The three 32-bit fields fill bytes 0 to 11 and the distance bytes 12 to 19.
void EncodeHeader(const TRZCompressedBlockHeader& header, uint8_t* bytes) {
  const uint32_t fields32[] = {static_cast<uint32_t>(header.compressed_size),
                               static_cast<uint32_t>(header.uncompressed_size), header.crc32};
  for (int f = 0; f < 3; ++f) {
    for (int i = 0; i < 4; ++i) bytes[4 * f + i] = static_cast<uint8_t>(fields32[f] >> (8 * i));
  }
  for (int i = 0; i < 8; ++i) {
    bytes[12 + i] = static_cast<uint8_t>(static_cast<uint64_t>(header.distance) >> (8 * i));
  }
}

// Reverses EncodeHeader without judging the values: FB FF FF FF comes back as a size of -5, and it
// is ReadBlockList that refuses it.
TRZCompressedBlockHeader DecodeHeader(const uint8_t* bytes) {
  auto field = [bytes](int offset, int size) {
    uint64_t value = 0;
    // Starts at the highest byte and shifts it up: 2C 01 00 00 gives 0, 0, 1 and then 1 * 256 +
    // 0x2C = 300.
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[offset + i];
    return value;
  };
  TRZCompressedBlockHeader header;
  header.compressed_size = static_cast<int32_t>(field(0, 4));
  header.uncompressed_size = static_cast<int32_t>(field(4, 4));
  header.crc32 = static_cast<uint32_t>(field(8, 4));
  header.distance = static_cast<int64_t>(field(12, 8));
  return header;
}

// For the values of messages about damaged offsets, which may lie anywhere.
int64_t SaturatedAdd(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // A sum overflows only when both operands have the same sign, so the sign of b alone tells which
  // end was passed.
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// Writes exactly count bytes or raises code with the given text.
void WriteOrRaise(plat::TStream& stream, const void* data, int32_t count, int32_t code) {
  // A short write counts as a failure too, because a block missing its tail could not be restored.
  if (stream.Write(data, count) != count) throw ERZException(code, "Error writing to stream");
}

}  // namespace

// The descriptor is copied, so the caller's own is never updated; the owner has to fetch
// Descriptor() again after changes. An existing value is checked in full before the constructor
// returns.
TRZCompressedBLOBStream::TRZCompressedBLOBStream(plat::TStream& stream, bool tolerate_short_stream,
                                                 bool is_new, const TRZBLOBDescriptor& descriptor)
    : stream_(stream), descriptor_(descriptor), tolerate_short_stream_(tolerate_short_stream) {
  // ReadBlockList starts at the stream's current position, and uncompressed reads and writes do so
  // as well, so this seek must come first.
  SeekStreamChecked(stream_, 10103, descriptor_.start_offset);
  if (Compressed()) {
    if (is_new) {
      if (descriptor_.block_size == 0) descriptor_.block_size = DefaultBlockSize(descriptor_.mode);
      // Counts passed in for a new value are dropped, since nothing has been written yet.
      descriptor_.block_count = 0;
      descriptor_.uncompressed_size = 0;
    } else {
      ReadBlockList();
    }
  } else if (is_new) {
    descriptor_.uncompressed_size = 0;
  } else {
    const int64_t needed =
        plat::CheckedAdd(descriptor_.start_offset, descriptor_.uncompressed_size);
    // The sign needs its own test: with start offset 10 and size -1 the needed length is 9, which
    // a longer stream would satisfy.
    if (descriptor_.uncompressed_size < 0 || stream_.GetSize() < needed) {
      throw ERZException::CreateFmt(10081, kStreamTooSmallText, stream_.GetSize(), needed);
    }
  }
  size_ = descriptor_.uncompressed_size;
  if (descriptor_.block_size > 0) SetBlockSize(descriptor_.block_size);
}

void TRZCompressedBLOBStream::ReadBlockList() {
  const int64_t stream_size = stream_.GetSize();
  const int64_t block_size = descriptor_.block_size;
  // Positions are later divided by the block size, so zero must not get through. An existing value
  // gets no default either, because its blocks were cut to a definite size.
  if (block_size <= 0) {
    throw ERZException::CreateFmt(10082, kStreamTooSmallText, stream_size,
                                  SaturatedAdd(descriptor_.start_offset, kBlockHeaderSize));
  }
  // A damaged header must not send later reads out of the stream or past
  // the block: every size is checked against the chain it claims to be, and
  // the chain against the value the descriptor stores.
  int64_t total = 0;
  for (int64_t n = 0; n < descriptor_.block_count; ++n) {
    const int64_t position = stream_.Position();
    // Tested before the subtraction below, which could overflow for a very negative position and
    // which would accept a position of -1.
    const bool before_stream = position < 0;
    if (before_stream || stream_size - position < kBlockHeaderSize) {
      // Tolerance covers only a header that does not fit in the stream: the value then ends with
      // the n blocks found so far. A block whose header fits but whose data is cut off is refused
      // either way.
      if (tolerate_short_stream_ && !before_stream) {
        descriptor_.block_count = n;
        descriptor_.uncompressed_size = total;
        break;
      }
      throw ERZException::CreateFmt(10082, kStreamTooSmallText, stream_size,
                                    SaturatedAdd(position, kBlockHeaderSize));
    }
    uint8_t bytes[kBlockHeaderSize];
    ReadStreamChecked(bytes, kBlockHeaderSize, stream_, 10082);
    const TRZCompressedBlockHeader header = DecodeHeader(bytes);
    const int64_t data_end = position + kBlockHeaderSize + header.compressed_size;
    // Judged by the count the descriptor came with. If that count is 4 and only three blocks
    // exist, the third is not the last and must be full even when a short stream is tolerated.
    const bool last = n == descriptor_.block_count - 1;
    if (header.compressed_size <= 0 || data_end > stream_size) {
      throw ERZException::CreateFmt(10082, kStreamTooSmallText, stream_size, data_end);
    }
    // Full blocks before the last are what lets Read and Shrink find a block by division. A short
    // one in the middle would shift all offsets behind it.
    if (header.uncompressed_size <= 0 || header.uncompressed_size > block_size ||
        (!last && header.uncompressed_size != block_size)) {
      throw ERZException::CreateFmt(10082, kStreamTooSmallText, stream_size,
                                    position + kBlockHeaderSize);
    }
    // Blocks are always written back to back, so any other distance is
    // damage, even one that lands on an intact header left over from a
    // shrink: splicing that block in would return a different value.
    if (header.distance != kBlockHeaderSize + header.compressed_size) {
      const int64_t target = SaturatedAdd(position, header.distance);
      throw ERZException::CreateFmt(10083, kCannotSeekText, target, position + kBlockHeaderSize,
                                    stream_size);
    }
    block_headers_.Append(header, position);
    total += header.uncompressed_size;
    // Leaves the stream at the next header, where the following round takes its position.
    SeekStreamChecked(stream_, 10083, data_end);
  }
  // Catches a short last block that passes the checks above: blocks of 1000, 1000 and 999 add up
  // to 2999, not to a stored 3000. After a tolerated early end both sides are equal.
  if (total != descriptor_.uncompressed_size) {
    throw ERZException::CreateFmt(10082, kStreamTooSmallText, stream_size, stream_.Position());
  }
}

// Moves the underlying stream, so callers that go on to write must seek again. Nothing is cached:
// each call reads and decompresses the block anew.
HeapBlock TRZCompressedBLOBStream::LoadBlock(int64_t n) {
  const TRZCompressedBlockHeader header = block_headers_.Header(n);
  EngineBuffer compressed(header.compressed_size);
  stream_.Seek(block_headers_.Position(n) + kBlockHeaderSize, plat::SeekOrigin::kBeginning);
  ReadStreamChecked(compressed.Data(), header.compressed_size, stream_, 10086);
  HeapBlock restored;
  int32_t size = header.uncompressed_size;
  if (!DecompressBuffer(descriptor_.algorithm, compressed.Data(), header.compressed_size, restored,
                        size)) {
    throw ERZException::CreateFmt(
        10087, "Decompress buffer failed. CompAlg = %d, InSize = %d, OutSize = %d",
        int32_t{descriptor_.algorithm}, header.compressed_size, size);
  }
  // Read copies as many bytes as the header promises, so a result of another length must not pass.
  if (size != header.uncompressed_size) {
    throw ERZException::CreateFmt(
        10088, "Decompress buffer failed. UncompSize = %d, Header.UncompSize = %d", size,
        header.uncompressed_size);
  }
  // The checksum covers the uncompressed bytes, so it also finds damage that the decompressor
  // accepts without complaint.
  const uint32_t crc = CalcCRC32(0, restored.get(), size);
  if (crc != header.crc32) {
    throw ERZException::CreateFmt(
        10089, "Decompress buffer failed. CheckSum = %d, Header.Crc32 = %d", crc, header.crc32);
  }
  return restored;
}

// Works in memory only and leaves the stream alone, which lets Shrink run it before cutting
// anything.
HeapBlock TRZCompressedBLOBStream::CompressBlock(const uint8_t* data, int32_t size,
                                                 TRZCompressedBlockHeader& header) {
  header.uncompressed_size = size;
  header.crc32 = CalcCRC32(0, data, size);
  HeapBlock compressed;
  if (!CompressBuffer(descriptor_.algorithm, descriptor_.mode, data, size, compressed,
                      header.compressed_size)) {
    throw ERZException::CreateFmt(
        10085, "Compress buffer failed. CompAlg = %d, CompMode = %d, InSize = %d, OutSize = %d",
        int32_t{descriptor_.algorithm}, int32_t{descriptor_.mode}, size, header.compressed_size);
  }
  // Blocks lie back to back, so the next header follows the data directly: 300 compressed bytes
  // give 320. ReadBlockList accepts no other distance.
  header.distance = kBlockHeaderSize + int64_t{header.compressed_size};
  return compressed;
}

// Compresses before writing, because the header holds the compressed size. The stream ends up
// right behind the block, and AppendData takes the next position from there. The caller records
// the returned header, so a failed write records nothing.
TRZCompressedBlockHeader TRZCompressedBLOBStream::WriteBlock(const uint8_t* data, int32_t size,
                                                             int64_t position) {
  TRZCompressedBlockHeader header;
  const HeapBlock compressed = CompressBlock(data, size, header);
  uint8_t bytes[kBlockHeaderSize];
  EncodeHeader(header, bytes);
  SeekStreamChecked(stream_, 10099, position);
  WriteStreamChecked(bytes, kBlockHeaderSize, stream_, 10100);
  WriteStreamChecked(compressed.get(), header.compressed_size, stream_, 10101);
  return header;
}

int32_t TRZCompressedBLOBStream::Read(void* buffer, int32_t count) {
  if (!Compressed()) {
    // The window ends with the value, whatever follows it in the stream.
    const int64_t room = size_ - position_;
    if (count <= 0 || position_ < 0 || room <= 0) return 0;
    const int32_t done = stream_.Read(buffer, static_cast<int32_t>(std::min<int64_t>(count, room)));
    position_ = stream_.Position() - descriptor_.start_offset;
    return done;
  }
  if (count <= 0 || position_ < 0 || position_ >= size_) return 0;
  const int64_t block_size = descriptor_.block_size;
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t delivered = 0;
  // With blocks of 1000, a read of 100 at 950 takes 50 bytes from block 0 at offset 950 and then
  // 50 from block 1 at offset 0. If a later block fails to load, the position has already moved
  // past the pieces copied before it.
  for (int64_t n = position_ / block_size; position_ < size_ && delivered < count; ++n) {
    const HeapBlock block = LoadBlock(n);
    const int64_t offset = position_ % block_size;
    const int64_t piece =
        std::min({block_size - offset, int64_t{count - delivered}, size_ - position_,
                  block_headers_.Header(n).uncompressed_size - offset});
    // A negative piece would turn into a huge size in memcpy, and a zero piece would make no
    // progress.
    if (piece <= 0) {
      throw ERZException::CreateFmt(10090, "Cannot read from stream. ReadSize = %d", piece);
    }
    std::memcpy(out + delivered, block.get() + offset, static_cast<size_t>(piece));
    position_ += piece;
    delivered += static_cast<int32_t>(piece);
  }
  return delivered;
}

int32_t TRZCompressedBLOBStream::Write(const void* buffer, int32_t count) {
  if (!Compressed()) {
    const int32_t done = stream_.Write(buffer, count);
    position_ = stream_.Position() - descriptor_.start_offset;
    SetValueSize(stream_.GetSize() - descriptor_.start_offset);
    return done;
  }
  if (count <= 0 || position_ < size_) return 0;
  // SetSize writes its zeros through this method, but with the position at the end of the value,
  // so this branch is not entered a second time.
  if (position_ > size_) SetSize(position_);
  AppendData(static_cast<const uint8_t*>(buffer), count);
  // Reached only when AppendData has not thrown, so a failed append leaves position and size
  // unchanged.
  position_ += count;
  SetValueSize(size_ + count);
  return count;
}

// First fills the last block, then adds new ones. With blocks of 1000, a last block of 400 and
// 2500 new bytes, 600 complete the old block and pieces of 1000 and 900 follow.
void TRZCompressedBLOBStream::AppendData(const uint8_t* data, int32_t count) {
  const int32_t block_size = descriptor_.block_size;
  const int64_t old_count = block_headers_.Count();
  const TRZCompressedBlockHeader old_last =
      old_count > 0 ? block_headers_.Header(old_count - 1) : TRZCompressedBlockHeader{};
  try {
    int32_t done = 0;
    // A last block with room left is extended and rewritten where it lies.
    if (old_count > 0 && old_last.uncompressed_size < block_size) {
      const int64_t n = old_count - 1;
      const HeapBlock old_bytes = LoadBlock(n);
      EngineBuffer joined(block_size);
      done = std::min(count, block_size - old_last.uncompressed_size);
      std::memcpy(joined.Data(), old_bytes.get(), static_cast<size_t>(old_last.uncompressed_size));
      std::memcpy(joined.Data() + old_last.uncompressed_size, data, static_cast<size_t>(done));
      // Rewriting in place is possible because no block of the chain follows, so the new
      // compressed length may differ from the old one.
      block_headers_.Header(n) =
          WriteBlock(joined.Data(), old_last.uncompressed_size + done, block_headers_.Position(n));
    }
    if (done < count) {
      const int64_t last = block_headers_.Count() - 1;
      // Taken from the chain and not from the stream's end, because blocks cut off by Shrink may
      // still lie behind the last one; new blocks overwrite them.
      const int64_t next =
          last >= 0 ? block_headers_.Position(last) + block_headers_.Header(last).distance
                    : descriptor_.start_offset;
      SeekStreamChecked(stream_, 10102, next);
      while (done < count) {
        const int32_t piece = std::min(block_size, count - done);
        const int64_t position = stream_.Position();
        block_headers_.Append(WriteBlock(data + done, piece, position), position);
        done += piece;
      }
    }
  } catch (...) {
    // Drops the headers added so far and puts the last old one back. The descriptor's count needs
    // no repair, as it is assigned only after the try block.
    block_headers_.SetSize(old_count);
    if (old_count > 0) block_headers_.Header(old_count - 1) = old_last;
    throw;
  }
  descriptor_.block_count = block_headers_.Count();
}

int64_t TRZCompressedBLOBStream::Seek(int64_t offset, plat::SeekOrigin origin) {
  int64_t base = 0;
  if (origin == plat::SeekOrigin::kCurrent) base = position_;
  if (origin == plat::SeekOrigin::kEnd) base = size_;
  const int64_t position = plat::CheckedAdd(base, offset);
  if (!Compressed()) {
    position_ = stream_.Seek(descriptor_.start_offset + position, plat::SeekOrigin::kBeginning) -
                descriptor_.start_offset;
    return position_;
  }
  // Only the number changes here. It may lie past the end, where Read returns 0 and Write fills
  // the gap, or below zero, where both return 0.
  position_ = position;
  return position_;
}

void TRZCompressedBLOBStream::SetSize(int64_t new_size) {
  new_size = std::max<int64_t>(new_size, 0);
  if (!Compressed()) {
    // Cuts or extends the underlying stream itself, so whatever lay behind the new end goes too.
    stream_.SetSize(plat::CheckedAdd(descriptor_.start_offset, new_size));
    SetValueSize(new_size);
    return;
  }
  if (new_size > size_) {
    const int32_t block_size = descriptor_.block_size;
    const std::vector<uint8_t> zeros(
        static_cast<size_t>(std::min<int64_t>(block_size, new_size - size_)));
    // Write appends only from the end of the value. Growing therefore leaves the position at the
    // new end, wherever it was before.
    position_ = size_;
    while (size_ < new_size) {
      // Up to the next block boundary, so that each block is written once.
      const int32_t piece = static_cast<int32_t>(
          std::min<int64_t>(block_size - size_ % block_size, new_size - size_));
      WriteStreamChecked(zeros.data(), piece, *this, 10097);
    }
  } else if (new_size < size_) {
    Shrink(new_size);
  }
  SetValueSize(new_size);
  position_ = std::min(position_, new_size);
}

// Expects new_size below the current size. With blocks of 1000, 2001 gives two full blocks and a
// rest of 1; 2000 gives no rest, so only the list gets shorter and the stream keeps its length.
void TRZCompressedBLOBStream::Shrink(int64_t new_size) {
  const int64_t block_size = descriptor_.block_size;
  const int64_t full_blocks = new_size / block_size;
  const int32_t rest = static_cast<int32_t>(new_size % block_size);
  if (rest > 0) {
    // The block the new end falls in keeps its first rest bytes and
    // becomes the last block; the stream is cut behind it.
    const HeapBlock bytes = LoadBlock(full_blocks);
    const int64_t position = block_headers_.Position(full_blocks);
    TRZCompressedBlockHeader header;
    // Done before the cut, so a compression failure leaves stream and list as they were.
    const HeapBlock compressed = CompressBlock(bytes.get(), rest, header);
    stream_.SetSize(position);
    if (stream_.GetSize() != position) {
      throw ERZException::CreateFmt(10093, "Invalid stream size = %d. Should be = %d",
                                    stream_.GetSize(), position);
    }
    SeekStreamChecked(stream_, 10094, position);
    uint8_t header_bytes[kBlockHeaderSize];
    EncodeHeader(header, header_bytes);
    WriteOrRaise(stream_, header_bytes, kBlockHeaderSize, 10095);
    WriteOrRaise(stream_, compressed.get(), header.compressed_size, 10096);
    block_headers_.Header(full_blocks) = header;
  }
  block_headers_.SetSize(full_blocks + (rest > 0 ? 1 : 0));
  descriptor_.block_count = block_headers_.Count();
}

// Both copies must change together: reads go by size_, while the owner stores the descriptor.
void TRZCompressedBLOBStream::SetValueSize(int64_t size) {
  size_ = size;
  descriptor_.uncompressed_size = size;
}

}  // namespace rz
