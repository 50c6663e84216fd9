// Every caption of the trade side's forms fits its control at the default font, Thai marks
// above and below the line included.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/testing_forms.h"
#include "ui_TP_Bill2.h"
#include "ui_TR_Bill.h"
#include "ui_Tmobile.h"

namespace app {
namespace {

using plat::ui::testing::ClippedFormTexts;
using ::testing::IsEmpty;

TEST(FormsTextTest, ThaiCaptionsFitTheirControls) {
  EXPECT_THAT(ClippedFormTexts<Ui::TP_Bill2>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TR_Bill>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::Tmobile>(), IsEmpty());
}

}  // namespace
}  // namespace app
