#pragma once

// The log of what a copy of the program did through its screens, one line
// per entry, fields apart by tabs. Each line is written whole by one write
// of an append-only file, so a copy killed at any moment leaves every line
// it wrote and at most none of the next: what the screen confirmed is on
// record before the copy goes on.

#include <string>
#include <vector>

namespace shop_day {

// Entries of the log. "begin" goes before an action's last click; the
// outcome follows it: "done" the screen showed the result, "locked" the
// window's lock message was shown, "refused" the shop's own refusal (stock
// too low), "box" any other box, a fault.
inline constexpr char kBegin[] = "begin";
inline constexpr char kDone[] = "done";
inline constexpr char kLocked[] = "locked";
inline constexpr char kRefused[] = "refused";
inline constexpr char kUnexpectedBox[] = "box";

// Actions: "rent" (slip, member, item, visit), "return" (return slip,
// member, item), "document" (a new document stored with its first line:
// kind, number, item, quantity; the number is the window's provisional one
// until it is done), "line" (kind, number, item, quantity), "start"
// (nothing), "windows" (the number of windows open), "stalled" (the number
// the trade window holds while the copy waits to be killed), "shown" (the
// number of the document the trade window shows on opening, and its lines).
inline constexpr char kRent[] = "rent";
inline constexpr char kReturn[] = "return";
inline constexpr char kDocument[] = "document";
inline constexpr char kLine[] = "line";
inline constexpr char kStart[] = "start";
inline constexpr char kWindows[] = "windows";
inline constexpr char kStalled[] = "stalled";
inline constexpr char kShown[] = "shown";

struct LogEntry {
  std::string entry;   // begin, done, ...
  std::string action;  // rent, return, ...
  std::vector<std::string> fields;

  const std::string& Field(size_t index) const;
};

class ActionLog {
 public:
  // Appends to `path`, made when missing.
  explicit ActionLog(const std::string& path);
  ~ActionLog();
  ActionLog(const ActionLog&) = delete;
  ActionLog& operator=(const ActionLog&) = delete;

  void Write(const std::string& entry, const std::string& action,
             const std::vector<std::string>& fields = {});

 private:
  int file_ = -1;
};

// Every whole line of the log (a line cut short by a kill is left out).
std::vector<LogEntry> ReadActionLog(const std::string& path);

}  // namespace shop_day
