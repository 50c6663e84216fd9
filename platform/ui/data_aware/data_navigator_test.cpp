/*
 * Checks which navigator buttons are enabled in each state of a three-row table, and that clicks
 * move and edit it. Most steps compare the whole list of enabled buttons, so one that is wrongly
 * on fails as surely as one that is wrongly off. Click sends a real mouse click through the
 * button's signal, while BtnClick is called directly where only the action matters. The last test
 * looks at the pixels of a disabled button.
 */
#include "platform/ui/data_aware/data_navigator.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <algorithm>

#include "platform/dialogs/headless_dialogs.h"
#include "platform/ui/data_aware/data_aware_test_support.h"

namespace plat::ui {
namespace {

using testing::NumberedTable;
using NB = NavigateButton;

// A navigator over an editable table of three rows.
class DataNavigatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::TestApplication(); }

  void SetUp() override {
    table_.SetDatabaseName("MEMORY");
    table_.SetTableName(rows_.Name());
    source_.SetDataSet(&table_);
    // Joined before the table opens, so the buttons have to learn of the opening through the link.
    navigator_.SetDataSource(&source_);
    table_.Open();
    table_.First();
  }

  // The buttons enabled now, in button order.
  std::vector<NB> Enabled() const {
    std::vector<NB> enabled;
    for (int i = 0; i < kNavigateButtonCount; ++i) {
      if (navigator_.Button(static_cast<NB>(i))->isEnabled()) enabled.push_back(static_cast<NB>(i));
    }
    return enabled;
  }
  void Click(NB button) { QTest::mouseClick(navigator_.Button(button), Qt::LeftButton); }
  int N() { return table_.FieldByName("N")->AsInteger(); }

  // Declared first and so destroyed last: the rows outlast the table component, the source and the
  // navigator that use them.
  NumberedTable rows_{"navigator_rows", 3};
  rz::TRZTable table_;
  TDataSource source_;
  DataNavigator navigator_;
};

TEST_F(DataNavigatorTest, ShowsTheChosenButtonsWithTheirHints) {
  navigator_.SetVisibleButtons({NB::kPrior, NB::kNext});
  for (int i = 0; i < kNavigateButtonCount; ++i) {
    const auto button = static_cast<NB>(i);
    EXPECT_EQ(navigator_.IsButtonVisible(button), button == NB::kPrior || button == NB::kNext);
  }
  EXPECT_EQ(navigator_.Button(NB::kNext)->toolTip(), "Next record");
  // The list covers three buttons: the empty second entry leaves the default hint of the prior
  // button, and the third replaces that of the next button.
  navigator_.SetHints({QString::fromUtf8("แรก"), {}, QString::fromUtf8("ถัดไป")});
  EXPECT_EQ(navigator_.Button(NB::kFirst)->toolTip(), QString::fromUtf8("แรก"));
  EXPECT_EQ(navigator_.Button(NB::kPrior)->toolTip(), "Previous record");
  EXPECT_EQ(navigator_.Button(NB::kNext)->toolTip(), QString::fromUtf8("ถัดไป"));
}

