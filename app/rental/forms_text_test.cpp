// Every caption of the rental side's forms fits its control at the default font, Thai marks
// above and below the line included.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/testing_forms.h"
#include "ui_TRdebit1.h"
#include "ui_TRef_Book_Type.h"
#include "ui_TRef_Cust.h"
#include "ui_TRef_Grade.h"
#include "ui_TRef_Part_Rent.h"
#include "ui_TRent.h"
#include "ui_TRflag.h"
#include "ui_TRmember1.h"
#include "ui_TRproduct2.h"
#include "ui_Tfind_product_code.h"

namespace app {
namespace {

using plat::ui::testing::ClippedFormTexts;
using ::testing::IsEmpty;

TEST(FormsTextTest, ThaiCaptionsFitTheirControls) {
  EXPECT_THAT(ClippedFormTexts<Ui::TRdebit1>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TRef_Book_Type>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TRef_Cust>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TRef_Grade>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TRef_Part_Rent>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::Rent>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TRflag>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TRmember1>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::TRproduct2>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::Tfind_product_code>(), IsEmpty());
}

}  // namespace
}  // namespace app
