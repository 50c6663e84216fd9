/*
 * Records each dialog first and then answers it from the front of the queue for its kind. Message
 * boxes have their own path because their fallback depends on the buttons shown; the others share
 * Answer, where an empty queue means cancel.
 */
#include "platform/dialogs/headless_dialogs.h"

namespace plat {
namespace {

// Records a dialog and takes its scripted answer: true with `value` set when
// the next queued answer is a value, false when it is nullopt or none is left.
template <typename T>
bool Answer(std::vector<HeadlessDialogs::Shown>& boxes, const std::string& text,
            std::deque<std::optional<T>>& answers, T& value) {
  // Recorded before the queue is consulted, so cancelled dialogs show up in Boxes() too.
  boxes.push_back({text, TMsgDlgType::mtCustom, 0, {}});
  if (answers.empty()) return false;
  // Moved out first, since pop_front destroys the element.
  std::optional<T> answer = std::move(answers.front());
  answers.pop_front();
  // A nullopt is used up like any other answer, and `value` keeps what the caller proposed.
  if (!answer) return false;
  value = std::move(*answer);
  return true;
}

}  // namespace

TModalResult HeadlessDialogs::MessageDlg(const std::string& text, TMsgDlgType type,
                                         TMsgDlgButtons buttons) {
  return TitledMessageDlg(text, std::string(), type, buttons);
}

TModalResult HeadlessDialogs::TitledMessageDlg(const std::string& text, const std::string& title,
                                               TMsgDlgType type, TMsgDlgButtons buttons) {
  boxes_.push_back({text, type, buttons, title});
  if (answers_.empty()) return ClosedAnswer(buttons);
  TModalResult answer = answers_.front();
  answers_.pop_front();
  return answer;
}

bool HeadlessDialogs::InputQuery(const std::string&, const std::string& prompt,
                                 std::string& value) {
  return Answer(boxes_, prompt, inputs_, value);
}

bool HeadlessDialogs::SaveDialog(TSaveDialog& dialog) {
  return Answer(boxes_, dialog.title, inputs_, dialog.file_name);
}

bool HeadlessDialogs::FontDialog(TFontChoice& font) {
  // The record copies the name before `font` is overwritten, so it shows the font offered, not the
  // one chosen.
  return Answer(boxes_, font.name, fonts_, font);
}

bool HeadlessDialogs::ColorDialog(TColorRgb& color) {
  // A colour has no text to record, so Texts() gets an empty entry for it.
  return Answer(boxes_, std::string(), colors_, color);
}

std::vector<std::string> HeadlessDialogs::Texts() const {
  std::vector<std::string> texts;
  for (const Shown& box : boxes_) texts.push_back(box.text);
  return texts;
}

}  // namespace plat
