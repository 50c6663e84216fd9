#pragma once

#include <cstdint>
#include <memory>

#include "engine/base/rz_stream.h"
#include "engine/compression/compressed_blob_stream.h"

namespace rz {

enum : uint8_t { kBlobWrite = 0, kBlobRead = 1, kBlobReadWrite = 2 };

// The stream a cursor hands out over one BLOB field: the value as a chain
// of compressed blocks in a temporary stream of its own. Reads and seeks
// pass through; in read mode writing and resizing raise 10115 / 10116.
class TRZLocalBLOBStream : public TRZStream {
 public:
  // The compressed stream lies over underlying; both are owned.
  TRZLocalBLOBStream(std::unique_ptr<TRZStream> underlying, const TRZBLOBDescriptor& descriptor,
                     bool is_new, int32_t field_no, uint8_t mode);
  ~TRZLocalBLOBStream() override;

  int64_t GetSize() override { return value_->GetSize(); }
  void SetSize(int64_t new_size) override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, plat::SeekOrigin origin) override;

  uint8_t Mode() const { return mode_; }
  bool Writable() const { return mode_ != kBlobRead; }
  int32_t FieldNo() const { return field_no_; }
  // The block count and uncompressed size of the value.
  const TRZBLOBDescriptor& Descriptor() const { return value_->Descriptor(); }
  // The value's blocks, as stored.
  TRZStream& Underlying() { return *underlying_; }

 private:
  std::unique_ptr<TRZStream> underlying_;
  std::unique_ptr<TRZCompressedBLOBStream> value_;
  int32_t field_no_;
  uint8_t mode_;
};

}  // namespace rz
