/*
 * Exercises the free dialog functions and the scripted service together. Constructing a
 * HeadlessDialogs installs it, so the tests never call SetDialogs, and each fresh instance starts
 * with empty queues and no recorded boxes.
 */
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
  // An ASSERT rather than an EXPECT, because the indexing below would run past the end if a box
  // were missing.
  ASSERT_EQ(dialogs.Boxes().size(), 3u);
  EXPECT_EQ(dialogs.Boxes()[0].type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, mbYes | mbNo);
  EXPECT_EQ(dialogs.Boxes()[2].type, TMsgDlgType::mtInformation);
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Repair?", "Delete?", "Done"}));
}

TEST(DialogsTest, AQuestionWithItsOwnTitleIsRecordedWithIt) {
  HeadlessDialogs dialogs;
  dialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(AskYesNo("Print the slip?", "Print"));
  EXPECT_FALSE(AskYesNo("Delete?"));
  ASSERT_EQ(dialogs.Boxes().size(), 2u);
  EXPECT_EQ(dialogs.Boxes()[0].title, "Print");
  EXPECT_EQ(dialogs.Boxes()[0].type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(dialogs.Boxes()[0].buttons, mbYes | mbNo);
  // An untitled question goes through MessageDlg, which records an empty title.
  EXPECT_EQ(dialogs.Boxes()[1].title, "");  // the type's own
}

// Calls the function directly; no service takes part.
TEST(DialogsTest, ClosedAnswerPrefersCancelThenNoThenOk) {
  EXPECT_EQ(ClosedAnswer(mbYes | mbNo | mbCancel), mrCancel);
  EXPECT_EQ(ClosedAnswer(mbYes | mbNo), mrNo);
  EXPECT_EQ(ClosedAnswer(mbOK), mrOk);
}

TEST(DialogsTest, InputBoxGivesTypedTextOrTheDefaultOnCancel) {
  HeadlessDialogs dialogs;
  dialogs.QueueInput("001007");
  // A scripted cancel and an exhausted queue are separate paths that must both yield the default;
  // the second and third InputBox calls cover one each.
  dialogs.QueueInput(std::nullopt);
  EXPECT_EQ(InputBox("caption", "prompt", "000001"), "001007");
  EXPECT_EQ(InputBox("caption", "prompt", "000001"), "000001");
  EXPECT_EQ(InputBox("caption", "prompt", "000001"), "000001");  // none queued
  EXPECT_EQ(dialogs.Texts().size(), 3u);
}

TEST(DialogsTest, SaveFontAndColourDialogsChangeTheirValueOnlyOnOk) {
  HeadlessDialogs dialogs;
  TSaveDialog save{"Export", "HTML file|*.htm;*.html", "html", "old.html", true};
  // Save dialogs draw on the same text queue as input boxes.
  dialogs.QueueInput("types.html");
  EXPECT_TRUE(dialogs.SaveDialog(save));
  EXPECT_EQ(save.file_name, "types.html");
  EXPECT_FALSE(dialogs.SaveDialog(save));  // none queued: cancelled
  EXPECT_EQ(save.file_name, "types.html");

  // Members not listed keep their defaults, so bold starts false and the check below proves that
  // the whole choice was replaced.
  TFontChoice font{"Tahoma", 10};
  dialogs.QueueFont(TFontChoice{"Arial", 12, true});
  EXPECT_TRUE(dialogs.FontDialog(font));
  EXPECT_EQ(font.name, "Arial");
  EXPECT_TRUE(font.bold);

  TColorRgb color = 0x000000;
  dialogs.QueueColor(std::nullopt);
  EXPECT_FALSE(dialogs.ColorDialog(color));
  dialogs.QueueColor(0x800000);
  EXPECT_TRUE(dialogs.ColorDialog(color));
  EXPECT_EQ(color, 0x800000u);
  // The first record is the save dialog, whose title stands in as its text.
  EXPECT_EQ(dialogs.Texts().front(), "Export");
}

TEST(DialogsTest, NestedServicesRestoreTheOuterOne) {
  HeadlessDialogs outer;
  {
    // Its constructor remembers `outer`, and its destructor at the end of the block reinstalls it.
    HeadlessDialogs inner;
    ShowInformation("inner");
    EXPECT_EQ(inner.Texts().size(), 1u);
  }
  ShowInformation("outer");
  EXPECT_EQ(outer.Texts(), std::vector<std::string>{"outer"});
  // Compares addresses, so it proves that the very same object is back and not merely an equal
  // one.
  EXPECT_EQ(&Dialogs(), &outer);
}

}  // namespace
}  // namespace plat
