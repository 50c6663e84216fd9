// Every caption of the barcode editor's form fits its control at the
// default font.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/testing_forms.h"
#include "ui_ean_setup_form.h"

namespace barcode {
namespace {

using plat::ui::testing::ClippedFormTexts;
using ::testing::IsEmpty;

TEST(FormsTextTest, CaptionsFitTheirControls) {
  EXPECT_THAT((ClippedFormTexts<Ui::TEANSETUPFMT, QDialog>()), IsEmpty());
}

}  // namespace
}  // namespace barcode
