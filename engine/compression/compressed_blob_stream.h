#pragma once

#include <cstdint>

#include "engine/base/containers.h"
#include "engine/base/rz_stream.h"
#include "engine/compression/buffer_compression.h"

namespace rz {

// What the owner of a BLOB value stores beside its block chain.
struct TRZBLOBDescriptor {
  int32_t block_size = 0;  // 0 in a new descriptor: the default of the mode
  int64_t block_count = 0;
  int64_t uncompressed_size = 0;
  int64_t start_offset = 0;  // of the first block header (or byte, uncompressed)
  uint8_t algorithm = kCompressionNone;
  uint8_t mode = 0;
};

// A BLOB value kept as a chain of independently compressed blocks in an
// underlying stream, seen as an ordinary stream of the uncompressed bytes.
// Each block is a 20-byte header (compressed size, uncompressed size,
// CRC-32, distance to the next header) and its compressed bytes. Reads
// decompress the blocks they touch; writes only append; SetSize extends
// with zeros or cuts at a block. With algorithm 0 it is a plain window onto
// the underlying stream from the start offset.
class TRZCompressedBLOBStream : public TRZStream {
 public:
  static constexpr int32_t kBlockHeaderSize = 20;

  // stream is not owned and must outlive this object. For an existing value
  // the block headers are read here and must lie back to back inside the
  // stream and add up to the descriptor's size, else 10082 or 10083.
  TRZCompressedBLOBStream(plat::TStream& stream, bool tolerate_short_stream, bool is_new,
                          const TRZBLOBDescriptor& descriptor);

  int64_t GetSize() override { return size_; }
  void SetSize(int64_t new_size) override;
  int32_t Read(void* buffer, int32_t count) override;
  // Appends only: a position inside the value writes nothing and returns 0.
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, plat::SeekOrigin origin) override;

  int64_t GetCompressedSize() { return stream_.GetSize(); }
  // Kept current for the owner to store with the value.
  const TRZBLOBDescriptor& Descriptor() const { return descriptor_; }

 private:
  bool Compressed() const { return descriptor_.algorithm != kCompressionNone; }
  void ReadBlockList();
  // The restored bytes of block n, checked against its header.
  HeapBlock LoadBlock(int64_t n);
  // Compresses size bytes of data and fills in the header for it.
  HeapBlock CompressBlock(const uint8_t* data, int32_t size, TRZCompressedBlockHeader& header);
  // Compresses size bytes of data into a block written at position.
  TRZCompressedBlockHeader WriteBlock(const uint8_t* data, int32_t size, int64_t position);
  void AppendData(const uint8_t* data, int32_t count);
  void Shrink(int64_t new_size);
  void SetValueSize(int64_t size);

  plat::TStream& stream_;
  TRZBLOBDescriptor descriptor_;
  bool tolerate_short_stream_;
  TRZCompressedStreamBlockHeadersArray block_headers_;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

}  // namespace rz
