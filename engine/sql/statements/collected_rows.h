#pragma once

// UPDATE and DELETE find their rows first and change them afterwards.
// Outside a user transaction both steps run under the table's write lock,
// so the rows found are the rows changed. Inside one no such lock is held:
// another connection may change or delete a row between the two steps, and
// a new row may even take the deleted one's place. There the rows are kept
// with the image the statement found, and a row that is no longer that
// image raises the engine's conflict error, as a dataset's Edit or Delete
// does for a record changed since it was read.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/components/rz_table.h"
#include "platform/data/dataset.h"

namespace rz {

class TRZCollectedRows {
 public:
  // The reader's rows from first to last; with keep_images each row's
  // record image too.
  TRZCollectedRows(TRZTable& reader, bool keep_images);

  size_t Count() const { return rows_.size(); }
  // Moves writer (open on the reader's stored table) to row i. With images
  // kept, raises ERZEngineError gone_code when the row no longer exists and
  // changed_code when it differs from the image collected; without them
  // the rows are known to be unchanged.
  void MoveTo(TRZTable& writer, size_t i, int32_t changed_code, int32_t gone_code) const;

 private:
  std::vector<plat::TBookmark> rows_;
  size_t image_size_ = 0;
  std::vector<uint8_t> images_;
};

}  // namespace rz
