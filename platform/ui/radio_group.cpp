#include "platform/ui/radio_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace plat::ui {

RadioGroup::RadioGroup(QWidget* parent)
    : QGroupBox(parent), buttons_(new QButtonGroup(this)), layout_(new QGridLayout(this)) {
  // The groups were laid out for a font lower than the Thai one: the
  // buttons get the whole height under the title, so that the marks above
  // and below their captions are not cut off.
  layout_->setContentsMargins(6, 0, 6, 0);
  layout_->setVerticalSpacing(0);
  connect(buttons_, &QButtonGroup::idClicked, this, [this] { emit clicked(); });
}

void RadioGroup::SetItems(const QStringList& items) {
  items_ = items;
  Rebuild();
}

void RadioGroup::SetColumns(int columns) {
  columns_ = std::max(columns, 1);
  Rebuild();
}

int RadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void RadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = buttons_->button(index)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked; unchecking needs a pause.
  buttons_->setExclusive(false);
  for (QAbstractButton* button : buttons_->buttons()) button->setChecked(false);
  buttons_->setExclusive(true);
}

void RadioGroup::Rebuild() {
  for (QAbstractButton* button : buttons_->buttons()) {
    buttons_->removeButton(button);
    delete button;
  }
  const int rows = (static_cast<int>(items_.size()) + columns_ - 1) / columns_;
  for (int i = 0; i < items_.size(); ++i) {
    auto* button = new QRadioButton(items_[i], this);
    buttons_->addButton(button, i);
    layout_->addWidget(button, rows == 0 ? 0 : i % rows, rows == 0 ? 0 : i / rows);
  }
}

}  // namespace plat::ui
