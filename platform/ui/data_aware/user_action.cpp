/*
 * Runs user actions behind a catch, so that a standard exception ends in an error box and a false
 * result. One rule, shared by the whole program, may reword the message, and OnClick sends button
 * clicks down the same path.
 */
#include "platform/ui/data_aware/user_action.h"

#include <QAbstractButton>
#include <exception>
#include <utility>

#include "platform/dialogs/dialogs.h"

namespace plat::ui {
namespace {

// Built on first use, so it can be set or read whatever the order of static initialisation.
ErrorTextRule& Rule() {
  static ErrorTextRule rule;
  return rule;
}

}  // namespace

void SetErrorTextRule(ErrorTextRule rule) { Rule() = std::move(rule); }

bool RunUserAction(const std::function<void()>& action, const FailureHandler& after_box) {
  try {
    action();
    return true;
  } catch (const std::exception& error) {
    Dialogs().MessageDlg(Rule() ? Rule()(error) : std::string(error.what()),
                         TMsgDlgType::mtError, mbOK);
    if (after_box) after_box(error);
    return false;
  }
}

void OnClick(QAbstractButton& button, std::function<void()> action) {
  QObject::connect(&button, &QAbstractButton::clicked, &button,
                   [action = std::move(action)] { RunUserAction(action); });
}

}  // namespace plat::ui
