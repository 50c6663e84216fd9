/*
 * Calls the hook first, so choices it changes appear in the popup.
 */
#include "platform/ui/combo_box.h"

namespace plat::ui {

void ComboBox::showPopup() {
  if (OnDropDown) OnDropDown();
  QComboBox::showPopup();
}

}  // namespace plat::ui
