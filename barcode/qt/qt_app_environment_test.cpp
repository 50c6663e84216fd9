// Every test of this library runs inside the one application object.

#include "barcode/qt/qt_test_app.h"

namespace {
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new barcode::testing::QtApplicationEnvironment);
}  // namespace
