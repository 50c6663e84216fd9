#pragma once

#include "platform/dialogs/dialogs.h"

namespace plat::ui {

// The dialog service on the desktop: modal Qt boxes over the active window,
// which gets the keyboard back, at the control that had it, when a box closes.
// Installed while it lives, in place of the service installed before it.
// Texts come and go as code page 874; file names as the file system spells
// them.
class QtDialogs : public DialogService {
 public:
  QtDialogs() : previous_(SetDialogs(this)) {}
  ~QtDialogs() override { SetDialogs(previous_); }
  QtDialogs(const QtDialogs&) = delete;
  QtDialogs& operator=(const QtDialogs&) = delete;

  TModalResult MessageDlg(const std::string& text, TMsgDlgType type,
                          TMsgDlgButtons buttons) override;
  TModalResult TitledMessageDlg(const std::string& text, const std::string& title,
                                TMsgDlgType type, TMsgDlgButtons buttons) override;
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override;
  bool PasswordQuery(const std::string& caption, const std::string& prompt,
                     std::string& value) override;
  bool SaveDialog(TSaveDialog& dialog) override;
  bool FontDialog(TFontChoice& font) override;
  bool ColorDialog(TColorRgb& color) override;

 private:
  DialogService* previous_;
};

}  // namespace plat::ui
