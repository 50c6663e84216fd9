#include "platform/dialogs/dialogs.h"

#include <gtest/gtest.h>

#include "platform/dialogs/headless_dialogs.h"

namespace plat {
namespace {

TEST(DialogsTest, ScriptedAnswersAreUsedInOrderThenBoxesCountAsClosed) {
  HeadlessDialogs dialogs;
  dialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(AskYesNo("Repair?"));
  EXPECT_FALSE(AskYesNo("Delete?"));  // nothing queued: closed answers No
  ShowInformation("Done");
  ASSERT_EQ(dialogs.Boxes().size(), 3u);
  EXPECT_EQ(dialogs.Boxes()[0].type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, mbYes | mbNo);
  EXPECT_EQ(dialogs.Boxes()[2].type, TMsgDlgType::mtInformation);
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Repair?", "Delete?", "Done"}));
}

TEST(DialogsTest, ClosedAnswerPrefersCancelThenNoThenOk) {
  EXPECT_EQ(ClosedAnswer(mbYes | mbNo | mbCancel), mrCancel);
  EXPECT_EQ(ClosedAnswer(mbYes | mbNo), mrNo);
  EXPECT_EQ(ClosedAnswer(mbOK), mrOk);
}

TEST(DialogsTest, InputBoxGivesTypedTextOrTheDefaultOnCancel) {
  HeadlessDialogs dialogs;
  dialogs.QueueInput("001007");
  dialogs.QueueInput(std::nullopt);
  EXPECT_EQ(InputBox("caption", "prompt", "000001"), "001007");
  EXPECT_EQ(InputBox("caption", "prompt", "000001"), "000001");
  EXPECT_EQ(InputBox("caption", "prompt", "000001"), "000001");  // none queued
  EXPECT_EQ(dialogs.Texts().size(), 3u);
}

TEST(DialogsTest, NestedServicesRestoreTheOuterOne) {
  HeadlessDialogs outer;
  {
    HeadlessDialogs inner;
    ShowInformation("inner");
    EXPECT_EQ(inner.Texts().size(), 1u);
  }
  ShowInformation("outer");
  EXPECT_EQ(outer.Texts(), std::vector<std::string>{"outer"});
  EXPECT_EQ(&Dialogs(), &outer);
}

}  // namespace
}  // namespace plat
