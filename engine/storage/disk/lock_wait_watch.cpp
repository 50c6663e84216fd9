/*
 * Keeps the process's one watcher and tells it when a refused request starts waiting, goes on and
 * ends.
 */
#include "engine/storage/disk/lock_wait_watch.h"

#include <atomic>

namespace rz {
namespace {

std::atomic<TRZLockWaitWatcher*> watcher{nullptr};

}  // namespace

void SetLockWaitWatcher(TRZLockWaitWatcher* new_watcher) { watcher = new_watcher; }

// The watcher is read once here, so a wait reports its begin and end to the same one even if the
// setting changes meanwhile.
TRZLockWait::TRZLockWait() : watcher_(watcher), start_(std::chrono::steady_clock::now()) {}

TRZLockWait::~TRZLockWait() {
  if (began_) watcher_->WaitEnded();
}

bool TRZLockWait::TryAgain() {
  if (watcher_ == nullptr) return true;
  if (!began_) {
    began_ = true;
    watcher_->WaitBegan();
  }
  return watcher_->KeepWaiting(std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_));
}

}  // namespace rz
