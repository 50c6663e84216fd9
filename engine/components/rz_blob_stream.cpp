#include "engine/components/rz_blob_stream.h"

#include "engine/base/rz_exception.h"
#include "engine/components/application_exceptions.h"

namespace rz {

namespace {

TRZDataSet& DataSetOf(plat::TField& field, plat::TBlobStreamMode mode, int32_t read_only_code) {
  auto* dataset = dynamic_cast<TRZDataSet*>(field.DataSet());
  if (dataset == nullptr) throw ERZException(10108, "Nil pointer occured");
  if (mode != plat::TBlobStreamMode::bmRead && dataset->ReadOnly()) {
    throw ERZException(read_only_code, "Dataset is in read only mode");
  }
  return *dataset;
}

}  // namespace

TRZBLOBStream::TRZBLOBStream(plat::TField& field, plat::TBlobStreamMode mode)
    : field_(field), dataset_(DataSetOf(field, mode, 10106)) {
  stream_ = dataset_.OpenBlob(dataset_.FieldByName(field.FieldName()), mode);
  if (stream_ == nullptr) return;
  SetBlockSize(stream_->BlockSize());
  if (mode == plat::TBlobStreamMode::bmWrite) stream_->SetSize(stream_->Position());
}

TRZBLOBStream::~TRZBLOBStream() {
  if (stream_ == nullptr) return;
  stream_ = nullptr;
  try {
    dataset_.CloseBlob(&field_);
    // The field-change event is what marks the record modified.
    if (modified_) {
      dataset_.DataEvent(plat::TDataEvent::deFieldChange, reinterpret_cast<intptr_t>(&field_));
    }
  } catch (const std::exception& e) {
    HandleApplicationException(e);
  }
}

int64_t TRZBLOBStream::GetSize() { return stream_ != nullptr ? stream_->GetSize() : 0; }

void TRZBLOBStream::SetSize(int64_t new_size) {
  if (stream_ == nullptr) return;
  stream_->SetSize(new_size);
  if (stream_->GetSize() == new_size) modified_ = true;
}

int32_t TRZBLOBStream::Read(void* buffer, int32_t count) {
  return stream_ != nullptr ? stream_->Read(buffer, count) : 0;
}

int32_t TRZBLOBStream::Write(const void* buffer, int32_t count) {
  if (stream_ == nullptr) return 0;
  const int32_t written = stream_->Write(buffer, count);
  if (written > 0) modified_ = true;
  return written;
}

int64_t TRZBLOBStream::Seek(int64_t offset, plat::SeekOrigin origin) {
  return stream_ != nullptr ? stream_->Seek(offset, origin) : 0;
}

std::unique_ptr<plat::TStream> TRZDataSet::CreateBlobStream(plat::TField* field,
                                                            plat::TBlobStreamMode mode) {
  DataSetOf(*field, mode, 10107);
  auto stream = std::make_unique<TRZBLOBStream>(*field, mode);
  if (!stream->HasCursorStream()) RefreshForMissingBlob();
  return stream;
}

}  // namespace rz
