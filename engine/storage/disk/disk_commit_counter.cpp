#include <optional>

#include "engine/base/byte_order.h"
#include "engine/storage/disk/disk_page_manager.h"

// Reading the file's commit counter without taking the header lock.
//
// The counter is only ever compared with an earlier reading of it, to learn
// whether anything was committed since. A commit writes the header in place
// only while its journal holds it (commit_journal.h), and so does a rollback
// of a dead writer's commit; at every other time the header's counter bytes
// stand still. So two plain reads with a look at the journal between them
// give the counter as the header lock would have:
//   - no commit writing: both reads see the same counter, the one a reader
//     under the header lock would have seen at that moment (a commit that
//     holds the lock but has not reached its journal has changed nothing in
//     the file yet);
//   - a commit writing during the first read: the journal is seen holding
//     it, or it is done by then and the second read sees its new counter;
//     either way the two readings do not agree on the earlier value. (A
//     torn first read can only match an earlier reading that lies 255 or
//     more commits back, and the second then would need tens of thousands
//     of commits within the same few system calls to match it again.)
//   - a journal left by a dead writer is seen, and the caller takes the
//     header lock, whose holder rolls it back.
// That saves every reader the header lock's queue look, lock and unlock,
// which committers would otherwise also wait behind.
namespace rz {

int32_t TRZDiskPageManager::CurrentCommitCounter() {
  if (std::optional<int32_t> counter = PeekCommitCounter()) return *counter;
  TRZHeaderLock header_lock(*this, 20236);
  RefreshHeader();
  return header_.CommitCounter();
}

std::optional<int32_t> TRZDiskPageManager::PeekCommitCounter() {
  // Under the header lock, or with no other writer, the header in memory
  // is the file's, or one read of it under the lock makes it so.
  if (!MultiUser() || header_lock_count_ > 0 || journal_ == nullptr) return std::nullopt;
  const int64_t offset = header_offset_ + TRZDatabaseHeader::kCommitCounterOffset;
  auto read = [&](int32_t& counter) {
    uint8_t bytes[4];
    int32_t done = 0;
    if (!file_->ReadBuffer(bytes, offset, 4, done) || done < 4) return false;
    counter = LoadValue<int32_t>(bytes);
    return true;
  };
  int32_t first = 0;
  int32_t second = 0;
  if (!read(first) || journal_->HoldsCommit(file_->AccessMode() == 1) || !read(second) ||
      first != second) {
    return std::nullopt;
  }
  return first;
}

}  // namespace rz
