#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace rz {

// The engine's wait window: a message, a progress bar from 0 to 100, an
// Abort button and a Background Mode button, shown while a database is
// compacted or repaired or a table is copied, imported or restructured.
//
// Protocol. The engine calls StartWait, then repeatedly sets the position,
// calls ProcessMessages and reads Aborted, and finally StopWait. The window
// does not appear at StartWait: a timer of 500 ms is started, and when it
// fires (inside ProcessMessages) the window shows only if StopWait has not
// run and the position is 50 or less, so short operations, and those past
// half way by then, show nothing. Abort only sets the flag the engine
// reads. Background Mode hides the window and minimises the application;
// restoring the application starts the wait again with the same message, so
// the window comes back after the timer. StopWait hides the window and
// restores the application and its own restore handler.
//
// This class keeps that logic; a subclass draws the window and stands for
// the application (a desktop form, or HeadlessWaitWindow without display).
// All calls come from the user-interface thread.
class TfrmWait {
 public:
  virtual ~TfrmWait() = default;

  void StartWait(const std::string& message);
  void StopWait();
  const std::string& Message() const { return message_; }
  int32_t Position() const { return position_; }
  // Kept within 0 to 100, as the progress bar does.
  void SetPosition(int32_t position);
  bool Aborted() const { return aborted_; }
  // Whether the window is showing.
  bool Shown() const { return shown_; }
  // Lets the user interface run: the timer fires and buttons are pressed
  // only in here.
  virtual void ProcessMessages() = 0;

  // The window's events.
  void ShowTimerTimer();
  // Abort.
  void btnCancelClick() { aborted_ = true; }
  // Background Mode.
  void Button1Click();

 protected:
  using RestoreHandler = std::function<void()>;

  // Shows the window without making it modal for the engine (other windows
  // of the application are disabled while it shows); showing it again
  // refreshes the message.
  virtual void ShowForm() = 0;
  virtual void HideForm() = 0;
  // The one-shot 500 ms timer whose expiry calls ShowTimerTimer.
  virtual void SetTimerEnabled(bool enabled) = 0;
  // The application's handler for being restored from a minimised state.
  virtual RestoreHandler ApplicationOnRestore() const = 0;
  virtual void SetApplicationOnRestore(RestoreHandler handler) = 0;
  virtual void MinimizeApplication() = 0;
  // Restores a minimised application (running its restore handler).
  virtual void RestoreApplication() = 0;

 private:
  void Show();
  void Hide();
  // The restore handler while in Background Mode.
  void ApplicationRestored();

  std::string message_ = "Wait...";
  int32_t position_ = 0;
  bool aborted_ = false;
  bool shown_ = false;
  bool hidden_by_stop_ = false;
  RestoreHandler previous_on_restore_;
};

// The process's one wait window: the one installed last, else a headless
// one.
TfrmWait& WaitWindow();
// Installs `window` (borrowed: it must stay alive while installed) and
// returns the one it replaces; nullptr goes back to the headless one.
TfrmWait* SetWaitWindow(TfrmWait* window);

}  // namespace rz
