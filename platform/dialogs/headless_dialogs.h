#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"

namespace plat {

// The dialog service for tests: installed while it lives (in place of the one
// installed before it), it records every box and answers from scripted
// answers in order; when none is left a box answers as if it were closed
// and an input box or a dialog as if it were cancelled. Input boxes,
// password prompts and save dialogs take their answers from one queue of
// texts; a save dialog is recorded with its title.
class HeadlessDialogs : public DialogService {
 public:
  struct Shown {
    std::string text;  // the message, or the prompt of an input box
    TMsgDlgType type;
    TMsgDlgButtons buttons;  // 0 for an input box
    std::string title;       // a box's own title; empty: the type's
  };

  HeadlessDialogs() : previous_(SetDialogs(this)) {}
  ~HeadlessDialogs() override { SetDialogs(previous_); }
  HeadlessDialogs(const HeadlessDialogs&) = delete;
  HeadlessDialogs& operator=(const HeadlessDialogs&) = delete;

  // The next message box answers `answer`.
  void QueueAnswer(TModalResult answer) { answers_.push_back(answer); }
  // The next input box answers OK with `text`, or Cancel for nullopt.
  void QueueInput(std::optional<std::string> text) { inputs_.push_back(std::move(text)); }
  // The next font or colour dialog answers OK with the value, or Cancel for nullopt.
  void QueueFont(std::optional<TFontChoice> font) { fonts_.push_back(std::move(font)); }
  void QueueColor(std::optional<TColorRgb> color) { colors_.push_back(color); }

  TModalResult MessageDlg(const std::string& text, TMsgDlgType type,
                          TMsgDlgButtons buttons) override;
  TModalResult TitledMessageDlg(const std::string& text, const std::string& title,
                                TMsgDlgType type, TMsgDlgButtons buttons) override;
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override;
  bool SaveDialog(TSaveDialog& dialog) override;
  bool FontDialog(TFontChoice& font) override;
  bool ColorDialog(TColorRgb& color) override;

  const std::vector<Shown>& Boxes() const { return boxes_; }
  // The texts of the boxes shown, in order.
  std::vector<std::string> Texts() const;

 private:
  DialogService* previous_;
  std::deque<TModalResult> answers_;
  std::deque<std::optional<std::string>> inputs_;
  std::deque<std::optional<TFontChoice>> fonts_;
  std::deque<std::optional<TColorRgb>> colors_;
  std::vector<Shown> boxes_;
};

}  // namespace plat
