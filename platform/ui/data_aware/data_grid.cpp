/*
 * Shows a dataset's buffer window as a table and keeps the view's current cell and the dataset's
 * current record in step. Keys, wheel, scroll bar and clicks become dataset moves that go through
 * Move, and FollowDataSet then sets the cell to where the dataset ended up. The flags following_
 * and fitting_ break the loops between the two sides. The vertical bar stands for the dataset and
 * not for the view's rows: UpdateScrollBar reads its place, and ApplyScrollBar restores it after
 * Qt has set the bar for the rows.
 */
#include "platform/ui/data_aware/data_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

#include "platform/data/dataset.h"
#include "platform/ui/data_aware/field_text.h"
#include "platform/ui/data_aware/user_action.h"

namespace plat::ui {
namespace {

// Consonants with vowels and tone marks stacked above and below: the row
// must hold them without clipping.
const QString& ThaiStack() {
  static const QString stack = QStringLiteral("ป่ั๊ญูฎุฟ้ี่");
  return stack;
}

constexpr int kCellPadding = 6;

}  // namespace

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
  setModel(&model_);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setTabKeyNavigation(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  // The buffered rows fit the view, so Qt would see nothing to scroll and hide the bar.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetReadOnly(false);
  // Starting a running timer again restarts it, so a burst of changes ends in one reading of the
  // counts.
  scroll_bar_update_.setSingleShot(true);
  scroll_bar_update_.setInterval(0);
  connect(&scroll_bar_update_, &QTimer::timeout, this, [this] { UpdateScrollBar(); });
  // The current cell changes on the mouse press and clicked comes on the release, so the dataset
  // has moved by then.
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (OnCellClick) RunUserAction([&] { OnCellClick(index.column()); });
  });
  model_.OnRowsChanged = [this] { FollowDataSet(); };
  model_.OnColumnsChanged = [this] { ApplyColumnWidths(); };
  FitRowHeight();
}

void DataGrid::SetReadOnly(bool read_only) {
  model_.SetReadOnly(read_only);
  setEditTriggers(read_only ? NoEditTriggers : DoubleClicked | EditKeyPressed | AnyKeyPressed);
}

void DataGrid::SetSelectedIndex(int column) {
  // A negative index becomes 0. One past the last column is kept here and limited in
  // FollowDataSet, so it can still take effect when more columns arrive.
  selected_column_ = std::max(column, 0);
  FollowDataSet();
}

TField* DataGrid::SelectedField() const {
  const int column = currentIndex().isValid() ? currentIndex().column() : selected_column_;
  return column < model_.columnCount() ? model_.ColumnField(column) : nullptr;
}

int DataGrid::VisibleRowCount() const {
  // Whole rows: a viewport 100 pixels high with rows of 24 gives 4. The outer limit asks for one
  // record even in a tiny view, the inner one keeps the divisor above zero.
  return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
}

void DataGrid::Move(const std::function<void(TDataSet&)>& move) {
  if (TDataSet* dataset = model_.DataSet()) {
    RunUserAction([&] { move(*dataset); }, OnMoveFailed);
  }
  // A refused move leaves the view where the dataset still is.
  FollowDataSet();
}

void DataGrid::FollowDataSet() {
  const int row = model_.ActiveRow();
  // Tells currentChanged that this cell change comes from the dataset; otherwise it would be taken
  // for the user's and stored as the selected column.
  following_ = true;
  if (row >= 0 && model_.columnCount() > 0) {
    // With column 5 selected and three columns shown the cell goes to column 2, while
    // selected_column_ keeps the 5.
    const int column = std::min(selected_column_, model_.columnCount() - 1);
    selectionModel()->setCurrentIndex(model_.index(row, column),
                                      QItemSelectionModel::ClearAndSelect);
  } else {
    selectionModel()->clear();
  }
  following_ = false;
  scroll_bar_update_.start();
}

