/*
 * Stores text as lines and reports edits: Add, Clear and SetText change the list first, then
 * Changed calls OnChange at once or leaves it to the outermost EndUpdate.
 */
#include "engine/sql/sql_lines.h"

namespace rz {

void TRZSQLLines::Add(const std::string& line) {
  lines_.push_back(line);
  Changed();
}

void TRZSQLLines::Clear() {
  if (lines_.empty()) return;
  lines_.clear();
  Changed();
}

std::string TRZSQLLines::Text() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines_[i];
  }
  return text;
}

// A final break adds no empty line: "a\r\n" gives one line, while "a\n\nb" gives three.
void TRZSQLLines::SetText(const std::string& text) {
  lines_.clear();
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines_.push_back(text.substr(start));
      break;
    }
    lines_.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  Changed();
}

void TRZSQLLines::EndUpdate() {
  // An unmatched call does nothing, since the count never drops below zero.
  if (update_count_ > 0 && --update_count_ == 0 && changed_while_updating_) {
    changed_while_updating_ = false;
    if (OnChange) OnChange();
  }
}

void TRZSQLLines::Changed() {
  if (update_count_ > 0) {
    changed_while_updating_ = true;
    return;
  }
  if (OnChange) OnChange();
}

}  // namespace rz
