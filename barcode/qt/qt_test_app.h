#pragma once

// Test support: the application object Qt's widgets and fonts need, made
// once per test executable and deleted before the leak check runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace barcode::testing {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "barcode_qt_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

}  // namespace barcode::testing
