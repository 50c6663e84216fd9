/*
 * Gives callers a stream over a BLOB field by forwarding to a stream that belongs to the dataset's
 * cursor. CreateBlobStream checks the dataset and builds the wrapper, whose constructor calls
 * OpenBlob to place the cursor on the active record and fetch the inner stream. Destroying the
 * wrapper calls CloseBlob and then, after a change, sends the field-change event, so a writer must
 * be freed before the record is posted. OpenBlob and CloseBlob share blob_record_ for reads
 * outside edit and insert.
 */
#include "engine/components/rz_blob_stream.h"

#include "engine/base/rz_exception.h"
#include "engine/components/application_exceptions.h"

namespace rz {

using plat::TDataSetState;

namespace {

// Runs in the constructor's initializer list, so an unsuitable dataset raises before any BLOB is
// opened. The code tells the two callers apart: 10107 from CreateBlobStream, 10106 from direct
// construction.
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
  // This resizes the inner stream directly, so modified_ stays false: opening for writing and
  // freeing without a write sends no event.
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
    // An exception leaving a destructor would end the program, so it is reported here instead.
    HandleApplicationException(e);
  }
}

int64_t TRZBLOBStream::GetSize() { return stream_ != nullptr ? stream_->GetSize() : 0; }

void TRZBLOBStream::SetSize(int64_t new_size) {
  if (stream_ == nullptr) return;
  stream_->SetSize(new_size);
  // A resize counts only when the inner stream really reached the requested size.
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

TRZLocalBLOBStream* TRZDataSet::OpenBlob(plat::TField* field, plat::TBlobStreamMode mode) {
  if (cursor_ == nullptr) RaiseNilPointer(10108);
  const bool editing = State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert;
  if (mode != plat::TBlobStreamMode::bmRead && !editing) {
    throw ERZException(10111, "Dataset not in edit or insert mode");
  }
  const uint8_t cursor_mode = mode == plat::TBlobStreamMode::bmRead    ? kBlobRead
                              : mode == plat::TBlobStreamMode::bmWrite ? kBlobWrite
                                                                       : kBlobReadWrite;
  uint8_t* active = ActiveBuffer();
  if (active == nullptr) {
    // Field numbers start at 1 and the cursor's columns at 0, hence the subtraction.
    return cursor_->OpenBlob(true, false, cursor_mode, field->FieldNo() - 1);
  }
  TRZLocalBLOBStream* stream = nullptr;
  WithCursorKept([&] {
    cursor_->SetCurrentAddress(BookmarkAddress(active));
    cursor_->SetBofEof(false, false);
    if (editing) {
      // While editing, the value comes from the active buffer, so changes not yet posted are seen.
      cursor_->SetRecordBuffer(active);
    } else {
      // A browsed buffer may be older than the stored record: another
      // dataset may have changed or deleted it and freed the BLOB values
      // the buffer still names. The value comes from the stored record.
      blob_record_.assign(cursor_->RecordBufferSize(), 0);
      cursor_->SetRecordBuffer(blob_record_.data());
      // Leaving here keeps stream null, which CreateBlobStream later takes as the sign to refresh.
      if (cursor_->GetRecord(0) != 0) return;
    }
    stream = cursor_->OpenBlob(State() == TDataSetState::dsInsert, State() == TDataSetState::dsEdit,
                               cursor_mode, field->FieldNo() - 1);
  });
  return stream;
}

void TRZDataSet::CloseBlob(plat::TField* field) {
  if (cursor_ == nullptr) RaiseNilPointer(10109);
  const bool editing_record =
      State() == TDataSetState::dsInsert || State() == TDataSetState::dsEdit;
  // Mirrors the buffer choice in OpenBlob, because the cursor closes the BLOB against whichever
  // record buffer is set.
  uint8_t* active = editing_record ? ActiveBuffer() : blob_record_.data();
  uint8_t* record = cursor_->RecordBuffer();
  if (active != nullptr) cursor_->SetRecordBuffer(active);
  cursor_->CloseBlob(field->FieldNo() - 1);
  cursor_->SetRecordBuffer(record);
}

void TRZDataSet::RefreshForMissingBlob() {
  // Refresh can run handlers that open the same BLOB again; the flag stops that from recursing,
  // and it is cleared on failure too so later refreshes still work.
  if (refreshing_) return;
  refreshing_ = true;
  try {
    Refresh();
  } catch (...) {
    refreshing_ = false;
    throw;
  }
  refreshing_ = false;
}

std::unique_ptr<plat::TStream> TRZDataSet::CreateBlobStream(plat::TField* field,
                                                            plat::TBlobStreamMode mode) {
  DataSetOf(*field, mode, 10107);
  auto stream = std::make_unique<TRZBLOBStream>(*field, mode);
  if (!stream->HasCursorStream()) RefreshForMissingBlob();
  return stream;
}

}  // namespace rz
