#pragma once

// The demo window the tests open in the frame, the fixture base that makes
// the application first, and where the tests' pictures go.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QString>
#include <cstdlib>

#include "platform/ui/child_window.h"
#include "platform/ui/test_driver.h"
#include "ui_demo_form.h"

namespace plat::ui::testing {

// The base of fixtures that hold widgets: the application object is made
// before them.
class WithApplication : public ::testing::Test {
 protected:
  WithApplication() { driver::Application(); }
};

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

// The folder the tests write their pictures to: RZ_UI_PICTURES when set (to
// look at them), else a temporary folder of this process, removed at exit.
inline QString PictureDir() {
  if (const char* dir = std::getenv("RZ_UI_PICTURES")) return QString::fromLocal8Bit(dir);
  static const QTemporaryDir temporary;
  return temporary.path();
}

}  // namespace plat::ui::testing
