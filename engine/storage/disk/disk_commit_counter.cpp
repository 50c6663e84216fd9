#include <array>
#include <optional>
#include <utility>

#include "engine/base/byte_order.h"
#include "engine/storage/disk/disk_page_manager.h"

// Reading the file's commit counter without taking the header lock.
//
// The counter is only ever compared with an earlier reading of it, to learn
// whether anything was committed since. Its bytes in the file change only
// while a journal holds the commit that changes them: a commit writes the
// header in place before it empties its journal, and the rollback of a dead
// writer's commit writes it back before it does. So the counter is read,
// the journal looked at, and the counter read again:
//   - a journal that holds a commit, a dead writer's too, sends the caller
//     to the header lock, whose first holder rolls a dead writer's back;
//   - else a commit that wrote the header during the first read is over
//     before the second, which reads its new counter: the two readings
//     agree only when the first got it too. Agreeing readings are what a
//     reader under the header lock would have seen. (A torn pair could
//     agree on an earlier reading only with more than 255 commits since
//     that reading and one commit writing during each of the two reads.)
//   - a commit that holds the header lock but has not yet filled its
//     journal has changed nothing in the file: the counter is still the
//     file's.
// The header's record of the pages the last commits changed
// (changed_pages.h) is read with the counter, in the same two readings.
// That spares every reader the header lock's queue look, lock and unlock,
// and spares committers waiting behind readers for it.
namespace rz {

int32_t TRZDiskPageManager::CurrentCommitCounter() { return CurrentCommitMark().first; }

std::pair<int32_t, TRZChangedPages> TRZDiskPageManager::CurrentCommitMark() {
  if (std::optional<std::pair<int32_t, TRZChangedPages>> mark = PeekCommitMark()) return *mark;
  TRZHeaderLock header_lock(*this, 20236);
  RefreshHeader();
  return {header_.CommitCounter(), header_.ChangedPages()};
}

int32_t TRZDiskPageManager::StableCommitCounter() {
  if (stable_reads_ == 0) return CurrentCommitCounter();
  // Confirmed since the caller's holds last changed (ForgetStableVersions),
  // so at a moment they already kept other writers of its tables out.
  if (!versions_confirmed_ || !known_versions_commit_) ConfirmKnownVersions();
  return *known_versions_commit_;
}

std::optional<std::pair<int32_t, TRZChangedPages>> TRZDiskPageManager::PeekCommitMark() {
  // Under the header lock, or with no other writer, the header in memory
  // is the file's, or one read of it under the lock makes it so.
  if (!MultiUser() || header_lock_count_ > 0 || journal_ == nullptr) return std::nullopt;
  // The counter and the changed pages after it, both in one read: the
  // header is written whole, so two agreeing readings hold one commit's.
  constexpr int32_t kFirst = TRZDatabaseHeader::kCommitCounterOffset;
  constexpr int32_t kCount = kDatabaseHeaderSize - kFirst;
  const int64_t offset = header_offset_ + kFirst;
  using Bytes = std::array<uint8_t, kCount>;
  auto read = [&](Bytes& bytes) {
    int32_t done = 0;
    return file_->ReadBuffer(bytes.data(), offset, kCount, done) && done == kCount;
  };
  Bytes first{};
  Bytes second{};
  if (!read(first) || journal_->HoldsCommit(file_->AccessMode() == 1) || !read(second) ||
      first != second) {
    return std::nullopt;
  }
  return std::pair{LoadValue<int32_t>(first.data()),
                   TRZChangedPages::Load(first.data() + TRZDatabaseHeader::kChangedPagesOffset -
                                         kFirst)};
}

}  // namespace rz
