/*
 * Checks the edit, text and radio group controls against a table in the MEMORY database. The
 * fixture makes the table anew for each test and offers one data source on it; a test binds its
 * control to that source, then types, clicks or moves the record and compares the control with the
 * field and the dataset's state. Thai text goes in as Unicode and is compared in the field as code
 * page 874 bytes, so both directions of the conversion are covered.
 */
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>

#include "platform/dialogs/headless_dialogs.h"
#include "platform/ui/data_aware/data_aware_test_support.h"
#include "platform/ui/data_aware/data_edit.h"
#include "platform/ui/data_aware/data_radio_group.h"
#include "platform/ui/data_aware/data_text.h"

namespace plat::ui {
namespace {

using testing::ExecMemory;

// "ภาษาไทย" (Thai language) as the desktop types it and as code page 874.
const char kThaiUtf8[] = "ภาษาไทย";
// Seven bytes for the seven characters of kThaiUtf8, in the same order, so the text fits the 10
// characters of NAME.
const char kThaiCp874[] = "\xC0\xD2\xC9\xD2\xE4\xB7\xC2";

// Editable one-row tables of users: NAME text of 10 characters, AC1 the
// level "1" to "5".
class DataControlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::TestApplication(); }

  void SetUp() override {
    ExecMemory("CREATE TABLE control_rows (NAME VARCHAR(10), AC1 VARCHAR(1))");
    ExecMemory("INSERT INTO control_rows (NAME, AC1) VALUES ('first', '3')");
    // The level "9" is outside the items "1" to "5" and gives the radio group a value that no
    // button matches.
    ExecMemory("INSERT INTO control_rows (NAME, AC1) VALUES ('second', '9')");
    table_.SetDatabaseName("MEMORY");
    table_.SetTableName("control_rows");
    source_.SetDataSet(&table_);
    table_.Open();
  }
  void TearDown() override {
    // The controls are locals of the test body and are gone by now; the table is closed before its
    // rows are dropped.
    table_.Close();
    ExecMemory("DROP TABLE control_rows");
  }

  TField& Name() { return *table_.FieldByName("NAME"); }

  // Declared before source_, so that the source, which points at the table, is destroyed first.
  rz::TRZTable table_;
  TDataSource source_;
};

TEST_F(DataControlsTest, ThaiTypedIntoAnEditReachesTheFieldAsCodePage874AndBack) {
  DataEdit edit;
  edit.SetDataSource(&source_);
  edit.SetDataField("NAME");
  edit.show();
  EXPECT_EQ(edit.text(), "first");
  EXPECT_EQ(edit.maxLength(), 10);
  edit.activateWindow();
  // Focus events need an active window, and further down it is the loss of focus that writes the
  // field.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
  edit.setFocus();
  edit.clear();
  testing::TypeText(edit, QString::fromUtf8(kThaiUtf8));
  EXPECT_EQ(table_.State(), TDataSetState::dsEdit);
  // The edit still has the focus, so it is the post itself that must fetch the typed text.
  table_.Post();
  EXPECT_EQ(Name().AsString(), kThaiCp874);

  // An input method commits whole words; leaving the field writes them.
  edit.selectAll();
  testing::CommitText(edit, QString::fromUtf8("ไทย"));
  edit.clearFocus();
  // Read before Post, which shows that leaving the edit alone has written the field.
  EXPECT_EQ(Name().AsString(), "\xE4\xB7\xC2");
  table_.Post();

  table_.Edit();
  Name().SetAsString(std::string(kThaiCp874) + "1");
  EXPECT_EQ(edit.text(), QString::fromUtf8(kThaiUtf8) + "1");
  table_.Cancel();
  table_.Next();
  EXPECT_EQ(edit.text(), "second");
}

TEST_F(DataControlsTest, AnEditRefusesTypingWhereTheRecordCannotChange) {
  HeadlessDialogs dialogs;
  DataEdit edit;
  edit.SetDataSource(&source_);
  edit.SetDataField("NAME");
  edit.show();
  edit.setFocus();
  source_.SetAutoEdit(false);
  QTest::keyClicks(&edit, "x");
  EXPECT_EQ(edit.text(), "first");
  EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);

  source_.SetAutoEdit(true);
  edit.SetReadOnly(true);
  EXPECT_TRUE(edit.isReadOnly());
  edit.SetReadOnly(false);
  EXPECT_FALSE(edit.isReadOnly());
  // Refused typing is silent: no message may have come up.
  EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(DataControlsTest, TextShowsTheCurrentRecord) {
  DataText text;
  text.SetDataSource(&source_);
  text.SetDataField("NAME");
  EXPECT_EQ(text.text(), "first");
  table_.Next();
  EXPECT_EQ(text.text(), "second");
  // Without an open dataset the text is empty; the last record must not stay on show.
  table_.Close();
  EXPECT_EQ(text.text(), "");
}

TEST_F(DataControlsTest, RadioGroupShowsAndWritesTheValueOfItsItem) {
  DataRadioGroup levels;
  levels.SetItems({"1", "2", "3", "4", "5"});
  levels.SetColumns(5);
  levels.SetDataSource(&source_);
  levels.SetDataField("AC1");
  levels.show();
  // No values are set, so the item texts serve as values: "3" is the item with index 2.
  EXPECT_EQ(levels.ItemIndex(), 2);
  table_.Next();
  EXPECT_EQ(levels.ItemIndex(), -1);
  table_.First();

  auto* fifth = levels.findChildren<QRadioButton*>().at(4);
  source_.SetAutoEdit(false);
  // A radio button checks itself when clicked, so a refused click must bring the old button back:
  // index 2 stays and the fifth is unchecked.
  QTest::mouseClick(fifth, Qt::LeftButton);
  EXPECT_EQ(levels.ItemIndex(), 2);
  EXPECT_FALSE(fifth->isChecked());
  EXPECT_EQ(table_.FieldByName("AC1")->AsString(), "3");

  // AutoEdit is still off, but a dataset that is already in Edit takes the click.
  table_.Edit();
  QTest::mouseClick(fifth, Qt::LeftButton);
  EXPECT_EQ(levels.ItemIndex(), 4);
  EXPECT_EQ(table_.FieldByName("AC1")->AsString(), "5");
  table_.Post();

  // Two values for five items: item 0 now stands for "a", while item 4, past the end of the list,
  // keeps its text "5" and so still matches the record.
  levels.SetValues({"a", "b"});
  EXPECT_EQ(levels.Value(0), "a");
  EXPECT_EQ(levels.Value(4), "5");
  EXPECT_EQ(levels.ItemIndex(), 4);
}

}  // namespace
}  // namespace plat::ui
