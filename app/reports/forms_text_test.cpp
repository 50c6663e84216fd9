// Every caption of the reports' forms fits its control at the default font, Thai marks
// above and below the line included.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/testing_forms.h"
#include "ui_TRdebit1.h"
#include "ui_TRflag.h"
#include "ui_TRmember1.h"
#include "ui_TRproduct2.h"
#include "ui_Trbuy_sale.h"

namespace app {
namespace {

using plat::ui::testing::ClippedFormTexts;
using ::testing::IsEmpty;

TEST(FormsTextTest, ThaiCaptionsFitTheirControls) {
  EXPECT_THAT(ClippedFormTexts<Ui::TRdebit1>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TRflag>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TRmember1>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TRproduct2>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::Trbuy_sale>(), IsEmpty());
}

}  // namespace
}  // namespace app
