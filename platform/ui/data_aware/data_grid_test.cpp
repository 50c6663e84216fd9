/*
 * Drives a data grid over a live query and checks that grid, dataset and scroll bar stay on the
 * same record, whichever of them moves. The table is built once for the suite, while each test
 * gets its own query, source and grid, joined in SetUp but still closed, so a test can change the
 * SQL, the columns or the read-only state before it calls Open. The N column numbers the rows from
 * 1, so one value read from a cell or from the field tells which record is there. Reads are
 * counted to show that only about a screen is fetched.
 */
#include "platform/ui/data_aware/data_grid.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "platform/data/numeric_fields.h"
#include "platform/data/string_fields.h"
#include "platform/ui/data_aware/data_aware_test_support.h"
#include "platform/ui/data_aware/field_text.h"

namespace plat::ui {
namespace {

using testing::NumberedTable;

constexpr int kRows = 100000;
// Default columns: the table's fields in order.
constexpr int kNColumn = 0;
constexpr int kNameColumn = 2;

// A grid of a few rows over a live query of 100 000 rows (opening it reads
// nothing in advance), with a count of the records the dataset reads into
// its buffers.
class DataGridTest : public ::testing::Test {
 protected:
  // The application object has to exist before the fixture builds its grid, as Qt allows no widget
  // without one.
  static void SetUpTestSuite() {
    testing::TestApplication();
    table_ = std::make_unique<NumberedTable>("grid_rows", kRows);
  }
  static void TearDownTestSuite() { table_.reset(); }

  void SetUp() override {
    query_.SetDatabaseName("MEMORY");
    query_.SetRequestLive(true);
    query_.SetSQL("SELECT * FROM " + table_->Name());
    // The calculated-fields event stands in for a read into a buffer. Tests set the count to zero
    // just before the move they measure; a test that assigns its own handler loses the count.
    query_.OnCalcFields = [this](TDataSet*) { ++reads_; };
    source_.SetDataSet(&query_);
    grid_.resize(500, 260);
    grid_.SetDataSource(&source_);
  }

  // Events are processed after the show so that pending layout and resize work is done before a
  // test asks for the number of visible rows.
  void Open() {
    query_.Open();
    grid_.show();
    QApplication::processEvents();
  }

  // Reads the display role, so the result is the formatted text the user sees and not the raw
  // value.
  QString Cell(int row, int column) const {
    return grid_.model()->index(row, column).data().toString();
  }
  // The N shown in the view's current row.
  int CurrentRowN() const { return Cell(grid_.currentIndex().row(), kNColumn).toInt(); }
  // Asks the dataset and not the grid; comparing it with CurrentRowN checks that both stand on the
  // same record.
  int DataSetN() { return query_.FieldByName("N")->AsInteger(); }

