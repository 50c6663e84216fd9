// Every caption of the shell's forms fits its control at the default font, Thai marks
// above and below the line included.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/testing_forms.h"
#include "ui_TAboutMe.h"
#include "ui_TRef_Database.h"
#include "ui_TRef_rent_sys.h"
#include "ui_Tdata_rent_tools.h"
#include "ui_Tpasswd.h"

namespace app {
namespace {

using plat::ui::testing::ClippedFormTexts;
using ::testing::IsEmpty;

TEST(FormsTextTest, ThaiCaptionsFitTheirControls) {
  EXPECT_THAT(ClippedFormTexts<Ui::TAboutMe>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::Ref_Database>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::Ref_rent_sys>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::data_rent_tools>(), IsEmpty());
  EXPECT_THAT(ClippedFormTexts<Ui::Tpasswd>(), IsEmpty());
}

}  // namespace
}  // namespace app
