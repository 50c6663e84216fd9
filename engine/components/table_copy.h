#pragma once

// The record copier under table copy, import and restructure.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/components/operation_steps.h"
#include "platform/data/dataset.h"

namespace rz {

class TRZDatabase;

// Commits of the records a copy posts: in transactions of batch_size
// records, without a flush each into a file opened for the copy alone,
// since nothing else relies on it before it is complete, with one
// (flush_batches) into a file in use; Finish commits the rest with a flush.
// A refused record may take its whole batch with it (a failed change rolls
// back its session's pages), so the copier then drops the batch and copies
// its records again, each committed on its own, up to the refused one.
// Without a database nothing is batched. What is not committed when the
// object goes is rolled back.
class TRZBatchedCommits {
 public:
  explicit TRZBatchedCommits(TRZDatabase* database, int32_t batch_size = 1000,
                             bool flush_batches = false);
  ~TRZBatchedCommits();
  TRZBatchedCommits(const TRZBatchedCommits&) = delete;
  TRZBatchedCommits& operator=(const TRZBatchedCommits&) = delete;

  // After each record the destination took.
  void RecordPosted();
  // Records taken since the last commit.
  int32_t Pending() const { return pending_; }
  // Rolls back what was taken since the last commit; from now on each
  // record is committed on its own, until ResumeBatches.
  void DropBatch();
  void ResumeBatches() { one_by_one_ = false; }
  void Finish();

 private:
  TRZDatabase* database_;
  int32_t batch_size_;
  bool flush_batches_;
  int32_t pending_ = 0;
  bool one_by_one_ = false;
};

// Appends every record of `source` (open) to `destination` (open),
// leaving the source at the record it was on. A destination field is found
// by the source field's name or, with match_by_id and both datasets
// tables, by the column identifier through the source's restructure field
// definitions. Autoincrement values are copied as stored, so rows keep
// their numbers; the destination's counter ends past the highest and,
// from a table, at least where the source's counter stood, so no number
// handed out before is handed out again. A value that cannot be set is logged and left NULL, a
// record that cannot be posted is logged and cancelled, and a source that
// cannot be read further (a damaged or lost page) ends the copy with a log
// line; each is raised on unless ignore_errors. `progress` (when given) hears the percent between
// lowest and highest; answering Continue false stops the copy with
// "Terminated by User." in the log. `commits` (when given) commits what the
// destination took. True when nothing failed or stopped.
bool CopyRecords(plat::TDataSet& source, plat::TDataSet& destination, int32_t highest,
                 int32_t lowest, const TRZProgressEvent& progress, bool match_by_id,
                 bool ignore_errors, bool& continue_copy, std::string& log,
                 TRZBatchedCommits* commits = nullptr);

}  // namespace rz
