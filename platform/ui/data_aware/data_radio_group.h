#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

#include "platform/ui/data_aware/field_data_link.h"

namespace plat::ui {

// A group of radio buttons over one field of the current record. Item i
// stands for Values()[i], or for its caption when Values has no entry i;
// the checked item is the one whose value equals the field's text
// (ItemIndex -1 and none checked when none does). Choosing an item writes
// its value into the field at once, after putting the dataset into Edit
// when the data source allows; a refused choice, or one on a read-only
// group, field or dataset, goes back to the field's item. Items fill
// Columns() columns from top to bottom.
class DataRadioGroup : public QGroupBox, public FieldBinding {
  Q_OBJECT

 public:
  explicit DataRadioGroup(QWidget* parent = nullptr);

  bool ReadOnly() const { return link_.ReadOnly(); }
  void SetReadOnly(bool read_only) { link_.SetReadOnly(read_only); }

  const QStringList& Items() const { return items_; }
  void SetItems(const QStringList& items);
  const QStringList& Values() const { return values_; }
  void SetValues(const QStringList& values);
  int Columns() const { return columns_; }
  void SetColumns(int columns);
  int ItemIndex() const { return item_index_; }
  // The value item `index` stands for.
  QString Value(int index) const;

 private:
  void Rebuild();
  void ShowField();
  void Check(int index);
  void Choose(int index);

  QButtonGroup group_;
  QStringList items_;
  QStringList values_;
  int columns_ = 1;
  int item_index_ = -1;
};

}  // namespace plat::ui
