/*
 * Passes information texts to a replaceable process-wide box, or to standard error while none is
 * set.
 */
#include "app/shell/message_box.h"

#include <iostream>

namespace app {
namespace {

// Keeps messages visible when no desktop is running.
class StandardErrorBox : public MessageBox {
 public:
  void Information(const std::string& text) override { std::cerr << text << '\n'; }
};

StandardErrorBox standard_error_box;
MessageBox* current_box = nullptr;

}  // namespace

MessageBox& CurrentMessageBox() {
  return current_box != nullptr ? *current_box : standard_error_box;
}

// Hands back the earlier box, null for the default, so a caller can restore it; the pointer is not
// owned.
MessageBox* SetMessageBox(MessageBox* box) {
  MessageBox* previous = current_box;
  current_box = box;
  return previous;
}

void ShowInformation(const std::string& text) { CurrentMessageBox().Information(text); }

}  // namespace app
