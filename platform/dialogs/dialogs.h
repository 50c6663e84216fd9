#pragma once

#include <cstdint>
#include <string>

// The one dialog service of the process: message boxes, Yes/No questions and
// input boxes of the engine and the application all go through it, so that a
// desktop layer can show real windows and tests can answer without a display.
// Texts are code page 874.
namespace plat {

enum class TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of a message box, combined as a set.
enum TMsgDlgBtn : uint16_t {
  mbYes = 1 << 0,
  mbNo = 1 << 1,
  mbOK = 1 << 2,
  mbCancel = 1 << 3,
  mbAbort = 1 << 4,
  mbRetry = 1 << 5,
  mbIgnore = 1 << 6,
};
using TMsgDlgButtons = uint16_t;

// The button that closed a box.
enum TModalResult : int32_t {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
};

// What a save dialog shows and, on OK, the file chosen.
struct TSaveDialog {
  std::string title;
  // Pairs of description and patterns, all separated by "|":
  // "HTML file|*.htm;*.html".
  std::string filter;
  // Added, after a dot, to a name chosen without an extension ("html").
  std::string default_ext;
  // Proposed on entry; the chosen path on OK.
  std::string file_name;
  // Asks before an existing file is chosen.
  bool overwrite_prompt = false;
};

// A font as the font dialog offers and answers it.
struct TFontChoice {
  std::string name;
  int32_t size = 8;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
};

// A colour as 0xRRGGBB.
using TColorRgb = uint32_t;

class DialogService {
 public:
  virtual ~DialogService() = default;

  // Shows a message box with the given buttons and returns the one pressed.
  virtual TModalResult MessageDlg(const std::string& text, TMsgDlgType type,
                                  TMsgDlgButtons buttons) = 0;
  // As MessageDlg, under the window title `title` in place of the one the
  // type gives; a service that shows no titles shows the box as MessageDlg.
  virtual TModalResult TitledMessageDlg(const std::string& text, const std::string& /*title*/,
                                        TMsgDlgType type, TMsgDlgButtons buttons) {
    return MessageDlg(text, type, buttons);
  }
  // Asks for one line of text. `value` holds the proposed text on entry; on
  // true (OK) it holds what was typed, on false (Cancel) it is unchanged.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                          std::string& value) = 0;
  // As InputQuery, but the typed characters are not shown.
  virtual bool PasswordQuery(const std::string& caption, const std::string& prompt,
                             std::string& value) {
    return InputQuery(caption, prompt, value);
  }
  // The save dialog: true (OK) with `dialog.file_name` set, false (Cancel)
  // leaving it unchanged.
  virtual bool SaveDialog(TSaveDialog& dialog) = 0;
  // The font and colour dialogs open on the given value and change it only
  // on true (OK).
  virtual bool FontDialog(TFontChoice& font) = 0;
  virtual bool ColorDialog(TColorRgb& color) = 0;
};

// What a box answers when it is closed without a choice: Cancel when it has
// that button, else No, else OK.
TModalResult ClosedAnswer(TMsgDlgButtons buttons);

// The service installed last; until one is installed, texts go to the
// standard error stream and every box answers as if it were closed.
DialogService& Dialogs();

// Installs `service` (borrowed: it must stay alive while installed) and
// returns the one it replaces; nullptr goes back to the standard error stream.
DialogService* SetDialogs(DialogService* service);

// An information box with an OK button.
void ShowInformation(const std::string& text);
// A confirmation with Yes and No; true when Yes was pressed.
bool AskYesNo(const std::string& text);
// The same under the window title `title`.
bool AskYesNo(const std::string& text, const std::string& title);
// An input box: the typed text, or `default_text` when it was cancelled.
std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& default_text);

}  // namespace plat
