#pragma once

#include <QComboBox>
#include <functional>

namespace plat::ui {

// A choice list that tells when its list is about to drop down, so that a
// window can read the choices afresh from rows other windows or copies may
// have added since it opened.
class ComboBox : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;

  // Runs before the list shows, by mouse or key alike.
  std::function<void()> OnDropDown;

  void showPopup() override;
};

}  // namespace plat::ui
