#include "engine/sql/statements/collected_rows.h"

#include <exception>

#include "engine/components/engine_error.h"

namespace rz {

TRZCollectedRows::TRZCollectedRows(TRZTable& reader, bool keep_images) {
  if (keep_images) image_size_ = static_cast<size_t>(reader.Cursor()->RecordBufferSize());
  // Counting first marks the matching rows in one scan; the walk then
  // steps from mark to mark instead of scanning on for each next row.
  const auto count = static_cast<size_t>(reader.RecordCount());
  rows_.reserve(count);
  images_.reserve(count * image_size_);
  for (reader.First(); !reader.Eof(); reader.Next()) {
    rows_.push_back(reader.GetBookmark());
    const uint8_t* image = reader.ActiveBuffer();
    images_.insert(images_.end(), image, image + image_size_);
  }
}

void TRZCollectedRows::MoveTo(TRZTable& writer, size_t i, int32_t changed_code,
                              int32_t gone_code) const {
  const plat::TBookmark& row = rows_[i];
  if (image_size_ == 0) {
    writer.GotoBookmark(row);
    return;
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
  if (!writer.Cursor()->SameRecordImages(writer.ActiveBuffer(), images_.data() + i * image_size_)) {
    RaiseEngineError(changed_code, "");
  }
}

}  // namespace rz
