#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "platform/data/data_source.h"
#include "platform/ui/data_aware/data_grid_column.h"

namespace plat::ui {

class DataGridModel;

// The grid model's view of its data source: every event of the dataset
// becomes a change of the model's rows or columns.
class DataGridLink : public TDataLink {
 public:
  explicit DataGridLink(DataGridModel& model) : model_(model) {}

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void EditingChanged() override;

 private:
  DataGridModel& model_;
};

// The rows of a data grid are the dataset's buffer window, not a copy of the
// table: the model's link asks for as many record buffers as the grid shows
// rows (SetRowCapacity), the dataset keeps that many consecutive records
// around its current one, and row i of the model is record i of the link's
// window (read by making it the dataset's active record for a moment). A
// large result is therefore never read whole: opening reads one screen,
// Last reads the last screen, and every move reads only the records that
// enter the window. The current record is ActiveRow; the grid scrolls by
// moving the dataset, as the window follows the current record.
//
// Columns are the ones listed (SetColumns) or, without a list, the visible
// fields of the dataset in their order; a column whose field the dataset
// lacks shows empty cells.
class DataGridModel : public QAbstractTableModel {
 public:
  explicit DataGridModel(QObject* parent = nullptr);

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const { return link_.Active() ? link_.DataSet() : nullptr; }
  // Record buffers asked of the dataset (the rows the grid can show).
  void SetRowCapacity(int rows);
  // The current record's row; -1 without records.
  int ActiveRow() const;

  const std::vector<DataGridColumn>& Columns() const { return columns_; }
  void SetColumns(std::vector<DataGridColumn> columns);
  // The shown column's settings and field (nullptr when unbound).
  const DataGridColumn& ShownColumn(int column) const { return shown_[column].column; }
  TField* ColumnField(int column) const { return shown_[column].field; }

  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }

  // After every change of the rows (the window moved or was read again)
  // and after every change of the columns.
  std::function<void()> OnRowsChanged;
  std::function<void()> OnColumnsChanged;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Only the current row takes a value: it puts the dataset into Edit (as
  // the data source allows) and sets the field's text; a failure is shown
  // in an error box and leaves the field as it was.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  friend class DataGridLink;
  struct Shown {
    DataGridColumn column;
    TField* field;
  };

  // Binds the columns to the dataset's fields anew.
  void Rebind();
  // Brings the row count to the window's and repaints every row.
  void RowsChanged();
  void CellsChanged();
  // Reads `read` with row `row` as the dataset's active record.
  QVariant AtRow(int row, const std::function<QVariant()>& read) const;

  DataGridLink link_{*this};
  std::vector<DataGridColumn> columns_;
  std::vector<Shown> shown_;
  int rows_ = 0;
  bool read_only_ = false;
};

}  // namespace plat::ui
