/*
 * Appends lines straight to a file descriptor and later reads them back by scanning the folder for
 * an extension, so writers and readers share nothing but the files.
 */
#include "tests/torture/side_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace rz::torture {

SideLog::SideLog(const std::string& folder, const std::string& name, const std::string& extension)
    : fd_(::open((folder + "/" + name + extension).c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644)) {}

SideLog::~SideLog() { ::close(fd_); }

void SideLog::Append(const std::string& txn) {
  // Key and newline leave in one unbuffered write, so no part waits in process memory.
  const std::string line = txn + "\n";
  (void)!::write(fd_, line.data(), line.size());
}

std::vector<std::string> ReadLogLines(const std::string& folder, const std::string& extension) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // The path's extension includes its dot, so callers pass ".log", not "log".
    if (entry.path().extension() != extension) continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) lines.push_back(line);
    }
  }
  return lines;
}

std::set<std::string> ReadSideLogs(const std::string& folder) {
  const std::vector<std::string> lines = ReadLogLines(folder, ".log");
  return {lines.begin(), lines.end()};
}

void RemoveLogs(const std::string& folder, const std::string& extension) {
  // Collected first, because whether a running directory iterator notices removals is unspecified.
  std::vector<std::filesystem::path> logs;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == extension) logs.push_back(entry.path());
  }
  for (const auto& log : logs) std::filesystem::remove(log);
}

}  // namespace rz::torture
