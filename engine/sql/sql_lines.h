#pragma once

// The SQL text of a query as lines, the way a form or a window builds it
// (Clear, then one Add per line). Every change notifies the owner once;
// changes between BeginUpdate and EndUpdate notify once, at the end.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rz {

class TRZSQLLines {
 public:
  using TChangeEvent = std::function<void()>;

  int32_t Count() const { return static_cast<int32_t>(lines_.size()); }
  const std::string& operator[](int32_t index) const { return lines_.at(index); }
  void Add(const std::string& line);
  void Clear();
  // The lines joined by line breaks (none after the last), so parse errors
  // count lines as the list does.
  std::string Text() const;
  // Splits at "\r\n", "\n" or "\r"; one notification.
  void SetText(const std::string& text);
  void BeginUpdate() { ++update_count_; }
  void EndUpdate();

  TChangeEvent OnChange;

 private:
  void Changed();

  std::vector<std::string> lines_;
  int32_t update_count_ = 0;
  bool changed_while_updating_ = false;
};

}  // namespace rz
