#pragma once

// Test support: the application object Qt's widgets and fonts need, made
// once per test executable.

#include <QApplication>

namespace barcode::testing {

inline void EnsureQtApplication() {
  static int argc = 1;
  static char name[] = "barcode_qt_test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

}  // namespace barcode::testing
