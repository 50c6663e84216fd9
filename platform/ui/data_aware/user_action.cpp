#include "platform/ui/data_aware/user_action.h"

#include <exception>

#include "platform/dialogs/dialogs.h"

namespace plat::ui {

bool RunUserAction(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& error) {
    Dialogs().MessageDlg(error.what(), TMsgDlgType::mtError, mbOK);
    return false;
  }
}

}  // namespace plat::ui
