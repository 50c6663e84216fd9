#pragma once

// Tests record boxes with the headless dialog service; this header only keeps
// the older spelling for the tests that still use it.
#include "platform/dialogs/headless_dialogs.h"

namespace app {

class RecordingMessageBox : public plat::HeadlessDialogs {
 public:
  std::vector<std::string> Shown() const { return Texts(); }
};

}  // namespace app
