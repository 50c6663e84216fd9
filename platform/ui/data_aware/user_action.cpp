#include "platform/ui/data_aware/user_action.h"

#include <QAbstractButton>
#include <exception>
#include <utility>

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

void OnClick(QAbstractButton& button, std::function<void()> action) {
  QObject::connect(&button, &QAbstractButton::clicked, &button,
                   [action = std::move(action)] { RunUserAction(action); });
}

}  // namespace plat::ui
