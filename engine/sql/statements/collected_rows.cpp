#include "engine/sql/statements/collected_rows.h"

#include <cstring>
#include <exception>
#include <vector>

#include "engine/components/engine_error.h"

namespace rz {

TRZCollectedRows::TRZCollectedRows(TRZTable& reader, bool keep_images, bool memory_only) {
  if (keep_images) image_size_ = reader.Cursor()->RecordBufferSize();
  // Counting first marks the matching rows in one scan; the walk then
  // steps from mark to mark instead of scanning on for each next row.
  reader.RecordCount();
  std::vector<uint8_t> entry;
  for (reader.First(); !reader.Eof(); reader.Next()) {
    const plat::TBookmark row = reader.GetBookmark();
    if (!spool_) {
      bookmark_size_ = static_cast<int32_t>(row.size());
      // Images are row values: sealed, whatever the file, as the spool
      // cannot tell an encrypted database's rows from others.
      spool_.emplace(bookmark_size_ + image_size_, memory_only, image_size_ > 0);
      entry.resize(static_cast<size_t>(spool_->RecordSize()));
    }
    std::memcpy(entry.data(), row.data(), static_cast<size_t>(bookmark_size_));
    std::memcpy(entry.data() + bookmark_size_, reader.ActiveBuffer(),
                static_cast<size_t>(image_size_));
    spool_->Append(entry.data());
  }
  if (spool_) spool_->Rewind();
}

bool TRZCollectedRows::MoveToNext(TRZTable& writer, int32_t changed_code, int32_t gone_code) {
  const uint8_t* entry = spool_ ? spool_->Next() : nullptr;
  if (entry == nullptr) return false;
  const plat::TBookmark row(entry, entry + bookmark_size_);
  if (image_size_ == 0) {
    writer.GotoBookmark(row);
    return true;
  }
  // A move to a deleted row may fail or land on a neighbour, depending on
  // what is left in its place.
  if (!writer.BookmarkValid(row)) RaiseEngineError(gone_code, "");
  try {
    writer.GotoBookmark(row);
  } catch (const std::exception&) {
    if (!writer.BookmarkValid(row)) RaiseEngineError(gone_code, "");
    throw;
  }
  if (writer.GetBookmark() != row) RaiseEngineError(gone_code, "");
  if (!writer.Cursor()->SameRecordImages(writer.ActiveBuffer(), entry + bookmark_size_)) {
    RaiseEngineError(changed_code, "");
  }
  return true;
}

}  // namespace rz
