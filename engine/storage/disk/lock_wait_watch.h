#pragma once

// A process's say over its table lock requests that wait for another
// connection: a program with a clerk in front of it shows that it waits and
// gives up long before the engine's own retry counts run out (a table lock
// may be retried for minutes). Without a watcher every request waits all
// its tries.
//
// The watcher is the process's one setting, like the injected retry
// counts; it is called on the thread that waits, between tries, and never
// while another request of that thread is asked about in between (a
// statement's read-lock passes wrap table requests: both report, inner
// ones nested inside the outer one's begin and end).

#include <chrono>

namespace rz {

class TRZLockWaitWatcher {
 public:
  virtual ~TRZLockWaitWatcher() = default;
  // A request was refused for the first time and will be tried again.
  virtual void WaitBegan() = 0;
  // Before another try; `waited` runs from the request's start. false ends
  // the request as refused.
  virtual bool KeepWaiting(std::chrono::milliseconds waited) = 0;
  // A request that began waiting ended, granted or refused.
  virtual void WaitEnded() = 0;
};

// nullptr: none. The watcher is borrowed and must outlive its setting.
void SetLockWaitWatcher(TRZLockWaitWatcher* watcher);

// One request's wait as the watcher sees it: TryAgain() after every refused
// try tells whether to try again; the end is reported when it goes.
class TRZLockWait {
 public:
  TRZLockWait();
  ~TRZLockWait();
  TRZLockWait(const TRZLockWait&) = delete;
  TRZLockWait& operator=(const TRZLockWait&) = delete;

  bool TryAgain();

 private:
  TRZLockWaitWatcher* watcher_;
  std::chrono::steady_clock::time_point start_;
  bool began_ = false;
};

}  // namespace rz
