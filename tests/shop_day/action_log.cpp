/*
 * Writes log entries as tab-separated lines and reads them back. Write joins an entry into one
 * line and appends it with a single write call; ReadActionLog cuts the text at line ends, then at
 * tabs, to rebuild the entries.
 */
#include "tests/shop_day/action_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace shop_day {

// An index past the end gives a shared empty string, so callers may ask for fields a line lacks.
const std::string& LogEntry::Field(size_t index) const {
  static const std::string kNone;
  return index < fields.size() ? fields[index] : kNone;
}

ActionLog::ActionLog(const std::string& path)
    : file_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {
  if (file_ < 0) throw std::runtime_error("cannot open the action log " + path);
}

ActionLog::~ActionLog() { ::close(file_); }

void ActionLog::Write(const std::string& entry, const std::string& action,
                      const std::vector<std::string>& fields) {
  std::string line = entry + '\t' + action;
  for (const std::string& field : fields) line += '\t' + field;
  // A box's text may run over lines; the log keeps one line per entry.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  line += '\n';
  // A short write counts as a failure too.
  if (::write(file_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    throw std::runtime_error("cannot write the action log");
  }
}

std::vector<LogEntry> ReadActionLog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  std::vector<LogEntry> entries;
  size_t start = 0;
  // Text after the last line end is not taken.
  for (size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    std::vector<std::string> parts;
    std::stringstream line(text.substr(start, end - start));
    // An empty last field yields no part; Field still reports it as empty.
    for (std::string part; std::getline(line, part, '\t');) parts.push_back(part);
    if (parts.size() < 2) continue;
    entries.push_back({parts[0], parts[1], {parts.begin() + 2, parts.end()}});
  }
  return entries;
}

}  // namespace shop_day
