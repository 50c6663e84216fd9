#pragma once

// The demo window the tests open in the frame.

#include "platform/ui/child_window.h"
#include "platform/ui/testing_application.h"
#include "ui_demo_form.h"

namespace plat::ui::testing {

// A child window laid out by the demo form; counts its loading runs.
class DemoWindow : public ChildWindow {
 public:
  explicit DemoWindow(Border border = Border::kFixed) : ChildWindow("TDemo") {
    form.setupUi(this);
    SetBorderStyle(border);
    SetStartPosition({20, 30});
  }

  Ui::DemoForm form;
  int loads = 0;

 protected:
  void FormActivate() override {
    if (!FirstActivation()) return;
    ++loads;
    SetFirstActivation(false);
  }
};

}  // namespace plat::ui::testing
