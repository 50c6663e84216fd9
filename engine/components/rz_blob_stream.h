#pragma once

#include <cstdint>

#include "engine/base/rz_stream.h"
#include "engine/components/rz_dataset.h"
#include "platform/data/field.h"

namespace rz {

// The stream a dataset hands out over a BLOB field of its active record. It
// wraps the cursor's stream of that field, which the cursor owns until the
// dataset closes the field's BLOB; freeing this stream closes it (writing a
// writing stream back into the record) and, when anything was written or
// resized, marks the field modified and sends a field-change event.
//
// Without a cursor stream (the record is gone) reads, writes and seeks do
// nothing and report 0.
class TRZBLOBStream : public TRZStream {
 public:
  // Raises 10106 for a writing mode on a read-only dataset and the
  // dataset's OpenBlob failures. bmWrite starts the value empty.
  TRZBLOBStream(plat::TField& field, plat::TBlobStreamMode mode);
  ~TRZBLOBStream() override;
  TRZBLOBStream(const TRZBLOBStream&) = delete;
  TRZBLOBStream& operator=(const TRZBLOBStream&) = delete;

  bool HasCursorStream() const { return stream_ != nullptr; }

  int64_t GetSize() override;
  void SetSize(int64_t new_size) override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, plat::SeekOrigin origin) override;

 private:
  plat::TField& field_;
  TRZDataSet& dataset_;
  TRZLocalBLOBStream* stream_ = nullptr;
  bool modified_ = false;
};

}  // namespace rz
