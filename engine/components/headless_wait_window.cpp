#include "engine/components/headless_wait_window.h"

namespace rz {

HeadlessWaitWindow::HeadlessWaitWindow(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) {
    clock_ = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now().time_since_epoch());
    };
  }
}

void HeadlessWaitWindow::ProcessMessages() {
  // The timer's handler processes messages itself; one pass at a time is
  // enough here, as the user acts once per pass.
  if (processing_) return;
  processing_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{processing_};
  if (timer_enabled_ && clock_() - timer_started_ >= kShowDelay) ShowTimerTimer();
  if (OnUserActs) OnUserActs(*this);
}

void HeadlessWaitWindow::SetTimerEnabled(bool enabled) {
  timer_enabled_ = enabled;
  if (enabled) timer_started_ = clock_();
}

void HeadlessWaitWindow::RestoreApplication() {
  if (!minimized_) return;
  minimized_ = false;
  // The handler may replace itself while it runs.
  const RestoreHandler handler = on_restore_;
  if (handler) handler();
}

}  // namespace rz
