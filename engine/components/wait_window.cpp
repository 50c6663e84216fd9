/*
 * Delays, shows and hides a progress window by driving a subclass's timer, form and application
 * hooks. StartWait saves the application's restore handler and arms the timer, whose expiry
 * decides whether to show; StopWait gives the handler back and blocks later showing.
 */
#include "engine/components/wait_window.h"

#include <algorithm>
#include <utility>

#include "engine/components/headless_wait_window.h"

namespace rz {
namespace {

constexpr int32_t kMaxPositionToShow = 50;

TfrmWait* installed_wait_window = nullptr;

}  // namespace

void TfrmWait::StartWait(const std::string& message) {
  message_ = message;
  aborted_ = false;
  previous_on_restore_ = ApplicationOnRestore();
  // The shown flag mirrors the window: clearing it while the window shows
  // would keep the other windows disabled after it hides.
  hidden_by_stop_ = false;
  SetTimerEnabled(true);
}

void TfrmWait::StopWait() {
  // The saved handler must be back before RestoreApplication runs the installed one; otherwise
  // ApplicationRestored would start the wait again.
  SetApplicationOnRestore(previous_on_restore_);
  Hide();
  RestoreApplication();
  hidden_by_stop_ = true;
}

void TfrmWait::SetPosition(int32_t position) { position_ = std::clamp(position, 0, 100); }

void TfrmWait::ShowTimerTimer() {
  SetTimerEnabled(false);
  if (!hidden_by_stop_ && position_ <= kMaxPositionToShow) Show();
  ProcessMessages();
}

void TfrmWait::Button1Click() {
  SetApplicationOnRestore([this] { ApplicationRestored(); });
  Hide();
  MinimizeApplication();
  ProcessMessages();
}

void TfrmWait::ApplicationRestored() {
  // This comes before StartWait, which saves the current handler and would otherwise save the
  // Background Mode one.
  SetApplicationOnRestore(previous_on_restore_);
  StartWait(message_);
  ProcessMessages();
}

void TfrmWait::Show() {
  SetTimerEnabled(false);
  ShowForm();
  shown_ = true;
}

void TfrmWait::Hide() {
  SetTimerEnabled(false);
  if (!shown_) return;
  HideForm();
  shown_ = false;
}

TfrmWait& WaitWindow() {
  static HeadlessWaitWindow headless;
  return installed_wait_window != nullptr ? *installed_wait_window : headless;
}

TfrmWait* SetWaitWindow(TfrmWait* window) { return std::exchange(installed_wait_window, window); }

}  // namespace rz