void DataGrid::UpdateScrollBar() {
  TDataSet* dataset = model_.DataSet();
  bar_counted_ = false;
  bar_maximum_ = bar_value_ = 0;
  if (dataset != nullptr && !dataset->IsEmpty()) {
    int32_t count = -1;
    int32_t rec_no = -1;
    // Without numbers the bar still tells first, between and last.
    try {
      if (dataset->IsSequenced()) {
        count = dataset->RecordCount();
        rec_no = dataset->RecNo();
      }
    } catch (const std::exception&) {
    }
    // If either number is missing, or reading it failed, rec_no or count is still -1 and the bar
    // falls back to three places.
    bar_counted_ = count > 0 && rec_no > 0;
    // Record 3 of 10 gives a range of 0 to 9 and the value 2.
    bar_maximum_ = bar_counted_ ? count - 1 : 2;
    bar_value_ = bar_counted_ ? rec_no - 1 : dataset->Bof() ? 0 : dataset->Eof() ? 2 : 1;
  }
  ApplyScrollBar();
}

void DataGrid::ApplyScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, bar_maximum_);
  bar->setPageStep(bar_counted_ ? VisibleRowCount() : 1);
  bar->setSingleStep(1);
  if (!bar->isSliderDown()) bar->setValue(bar_value_);
}

void DataGrid::JumpTo(int position) {
  // The ends come first and use First and Last, counted or not. With 10 counted records position 4
  // goes to RecNo 5 and position 9 to Last; the middle place of an uncounted bar names no record,
  // so nothing moves.
  if (position <= 0) {
    Move([](TDataSet& dataset) { dataset.First(); });
  } else if (position >= bar_maximum_) {
    Move([](TDataSet& dataset) { dataset.Last(); });
  } else if (bar_counted_) {
    Move([position](TDataSet& dataset) { dataset.SetRecNo(position + 1); });
  }
}

void DataGrid::verticalScrollbarAction(int action) {
  const int page = VisibleRowCount();
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      Move([](TDataSet& dataset) { dataset.MoveBy(1); });
      break;
    case QAbstractSlider::SliderSingleStepSub:
      Move([](TDataSet& dataset) { dataset.MoveBy(-1); });
      break;
    case QAbstractSlider::SliderPageStepAdd:
      Move([page](TDataSet& dataset) { dataset.MoveBy(page); });
      break;
    case QAbstractSlider::SliderPageStepSub:
      Move([page](TDataSet& dataset) { dataset.MoveBy(-page); });
      break;
    case QAbstractSlider::SliderToMinimum:
      JumpTo(0);
      break;
    case QAbstractSlider::SliderToMaximum:
      JumpTo(bar_maximum_);
      break;
    case QAbstractSlider::SliderMove:
      // During the action sliderPosition is already the new place, while value is still the old
      // one.
      JumpTo(verticalScrollBar()->sliderPosition());
      break;
    default:
      return;
  }
  // Read at once, as the timer would fire only after the bar has taken its place.
  UpdateScrollBar();
  // The slider takes its new place from here once this returns; a dragged
  // thumb stays under the mouse.
  QScrollBar* bar = verticalScrollBar();
  if (!bar->isSliderDown()) bar->setSliderPosition(bar_value_);
}

// The vertical part is dropped because the bar's values are record places and would shift the rows
// out of view.
void DataGrid::scrollContentsBy(int dx, int) { QTableView::scrollContentsBy(dx, 0); }

void DataGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
  QTableView::scrollTo(index, hint);
  ApplyScrollBar();
}

void DataGrid::updateGeometries() {
  // The base class sets the bar's range from its own few rows, so the dataset's place goes back on
  // afterwards.
  QTableView::updateGeometries();
  FitRowCapacity();
  ApplyScrollBar();
}

void DataGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  FitRowCapacity();
}

void DataGrid::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // The height comes first, since the capacity is computed from it.
    FitRowHeight();
    FitRowCapacity();
    ApplyColumnWidths();
  }
}

