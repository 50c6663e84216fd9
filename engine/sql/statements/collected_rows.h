#pragma once

// UPDATE and DELETE find their rows first and change them afterwards.
// Outside a user transaction both steps run under the table's write lock,
// so the rows found are the rows changed. Inside one no such lock is held:
// another connection may change or delete a row between the two steps, and
// a new row may even take the deleted one's place. There the rows are kept
// with the image the statement found, and a row that is no longer that
// image raises the engine's conflict error, as a dataset's Edit or Delete
// does for a record changed since it was read.
//
// The rows found may be every row of the table: they wait in a spool
// (row_spool.h), so a statement holds one block of them in memory however
// many it changes.

#include <cstdint>
#include <optional>

#include "engine/components/rz_table.h"
#include "engine/sql/statements/row_spool.h"

namespace rz {

class TRZCollectedRows {
 public:
  // The reader's rows from first to last; with keep_images each row's
  // record image too. With memory_only the spool makes no temporary file.
  TRZCollectedRows(TRZTable& reader, bool keep_images, bool memory_only);

  int64_t Count() const { return spool_ ? spool_->Count() : 0; }
  // Moves writer (open on the reader's stored table) to the next row found,
  // in the reader's order; false after the last. With images kept, raises
  // ERZEngineError gone_code when the row no longer exists and
  // changed_code when it differs from the image collected; without them
  // the rows are known to be unchanged.
  bool MoveToNext(TRZTable& writer, int32_t changed_code, int32_t gone_code);

 private:
  int32_t bookmark_size_ = 0;
  int32_t image_size_ = 0;
  // Each row's bookmark followed by its image; made at the first row,
  // when the bookmark's size is known.
  std::optional<TRZRowSpool> spool_;
};

}  // namespace rz
