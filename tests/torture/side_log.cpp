#include "tests/torture/side_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace rz::torture {

SideLog::SideLog(const std::string& folder, const std::string& name)
    : fd_(::open((folder + "/" + name + ".log").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644)) {}

SideLog::~SideLog() { ::close(fd_); }

void SideLog::Append(const std::string& txn) {
  const std::string line = txn + "\n";
  (void)!::write(fd_, line.data(), line.size());
}

std::set<std::string> ReadSideLogs(const std::string& folder) {
  std::set<std::string> acknowledged;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".log") continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) acknowledged.insert(line);
    }
  }
  return acknowledged;
}

}  // namespace rz::torture