// One run through all the actions, where each step starts from the state the last one left.
TEST_F(DataNavigatorTest, ButtonsMoveAndEditOnlyWhereTheyCan) {
  const std::vector<NB> at_first = {NB::kNext,   NB::kLast, NB::kInsert,
                                    NB::kDelete, NB::kEdit, NB::kRefresh};
  EXPECT_EQ(Enabled(), at_first);
  Click(NB::kNext);
  EXPECT_EQ(N(), 2);
  Click(NB::kLast);
  EXPECT_EQ(N(), 3);
  const std::vector<NB> at_last = {NB::kFirst,  NB::kPrior, NB::kInsert,
                                   NB::kDelete, NB::kEdit,  NB::kRefresh};
  EXPECT_EQ(Enabled(), at_last);
  Click(NB::kPrior);
  EXPECT_EQ(N(), 2);
  Click(NB::kFirst);
  EXPECT_EQ(N(), 1);

  Click(NB::kEdit);
  EXPECT_EQ(table_.State(), TDataSetState::dsEdit);
  // The record is still the first, so first and prior stay off; edit and refresh give way to post
  // and cancel.
  const std::vector<NB> editing = {NB::kNext,   NB::kLast, NB::kInsert,
                                   NB::kDelete, NB::kPost, NB::kCancel};
  EXPECT_EQ(Enabled(), editing);
  table_.FieldByName("N")->SetAsInteger(10);
  Click(NB::kPost);
  EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(N(), 10);

  Click(NB::kInsert);
  EXPECT_EQ(table_.State(), TDataSetState::dsInsert);
  Click(NB::kCancel);
  // The cancelled insert leaves no record behind, so there are still three; the delete below then
  // takes one away.
  EXPECT_EQ(table_.RecordCount(), 3);
  Click(NB::kDelete);
  EXPECT_EQ(table_.RecordCount(), 2);
  Click(NB::kRefresh);
  EXPECT_EQ(table_.RecordCount(), 2);

  navigator_.resize(300, 28);
  EXPECT_FALSE(testing::Picture(navigator_, "data_navigator").isNull());
  // Without an active dataset even the moves and refresh go off.
  table_.Close();
  EXPECT_TRUE(Enabled().empty());
}

TEST_F(DataNavigatorTest, ARefusedActionIsShownAndChangesNothing) {
  // Takes the error box in place of the screen and keeps its text, so the test does not wait for
  // someone to close it.
  HeadlessDialogs dialogs;
  table_.BeforePost = [](TDataSet*) { throw std::runtime_error("refused"); };
  navigator_.BtnClick(NB::kEdit);
  navigator_.BtnClick(NB::kPost);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"refused"});
  // The refused post leaves the edit open, so the changes are not lost and can be corrected or
  // cancelled.
  EXPECT_EQ(table_.State(), TDataSetState::dsEdit);
  // The handler is removed and the edit cancelled so that the table is back to browsing before the
  // fixture is torn down.
  table_.BeforePost = nullptr;
  table_.Cancel();
}

TEST_F(DataNavigatorTest, AReadOnlyDataSetOffersNoChange) {
  // SetUp has already opened the table, so it is closed for the change of the property and opened
  // again.
  table_.Close();
  table_.SetReadOnly(true);
  table_.Open();
  table_.First();
  const std::vector<NB> browsing = {NB::kNext, NB::kLast, NB::kRefresh};
  EXPECT_EQ(Enabled(), browsing);
}

// The darkest grey level of the glyph in the middle of a button as drawn.
int DarkestGlyphGrey(QWidget& button) {
  const QImage image = button.grab().toImage();
  // A 12 by 12 square around the centre keeps the button's frame out of the measure. For an image
  // of 40 by 25 the centre is (19, 12), so it covers x 13 to 24 and y 6 to 17, both ends included.
  const QRect glyph = QRect(0, 0, 12, 12).translated(image.rect().center() - QPoint(6, 6));
  int darkest = 255;
  for (int y = glyph.top(); y <= glyph.bottom(); ++y) {
    for (int x = glyph.left(); x <= glyph.right(); ++x) {
      darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
  }
  return darkest;
}

// A navigator that cannot be used (a register adding or editing) looks so:
// its glyphs take the colour of disabled captions, not a dark grey.
TEST_F(DataNavigatorTest, ADisabledNavigatorIsDrawnGreyed) {
  navigator_.SetVisibleButtons({NB::kFirst, NB::kPrior, NB::kNext, NB::kLast});
  navigator_.resize(160, 25);
  QWidget& next = *navigator_.Button(NB::kNext);
  // The expected grey comes from the palette, so the test holds under other colour schemes too.
  const int caption_grey =
      qGray(navigator_.palette().color(QPalette::Disabled, QPalette::ButtonText).rgb());
  EXPECT_LT(DarkestGlyphGrey(next), 60);
  // Disables only the parent; Qt passes the state on to the buttons.
  navigator_.setEnabled(false);
  // Ten grey levels of slack are allowed below the caption colour.
  EXPECT_GE(DarkestGlyphGrey(next), caption_grey - 10);
  navigator_.setEnabled(true);
}

}  // namespace
}  // namespace plat::ui
