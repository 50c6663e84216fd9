#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/components/wait_window.h"

namespace rz {

// The wait window without a display, and the application it stands in for:
// for tests, and for a process that installs no desktop window. Time comes
// from an injectable clock; the timer fires in ProcessMessages once 500 ms
// have passed since it was started. A test acts as the user in the
// OnUserActs callback, which every ProcessMessages calls (press Abort or
// Background Mode, restore the application), and reads what was shown.
class HeadlessWaitWindow : public TfrmWait {
 public:
  using Clock = std::function<std::chrono::milliseconds()>;

  // The default clock is the steady clock.
  explicit HeadlessWaitWindow(Clock clock = nullptr);

  void ProcessMessages() override;

  // Called by every ProcessMessages after the timer, with this window.
  std::function<void(HeadlessWaitWindow&)> OnUserActs;
  // The message of each time the window appeared, in order.
  const std::vector<std::string>& ShownMessages() const { return shown_messages_; }
  bool Minimized() const { return minimized_; }
  // The user restores the minimised application.
  void Restore() { RestoreApplication(); }
  // The application's own restore handler.
  void SetRestoreHandler(RestoreHandler handler) { SetApplicationOnRestore(std::move(handler)); }

 protected:
  void ShowForm() override { shown_messages_.push_back(Message()); }
  void HideForm() override {}
  void SetTimerEnabled(bool enabled) override;
  RestoreHandler ApplicationOnRestore() const override { return on_restore_; }
  void SetApplicationOnRestore(RestoreHandler handler) override {
    on_restore_ = std::move(handler);
  }
  void MinimizeApplication() override { minimized_ = true; }
  void RestoreApplication() override;

 private:
  static constexpr std::chrono::milliseconds kShowDelay{500};

  Clock clock_;
  bool timer_enabled_ = false;
  std::chrono::milliseconds timer_started_{0};
  bool processing_ = false;
  bool minimized_ = false;
  RestoreHandler on_restore_;
  std::vector<std::string> shown_messages_;
};

}  // namespace rz
