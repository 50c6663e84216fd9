/*
 * Routes message boxes, questions and input boxes through one process-wide service pointer,
 * falling back to a service that writes to standard error. The helpers fetch the service through
 * Dialogs() on each call, so a replacement takes effect with the next box. SetDialogs returns the
 * replaced pointer, which lets nested users put it back in reverse order.
 */
#include "platform/dialogs/dialogs.h"

#include <iostream>

namespace plat {
namespace {

// Keeps messages visible when no desktop is running; nobody can answer, so
// every box counts as closed.
class StandardErrorDialogs : public DialogService {
 public:
  TModalResult MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons buttons) override {
    std::cerr << text << '\n';
    return ClosedAnswer(buttons);
  }
  bool InputQuery(const std::string&, const std::string& prompt, std::string&) override {
    std::cerr << prompt << '\n';
    return false;
  }
  bool SaveDialog(TSaveDialog&) override { return false; }
  bool FontDialog(TFontChoice&) override { return false; }
  bool ColorDialog(TColorRgb&) override { return false; }
};

StandardErrorDialogs standard_error_dialogs;
DialogService* current_service = nullptr;

}  // namespace

TModalResult ClosedAnswer(TMsgDlgButtons buttons) {
  // The order matters: mbYes | mbNo has no Cancel, so a closed AskYesNo gets mrNo and returns
  // false.
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbNo) return mrNo;
  return mrOk;
}

DialogService& Dialogs() {
  return current_service != nullptr ? *current_service : standard_error_dialogs;
}

DialogService* SetDialogs(DialogService* service) {
  DialogService* previous = current_service;
  current_service = service;
  return previous;
}

void ShowInformation(const std::string& text) {
  Dialogs().MessageDlg(text, TMsgDlgType::mtInformation, mbOK);
}

bool AskYesNo(const std::string& text) {
  return Dialogs().MessageDlg(text, TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
}

bool AskYesNo(const std::string& text, const std::string& title) {
  return Dialogs().TitledMessageDlg(text, title, TMsgDlgType::mtConfirmation, mbYes | mbNo) ==
         mrYes;
}

std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& default_text) {
  std::string value = default_text;
  // The service edits a copy, and a cancel returns default_text whatever happened to that copy.
  return Dialogs().InputQuery(caption, prompt, value) ? value : default_text;
}

}  // namespace plat
