/*
 * Passes calls on one BLOB value to a compressed stream laid over a stream that this object owns,
 * with SetSize and Write checking the mode first.
 */
#include "engine/storage/local_blob_stream.h"

#include "engine/base/rz_exception.h"

namespace rz {

// underlying_ is declared before value_, so it exists when value_ is built over it and is
// destroyed after it. Swapping the members would break both.
TRZLocalBLOBStream::TRZLocalBLOBStream(std::unique_ptr<TRZStream> underlying,
                                       const TRZBLOBDescriptor& descriptor, bool is_new,
                                       int32_t field_no, uint8_t mode)
    : underlying_(std::move(underlying)),
      value_(std::make_unique<TRZCompressedBLOBStream>(*underlying_, false, is_new, descriptor)),
      field_no_(field_no),
      mode_(mode) {}

TRZLocalBLOBStream::~TRZLocalBLOBStream() = default;

void TRZLocalBLOBStream::SetSize(int64_t new_size) {
  if (!Writable()) throw ERZException(10116, "Cannot write to read only stream");
  value_->SetSize(new_size);
}

int32_t TRZLocalBLOBStream::Read(void* buffer, int32_t count) {
  return value_->Read(buffer, count);
}

int32_t TRZLocalBLOBStream::Write(const void* buffer, int32_t count) {
  if (!Writable()) throw ERZException(10115, "Cannot write to read only stream");
  return value_->Write(buffer, count);
}

int64_t TRZLocalBLOBStream::Seek(int64_t offset, plat::SeekOrigin origin) {
  return value_->Seek(offset, origin);
}

}  // namespace rz