void DataGrid::FitRowHeight() {
  const QFontMetrics metrics(font());
  const int height =
      std::max(metrics.height(), metrics.boundingRect(ThaiStack()).height()) + kCellPadding;
  verticalHeader()->setMinimumSectionSize(height);
  verticalHeader()->setDefaultSectionSize(height);
}

void DataGrid::FitRowCapacity() {
  // A new capacity can add or remove rows, which can make the view update its geometry and come
  // back here.
  if (fitting_) return;
  fitting_ = true;
  model_.SetRowCapacity(VisibleRowCount());
  fitting_ = false;
}

int DataGrid::DefaultColumnWidth(int column) const {
  const QFontMetrics metrics(font());
  TField* field = model_.ColumnField(column);
  // A column whose field was not found is given room for 10 characters.
  const int characters = field != nullptr ? field->DisplayWidth() : 10;
  const QString title = model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  // Digits and Latin capitals are wider than the font's average character.
  const int character = std::max(metrics.averageCharWidth(), metrics.horizontalAdvance('0'));
  // Ten characters of 7 pixels need 70; a title of 90 is wider, and with 6 pixels on both sides
  // the column gets 102.
  return std::max(characters * character, metrics.horizontalAdvance(title)) + 2 * kCellPadding;
}

void DataGrid::ApplyColumnWidths() {
  for (int column = 0; column < model_.columnCount(); ++column) {
    const int width = model_.ShownColumn(column).width;
    setColumnWidth(column, width > 0 ? width : DefaultColumnWidth(column));
  }
}

void DataGrid::wheelEvent(QWheelEvent* event) {
  // Fine wheels send parts of a step of 120, which are summed: three deltas of 50 make 150, that
  // is one notch with 30 left over. Division rounds toward zero, so the rest keeps its sign in
  // both directions.
  wheel_delta_ += event->angleDelta().y();
  const int notches = wheel_delta_ / QWheelEvent::DefaultDeltasPerStep;
  wheel_delta_ -= notches * QWheelEvent::DefaultDeltasPerStep;
  if (notches != 0) {
    // Turning the wheel up gives a positive delta but goes back in the dataset, hence the minus.
    const int distance = -notches * QApplication::wheelScrollLines();
    Move([distance](TDataSet& dataset) { dataset.MoveBy(distance); });
  }
  event->accept();
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && state() != EditingState) {
    if (OnEnterKey) RunUserAction(OnEnterKey);
    // Accepted even without a handler, so that Enter does not go on to the parent, where a dialog
    // would press its default button.
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  if (OnDblClick) RunUserAction(OnDblClick);
}

// Qt asks here which cell a key leads to. For the row keys the dataset moves first and
// FollowDataSet sets the cell, so the answer is the cell that is already current and causes no
// second move.
QModelIndex DataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const int page = VisibleRowCount();
  const bool control = modifiers & Qt::ControlModifier;
  switch (action) {
    case MoveUp:
      Move([](TDataSet& dataset) { dataset.MoveBy(-1); });
      break;
    case MoveDown:
      Move([](TDataSet& dataset) { dataset.MoveBy(1); });
      break;
    case MovePageUp:
      Move([page](TDataSet& dataset) { dataset.MoveBy(-page); });
      break;
    case MovePageDown:
      Move([page](TDataSet& dataset) { dataset.MoveBy(page); });
      break;
    case MoveHome:
    case MoveEnd:
      if (!control) return QTableView::moveCursor(action, modifiers);
      // One past the maximum, because with a maximum of 0 the position 0 would mean First; 1
      // reaches Last.
      JumpTo(action == MoveHome ? 0 : bar_maximum_ + 1);
      break;
    default:
      return QTableView::moveCursor(action, modifiers);
  }
  return currentIndex();
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (following_ || !current.isValid()) return;
  selected_column_ = current.column();
  // Rows are places in the buffer window, so their difference is the number of records to move: a
  // click on row 5 while row 2 is active moves by 3.
  const int distance = current.row() - model_.ActiveRow();
  if (distance != 0) Move([distance](TDataSet& dataset) { dataset.MoveBy(distance); });
}

}  // namespace plat::ui
