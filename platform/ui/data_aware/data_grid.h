#pragma once

#include <QTableView>
#include <QTimer>
#include <functional>
#include <vector>

#include "platform/data/data_source.h"
#include "platform/ui/data_aware/data_grid_column.h"
#include "platform/ui/data_aware/data_grid_model.h"
#include "platform/ui/data_aware/user_action.h"

namespace plat::ui {

// A grid of the records of a data source. It shows the dataset's buffer
// window (see DataGridModel): as many records as whole rows fit, the current
// record highlighted in the selected column. The current record follows the
// dataset, and the dataset follows the grid: a click on a row, the arrow and
// page keys, Ctrl+Home and Ctrl+End, the mouse wheel and the vertical scroll
// bar all move the dataset (posting a pending edit, as every move does).
// The scroll bar shows RecNo of RecordCount; both are read once the events
// of a change are handled, so showing the first screen reads no more than
// that screen. A dataset that cannot tell them gets a bar of three places:
// first, somewhere between, last.
//
// Rows are as high as the font's Thai marks above and below a line need.
// Errors of the moves and edits that the user starts are shown in an error
// box (RunUserAction) and never reach the caller's event loop.
class DataGrid : public QTableView {
  Q_OBJECT

 public:
  explicit DataGrid(QWidget* parent = nullptr);

  TDataSource* DataSource() const { return model_.DataSource(); }
  void SetDataSource(TDataSource* source) { model_.SetDataSource(source); }
  const std::vector<DataGridColumn>& Columns() const { return model_.Columns(); }
  // Empty: the visible fields of the dataset.
  void SetColumns(std::vector<DataGridColumn> columns) { model_.SetColumns(std::move(columns)); }
  // A read-only grid never edits a cell; otherwise a cell of the current
  // row is edited on a double click or a typed key when its column, its
  // field and the dataset allow it.
  bool ReadOnly() const { return model_.ReadOnly(); }
  void SetReadOnly(bool read_only);
  // The current column among the shown ones.
  int SelectedIndex() const { return selected_column_; }
  void SetSelectedIndex(int column);
  // The current column's field; nullptr without one.
  TField* SelectedField() const;
  // Whole rows that fit: the records the grid asks the dataset to buffer.
  int VisibleRowCount() const;

  // A click on a cell (after the dataset moved to its row), with the shown
  // column's index.
  std::function<void(int column)> OnCellClick;
  std::function<void()> OnDblClick;
  // Enter or Return pressed while no cell is being edited.
  std::function<void()> OnEnterKey;
  // After the box of a move the user started that failed, with the
  // failure (a record that could not be read, a lock given up on): without
  // it the view stays where the dataset is.
  FailureHandler OnMoveFailed;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  // The rows never scroll inside the view: the scroll bar moves the dataset.
  void scrollContentsBy(int dx, int dy) override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void updateGeometries() override;
  void verticalScrollbarAction(int action) override;

 private:
  // Moves the dataset (MoveBy, First, Last, to a RecNo) as the user asked.
  void Move(const std::function<void(TDataSet&)>& move);
  // The view's current cell becomes the dataset's current record in the
  // selected column.
  void FollowDataSet();
  // Reads RecNo and RecordCount into the bar's place; ApplyScrollBar puts
  // the place last read back on the bar after the view set it.
  void UpdateScrollBar();
  void ApplyScrollBar();
  // The bar moved to `position` by the user.
  void JumpTo(int position);
  void FitRowHeight();
  void FitRowCapacity();
  void ApplyColumnWidths();
  int DefaultColumnWidth(int column) const;

  DataGridModel model_;
  QTimer scroll_bar_update_;
  int selected_column_ = 0;
  bool following_ = false;
  bool fitting_ = false;
  int wheel_delta_ = 0;
  // The bar's place: record numbers from 0 when counted, else 0 (first),
  // 1 (between) and 2 (last).
  bool bar_counted_ = false;
  int bar_maximum_ = 0;
  int bar_value_ = 0;
};

}  // namespace plat::ui
