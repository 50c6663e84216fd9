// Every caption of the registers' forms fits its control at the default font, Thai marks
// above and below the line included.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/testing_forms.h"
#include "ui_TRef_Book_Type.h"
#include "ui_TRef_Cust.h"
#include "ui_TRef_Grade.h"
#include "ui_TRef_Part_Rent.h"
#include "ui_TRef_Party.h"
#include "ui_Tfind_product_code.h"

namespace app {
namespace {

using plat::ui::testing::ClippedFormTexts;
using ::testing::IsEmpty;

TEST(FormsTextTest, ThaiCaptionsFitTheirControls) {
  EXPECT_THAT(ClippedFormTexts<Ui::TRef_Book_Type>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TRef_Cust>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TRef_Grade>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TRef_Part_Rent>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TRef_Party>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::Tfind_product_code>(), IsEmpty());
}

}  // namespace
}  // namespace app
