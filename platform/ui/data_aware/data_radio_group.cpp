/*
 * Shows a field's value as the checked button of a group and writes a chosen item back. Changes of
 * the data arrive through the link at ShowField, which finds the item by its text. A click goes to
 * Choose, which writes if it may and then calls ShowField again, so the buttons follow the field
 * and not the click.
 */
#include "platform/ui/data_aware/data_radio_group.h"

#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

#include "platform/data/field.h"
#include "platform/ui/data_aware/field_text.h"
#include "platform/ui/data_aware/user_action.h"

namespace plat::ui {

DataRadioGroup::DataRadioGroup(QWidget* parent) : QGroupBox(parent) {
  new QGridLayout(this);
  group_.setExclusive(true);
  // idClicked comes from clicks and not from setChecked, so Check does not lead back into Choose.
  connect(&group_, &QButtonGroup::idClicked, this, &DataRadioGroup::Choose);
  link_.OnDataChange = [this] { ShowField(); };
}

void DataRadioGroup::SetItems(const QStringList& items) {
  items_ = items;
  Rebuild();
}

void DataRadioGroup::SetValues(const QStringList& values) {
  values_ = values;
  ShowField();
}

void DataRadioGroup::SetColumns(int columns) {
  // Rebuild divides by this count, so it is at least 1.
  columns_ = std::max(columns, 1);
  Rebuild();
}

QString DataRadioGroup::Value(int index) const {
  if (index < 0 || index >= items_.size()) return {};
  return index < values_.size() ? values_[index] : items_[index];
}

void DataRadioGroup::Rebuild() {
  for (QAbstractButton* button : group_.buttons()) delete button;
  auto* grid = static_cast<QGridLayout*>(layout());
  // Rounds up: 5 items in 2 columns take 3 rows, and item 3 goes to row 0 of column 1.
  const int rows = (static_cast<int>(items_.size()) + columns_ - 1) / columns_;
  for (int i = 0; i < items_.size(); ++i) {
    auto* button = new QRadioButton(items_[i], this);
    group_.addButton(button, i);
    grid->addWidget(button, i % rows, i / rows);
  }
  ShowField();
}

void DataRadioGroup::ShowField() {
  int index = -1;
  if (TField* field = Field()) {
    const QString value = ToQString(field->Text());
    // Stops at the first match, so of two items with equal values the earlier one is checked.
    for (int i = 0; i < items_.size() && index < 0; ++i) {
      if (Value(i) == value) index = i;
    }
  }
  Check(index);
}

void DataRadioGroup::Check(int index) {
  item_index_ = index;
  // An exclusive group cannot have every button unchecked.
  group_.setExclusive(false);
  for (QAbstractButton* button : group_.buttons()) button->setChecked(group_.id(button) == index);
  group_.setExclusive(true);
}

void DataRadioGroup::Choose(int index) {
  TField* field = Field();
  if (field != nullptr && link_.CanModify()) {
    RunUserAction([&] {
      if (link_.Edit()) field->SetText(ToCp874(Value(index)));
    });
  }
  ShowField();
}

}  // namespace plat::ui
