#pragma once

// For the tests of windows, here and in the application: the fixture base
// that makes the application object first, and where the pictures go.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QString>
#include <cstdlib>

#include "platform/ui/test_driver.h"

namespace plat::ui::testing {

// The base of fixtures that hold widgets: the application object is made
// before them.
class WithApplication : public ::testing::Test {
 protected:
  WithApplication() { driver::Application(); }
};

// The folder the tests write their pictures to: RZ_UI_PICTURES when set (to
// look at them), else a temporary folder of this process, removed at exit.
inline QString PictureDir() {
  if (const char* dir = std::getenv("RZ_UI_PICTURES")) return QString::fromLocal8Bit(dir);
  static const QTemporaryDir temporary;
  return temporary.path();
}

}  // namespace plat::ui::testing
