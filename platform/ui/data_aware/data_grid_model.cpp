/*
 * Presents the dataset's buffer window as a Qt table model. Link events come in through
 * DataGridLink: opening, closing or a new layout rebuilds the columns in Rebind, a change of the
 * records adjusts the row count in RowsChanged, and the others just refresh the cells. Model rows
 * are places in the window and not record numbers, so AtRow points the link at a row for the time
 * of a read. rows_ is the count the view has been told, which can differ from the link's count
 * until RowsChanged runs.
 */
#include "platform/ui/data_aware/data_grid_model.h"

#include <algorithm>

#include "platform/data/dataset.h"
#include "platform/ui/data_aware/field_text.h"
#include "platform/ui/data_aware/user_action.h"

namespace plat::ui {

// shown_ keeps pointers to the dataset's fields, so they are looked up again when the dataset
// opens or closes.
void DataGridLink::ActiveChanged() { model_.Rebind(); }

void DataGridLink::DataSetChanged() { model_.RowsChanged(); }

void DataGridLink::LayoutChanged() { model_.Rebind(); }

void DataGridLink::RecordChanged(TField*) { model_.CellsChanged(); }

// The flags of the current row's cells depend on the state.
void DataGridLink::EditingChanged() { model_.CellsChanged(); }

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataGridModel::SetDataSource(TDataSource* source) {
  link_.SetDataSource(source);
  // An open dataset reads the records of the new link's window after the
  // link became active, without telling it.
  RowsChanged();
}

void DataGridModel::SetRowCapacity(int rows) {
  // The grid calls this on each resize; an unchanged capacity must not cause a refresh.
  if (rows == link_.BufferCount()) return;
  link_.SetBufferCount(rows);
  // The dataset reads the records the larger window needs without telling
  // its links.
  RowsChanged();
}

// The place of the current record in the window, or -1 when there are no rows.
int DataGridModel::ActiveRow() const { return rows_ > 0 ? link_.ActiveRecord() : -1; }

void DataGridModel::SetColumns(std::vector<DataGridColumn> columns) {
  columns_ = std::move(columns);
  Rebind();
}

void DataGridModel::Rebind() {
  beginResetModel();
  shown_.clear();
  TDataSet* dataset = DataSet();
  if (!columns_.empty()) {
    for (const DataGridColumn& column : columns_) {
      if (!column.visible) continue;
      // A column whose field is not found stays, with a null field: it keeps its heading and its
      // cells are empty.
      shown_.push_back({column, dataset ? dataset->FindField(column.field_name) : nullptr});
    }
  } else if (dataset != nullptr) {
    for (int32_t i = 0; i < dataset->FieldCount(); ++i) {
      TField* field = dataset->Fields()[i];
      if (!field->Visible()) continue;
      shown_.push_back({DataGridColumn(field->FieldName()), field});
    }
  }
  rows_ = link_.RecordCount();
  endResetModel();
  // Called after the reset, so that the new columns are in place. The widths come first, then the
  // rows, since the reset has cleared the view's current cell and the grid must set it again.
  if (OnColumnsChanged) OnColumnsChanged();
  if (OnRowsChanged) OnRowsChanged();
}

void DataGridModel::RowsChanged() {
  const int rows = link_.RecordCount();
  // Only the count is matched, at the end of the table: from 5 to 8 rows, rows 5 to 7 are
  // inserted. Records may have shifted inside the window as well, which the refresh of the cells
  // below covers.
  if (rows > rows_) {
    beginInsertRows({}, rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
  } else if (rows < rows_) {
    beginRemoveRows({}, rows, rows_ - 1);
    rows_ = rows;
    endRemoveRows();
  }
  CellsChanged();
  if (OnRowsChanged) OnRowsChanged();
}

void DataGridModel::CellsChanged() {
  if (rows_ > 0 && !shown_.empty()) {
    emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(shown_.size()) - 1));
  }
}

int DataGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int DataGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

// Fields read from the link's active record, so that is switched to the row, read and switched
// back. The row is checked against the link's own count, as the view may still ask for rows that
// have gone.
QVariant DataGridModel::AtRow(int row, const std::function<QVariant()>& read) const {
  if (row < 0 || row >= link_.RecordCount()) return {};
  DataGridLink& link = const_cast<DataGridLink&>(link_);
  const int active = link.ActiveRecord();
  link.SetActiveRecord(row);
  QVariant value;
  // Painting has no one to tell of a failed read: the cell stays empty.
  try {
    value = read();
  } catch (const std::exception&) {
  }
  // Runs after a failed read too; otherwise painting a cell would leave another record active.
  link.SetActiveRecord(active);
  return value;
}

namespace {

Qt::Alignment AlignmentOf(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify:
      return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::taCenter:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

QVariant DataGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() >= columnCount()) return {};
  const Shown& shown = shown_[index.column()];
  if (shown.field == nullptr) return {};
  TField& field = *shown.field;
  switch (role) {
    case Qt::DisplayRole:
      return AtRow(index.row(),
                   [&] { return QVariant(FieldDisplayText(field, shown.column.display_format)); });
    case Qt::EditRole:
      return AtRow(index.row(), [&] { return QVariant(ToQString(field.Text())); });
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(AlignmentOf(field.Alignment()));
    default:
      return {};
  }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const Shown& shown = shown_[section];
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(shown.column.title_alignment);
  if (role != Qt::DisplayRole) return {};
  if (!shown.column.caption.isEmpty()) return shown.column.caption;
  // Without a caption the field's label is the heading, and without a field the name the column
  // was given.
  return ToQString(shown.field ? shown.field->DisplayLabel() : shown.column.field_name);
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  // Editing is limited to the active row because setData writes through the field to the current
  // record.
  if (!index.isValid() || index.row() != ActiveRow()) return flags;
  const Shown& shown = shown_[index.column()];
  // The dataset is already being edited, or the data source lets typing start an edit.
  const bool can_start = link_.Editing() || link_.DataSource()->AutoEdit();
  if (!read_only_ && !shown.column.read_only && !link_.ReadOnly() && shown.field != nullptr &&
      shown.field->CanModify() && can_start) {
    flags |= Qt::ItemIsEditable;
  }
  return flags;
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // The flags are asked again, since the state can have changed after the editor was opened.
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  TField* field = shown_[index.column()].field;
  bool stored = false;
  RunUserAction([&] {
    if (!link_.Edit()) return;
    field->SetText(ToCp874(value.toString()));
    // Reached only when the edit was open and SetText did not throw, so in the other cases the
    // caller gets false.
    stored = true;
  });
  return stored;
}

}  // namespace plat::ui
