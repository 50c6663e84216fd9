#pragma once

// What a clerk sees while a save waits for another copy's lock: the busy
// cursor over the program and the main window's status text saying so,
// both painted at once (the wait holds the user-interface thread) and taken
// away when the sign goes.

#include <QString>
#include <optional>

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

}  // namespace app
