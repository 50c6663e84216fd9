// Every caption of the rental counter's form fits its control at the default font, Thai marks
// above and below the line included.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/testing_forms.h"
#include "ui_TRent.h"

namespace app {
namespace {

using plat::ui::testing::ClippedFormTexts;
using ::testing::IsEmpty;

TEST(FormsTextTest, ThaiCaptionsFitTheirControls) {
  EXPECT_THAT(ClippedFormTexts<Ui::Rent>(), IsEmpty());
}

}  // namespace
}  // namespace app
