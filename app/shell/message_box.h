#pragma once

#include <string>

namespace app {

// The application's message boxes. The desktop layer installs the one that
// shows real windows; tests install one that records what was shown.
class MessageBox {
 public:
  virtual ~MessageBox() = default;

  // An information box with an OK button; returns once it is closed.
  // The text is code page 874.
  virtual void Information(const std::string& text) = 0;
};

// The box installed last; until one is installed, messages go to the
// standard error stream.
MessageBox& CurrentMessageBox();

// Installs `box` (borrowed: it must stay alive while installed) and returns
// the one it replaces; nullptr goes back to the standard error stream.
MessageBox* SetMessageBox(MessageBox* box);

// Shows an information box with OK through the current message box.
void ShowInformation(const std::string& text);

}  // namespace app