  static std::unique_ptr<NumberedTable> table_;
  rz::TRZQuery query_;
  TDataSource source_;
  DataGrid grid_;
  int reads_ = 0;
};

std::unique_ptr<NumberedTable> DataGridTest::table_;

TEST_F(DataGridTest, ShowsTheFirstScreenAndTheLastReadingOnlyWhatItShows) {
  Open();
  const int rows = grid_.VisibleRowCount();
  ASSERT_GT(rows, 3);
  EXPECT_EQ(grid_.model()->rowCount(), rows);
  // The bound leaves room for filling the window twice: with 10 rows shown, at most 20 of the 100
  // 000 records may be read.
  EXPECT_LE(reads_, 2 * rows);
  EXPECT_EQ(Cell(0, kNColumn), "1");
  EXPECT_EQ(Cell(0, kNameColumn), ToQString(NumberedTable::Title(1)));
  // The bar counts records from 0, so record N stands at N - 1 and the last one at 99 999.
  EXPECT_EQ(grid_.verticalScrollBar()->maximum(), kRows - 1);
  EXPECT_EQ(grid_.verticalScrollBar()->value(), 0);

  reads_ = 0;
  query_.Last();
  QApplication::processEvents();
  EXPECT_LE(reads_, 2 * rows);
  // After Last the window ends at the last record, which therefore sits in the bottom row and not
  // at the top.
  EXPECT_EQ(Cell(rows - 1, kNColumn), QString::number(kRows));
  EXPECT_EQ(grid_.currentIndex().row(), rows - 1);
  EXPECT_EQ(grid_.verticalScrollBar()->value(), kRows - 1);
}

// Counting the rows of a live query with a condition marks every record
// of its table: the bar tells first, between and last instead.
TEST_F(DataGridTest, ALiveQueryWithAConditionIsNotCountedForTheScrollBar) {
  query_.SetSQL("SELECT * FROM " + table_->Name() + " WHERE N > 10");
  Open();
  QScrollBar& bar = *grid_.verticalScrollBar();
  EXPECT_EQ(Cell(0, kNColumn), "11");
  EXPECT_EQ(bar.maximum(), 2);
  EXPECT_EQ(bar.value(), 0);
  query_.Last();
  QApplication::processEvents();
  // The condition drops only the first ten rows, so the last match is still the last row of the
  // table.
  EXPECT_EQ(CurrentRowN(), kRows);
  EXPECT_EQ(bar.value(), 2);
}

TEST_F(DataGridTest, AGridJoiningAnOpenDataSetShowsAFullScreen) {
  grid_.SetDataSource(nullptr);
  grid_.show();
  query_.Open();
  // Moves off the first record before the grid joins: ten steps from N 1 give N 11, which the grid
  // has to pick up from the dataset. No events are processed after joining, so the full screen
  // must be there at once.
  query_.MoveBy(10);
  grid_.SetDataSource(&source_);
  EXPECT_EQ(grid_.model()->rowCount(), grid_.VisibleRowCount());
  EXPECT_EQ(CurrentRowN(), 11);
}

TEST_F(DataGridTest, CurrentRowFollowsFirstNextAndLocate) {
  Open();
  query_.Next();
  query_.Next();
  EXPECT_EQ(grid_.currentIndex().row(), 2);
  EXPECT_EQ(CurrentRowN(), 3);
  // Takes the dataset past the bottom of the window. With 10 rows shown it goes from record 3 to
  // 13, and as the window scrolls along, the current record stays in the last row.
  for (int i = 0; i < grid_.VisibleRowCount(); ++i) query_.Next();
  EXPECT_EQ(CurrentRowN(), DataSetN());
  EXPECT_EQ(grid_.currentIndex().row(), grid_.VisibleRowCount() - 1);

  reads_ = 0;
  ASSERT_TRUE(query_.Locate("N", {VarFromInt(50000)}, 0));
  QApplication::processEvents();
  EXPECT_EQ(CurrentRowN(), 50000);
  EXPECT_EQ(grid_.verticalScrollBar()->value(), 50000 - 1);

  query_.First();
  EXPECT_EQ(grid_.currentIndex().row(), 0);
  EXPECT_EQ(CurrentRowN(), 1);
}

TEST_F(DataGridTest, DataSetFollowsClicksKeysAndTheScrollBar) {
  std::vector<int> clicked_columns;
  int double_clicks = 0;
  int enters = 0;
  grid_.OnCellClick = [&](int column) { clicked_columns.push_back(column); };
  grid_.OnDblClick = [&] { ++double_clicks; };
  grid_.OnEnterKey = [&] { ++enters; };
  Open();
  const int page = grid_.VisibleRowCount();
  // Nothing has scrolled yet, so row 2 holds the record with N 3.
  const QModelIndex third = grid_.model()->index(2, kNameColumn);
  QTest::mouseClick(grid_.viewport(), Qt::LeftButton, {}, grid_.visualRect(third).center());
  EXPECT_EQ(DataSetN(), 3);
  EXPECT_EQ(grid_.SelectedIndex(), kNameColumn);
  EXPECT_EQ(clicked_columns, std::vector<int>{kNameColumn});
  QTest::mouseDClick(grid_.viewport(), Qt::LeftButton, {}, grid_.visualRect(third).center());
  EXPECT_EQ(double_clicks, 1);

  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int n;
  };
  // Each key starts from the record the one before it left, so the order of the entries matters.
  // The second Down is pressed on the last record and has to stay there.
  const Key keys[] = {
      {Qt::Key_Down, {}, 4},
      {Qt::Key_Up, {}, 3},
      {Qt::Key_PageDown, {}, 3 + page},
      {Qt::Key_End, Qt::ControlModifier, kRows},
      {Qt::Key_Down, {}, kRows},
      {Qt::Key_Home, Qt::ControlModifier, 1},
  };
  for (const Key& key : keys) {
    QTest::keyClick(&grid_, key.key, key.modifiers);
    EXPECT_EQ(DataSetN(), key.n) << key.key;
    EXPECT_EQ(CurrentRowN(), key.n) << key.key;
  }
  QTest::keyClick(&grid_, Qt::Key_Return);
  EXPECT_EQ(enters, 1);

