#pragma once

// What a clerk sees while a save waits for another copy's lock: the busy
// cursor over the program and the main window's status text saying so,
// both painted at once (the wait holds the user-interface thread) and taken
// away when the sign goes.

#include <QString>
#include <chrono>
#include <optional>

#include "engine/storage/disk/lock_wait_watch.h"
#include "platform/ui/wait_cursor.h"

namespace app {

// Without a desktop application (a tool, a test's forked copy) it only
// counts.
class LockWaitSign {
 public:
  LockWaitSign();
  ~LockWaitSign();
  LockWaitSign(const LockWaitSign&) = delete;
  LockWaitSign& operator=(const LockWaitSign&) = delete;

  // The status text: "รอสักครู่ ... เครื่องอื่นกำลังใช้ข้อมูลนี้อยู่".
  static QString Text();
  // How many signs have gone up in this process (the wait holds the thread,
  // so a test sees the sign only afterwards).
  static int TimesShown();

 private:
  std::optional<plat::ui::WaitCursor> cursor_;
};

// The program's watch over every table lock request of the engine, reads
// and saves alike: once a request (or the one around it) has waited
// kShowWaitAfterMs the sign goes up (and stays while it waits), and one
// that has waited `patience` is refused, so that a window meets the
// engine's lock failure (ShopErrorText says it in Thai) instead of
// freezing for the engine's whole retry.
class LockWaitWatch : public rz::TRZLockWaitWatcher {
 public:
  explicit LockWaitWatch(std::chrono::milliseconds patience) : patience_(patience) {}

  void WaitBegan() override;
  bool KeepWaiting(std::chrono::milliseconds waited) override;
  void WaitEnded() override;

 private:
  std::chrono::milliseconds patience_;
  int waiting_ = 0;
  // When the outermost waiting request began: a statement's passes wrap
  // short table requests, each of which counts its wait from its own start.
  std::chrono::steady_clock::time_point began_;
  std::optional<LockWaitSign> sign_;
};

// How long a window waits for another copy's lock before it gives up: 8 s,
// as a save the clerk clicked (table_write_lock.h).
inline constexpr std::chrono::milliseconds kWindowLockPatience{8000};

// Sets the program's watch (once; it lives until the program ends).
void WatchLockWaits();

}  // namespace app
