#pragma once

#include <string>
#include <vector>

#include "app/shell/message_box.h"

namespace app {

// For tests: records the texts of the boxes shown while it lives, in place
// of the box installed before it.
class RecordingMessageBox : public MessageBox {
 public:
  RecordingMessageBox() : previous_(SetMessageBox(this)) {}
  ~RecordingMessageBox() override { SetMessageBox(previous_); }
  RecordingMessageBox(const RecordingMessageBox&) = delete;
  RecordingMessageBox& operator=(const RecordingMessageBox&) = delete;

  void Information(const std::string& text) override { shown_.push_back(text); }

  const std::vector<std::string>& Shown() const { return shown_; }

 private:
  MessageBox* previous_;
  std::vector<std::string> shown_;
};

}  // namespace app
