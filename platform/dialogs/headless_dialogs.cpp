#include "platform/dialogs/headless_dialogs.h"

namespace plat {

TModalResult HeadlessDialogs::MessageDlg(const std::string& text, TMsgDlgType type,
                                         TMsgDlgButtons buttons) {
  boxes_.push_back({text, type, buttons});
  if (answers_.empty()) return ClosedAnswer(buttons);
  TModalResult answer = answers_.front();
  answers_.pop_front();
  return answer;
}

bool HeadlessDialogs::InputQuery(const std::string&, const std::string& prompt,
                                 std::string& value) {
  boxes_.push_back({prompt, TMsgDlgType::mtCustom, 0});
  if (inputs_.empty()) return false;
  std::optional<std::string> input = std::move(inputs_.front());
  inputs_.pop_front();
  if (!input) return false;
  value = std::move(*input);
  return true;
}

std::vector<std::string> HeadlessDialogs::Texts() const {
  std::vector<std::string> texts;
  for (const Shown& box : boxes_) texts.push_back(box.text);
  return texts;
}

}  // namespace plat