  QScrollBar& bar = *grid_.verticalScrollBar();
  // Ctrl+Home left the dataset on record 1 with the bar at 0, so one page step lands on record 1 +
  // page.
  bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(DataSetN(), 1 + page);
  bar.setSliderPosition(70000 - 1);
  EXPECT_EQ(DataSetN(), 70000);
  EXPECT_EQ(CurrentRowN(), 70000);
  bar.triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(DataSetN(), kRows);
}

TEST_F(DataGridTest, ListedColumnsWithCaptionsWidthsFormatsAndACalculatedField) {
  TIntegerField n(nullptr);
  n.SetFieldName("N");
  n.SetDataSet(&query_);
  TFloatField price(nullptr);
  price.SetFieldName("PRICE");
  price.SetDataSet(&query_);
  TFloatField total(nullptr);
  total.SetFieldName("TOTAL");
  total.SetFieldKind(TFieldKind::fkCalculated);
  total.SetDisplayFormat("#,##0.0");
  total.SetDataSet(&query_);
  // Replaces the counting handler of SetUp. It captures the local fields, which is one more reason
  // to close the query before they go out of scope.
  query_.OnCalcFields = [&](TDataSet*) { total.SetAsFloat(n.AsInteger() * price.AsFloat()); };

  const QString number_caption = QString::fromUtf8("เลขที่");
  DataGridColumn number("N", number_caption, 70);
  number.title_alignment = Qt::AlignCenter;
  DataGridColumn code("CODE");
  code.visible = false;
  DataGridColumn amount("PRICE", {}, 0, "#,##0.00");
  amount.read_only = true;
  // Four columns are listed but CODE is hidden, so the model has three and section 1 is PRICE.
  // That column gives neither caption nor width: its title falls back to the field name and its
  // width to a positive default.
  grid_.SetColumns({number, code, amount, DataGridColumn("TOTAL", QString::fromUtf8("รวม"))});
  grid_.SetReadOnly(false);
  Open();
  ASSERT_TRUE(query_.Locate("N", {VarFromInt(5000)}, 0));

  QAbstractItemModel& model = *grid_.model();
  ASSERT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), number_caption);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignCenter);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "PRICE");
  EXPECT_EQ(grid_.columnWidth(0), 70);
  EXPECT_GT(grid_.columnWidth(1), 0);
  const int row = grid_.currentIndex().row();
  EXPECT_EQ(Cell(row, 0), "5000");
  EXPECT_EQ(Cell(row, 1), "1,250.00");
  // N times price, 5000 * 1250 = 6 250 000, shown with the one decimal of the field's own display
  // format, as the column gives none.
  EXPECT_EQ(Cell(row, 2), "6,250,000.0");
  EXPECT_EQ(model.index(row, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_TRUE(model.flags(model.index(row, 0)) & Qt::ItemIsEditable);
  // The grid itself is writable here: PRICE refuses because its column is read-only, TOTAL because
  // its field is calculated.
  EXPECT_FALSE(model.flags(model.index(row, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.flags(model.index(row, 2)) & Qt::ItemIsEditable);
  // Picks some row other than the current one, as only the current record can be edited.
  EXPECT_FALSE(model.flags(model.index(row == 0 ? 1 : 0, 0)) & Qt::ItemIsEditable);

  EXPECT_FALSE(testing::Picture(grid_, "data_grid_columns").isNull());
  grid_.SetReadOnly(true);
  EXPECT_EQ(grid_.editTriggers(), QAbstractItemView::NoEditTriggers);
  // The fields are locals while the query belongs to the fixture and outlives them, so it is
  // closed and they are detached before they are destroyed.
  query_.Close();
  n.SetDataSet(nullptr);
  price.SetDataSet(nullptr);
  total.SetDataSet(nullptr);
}

TEST_F(DataGridTest, EditedCellReachesTheFieldAsCodePage874) {
  grid_.SetReadOnly(false);
  Open();
  const QModelIndex name = grid_.model()->index(0, kNameColumn);
  ASSERT_TRUE(grid_.model()->setData(name, QString::fromUtf8("นิยาย")));
  EXPECT_EQ(query_.State(), TDataSetState::dsEdit);
  // The field holds one byte for each Thai character, five here, where UTF-8 would take three
  // bytes for each.
  EXPECT_EQ(query_.FieldByName("NAME")->AsString(), "\xB9\xD4\xC2\xD2\xC2");
  EXPECT_EQ(Cell(0, kNameColumn), QString::fromUtf8("นิยาย"));
  // Cancel has to bring the old title back into the cell without the test asking for a repaint.
  query_.Cancel();
  EXPECT_EQ(Cell(0, kNameColumn), ToQString(NumberedTable::Title(1)));
}

TEST_F(DataGridTest, RowsHoldThaiMarksAboveAndBelow) {
  grid_.setFont(QFont("Loma", 12));
  Open();
  const QFontMetrics metrics(grid_.font());
  // Marks stand above and below the base letters here, so the text is taller than a Latin line and
  // would be cut off in a row sized for one.
  const QString stacked = QString::fromUtf8("ปั๊ญู");
  EXPECT_GE(grid_.rowHeight(0), metrics.boundingRect(stacked).height());
  EXPECT_EQ(grid_.model()->rowCount(), grid_.VisibleRowCount());
  EXPECT_FALSE(testing::Picture(grid_, "data_grid").isNull());
}

}  // namespace
}  // namespace plat::ui
