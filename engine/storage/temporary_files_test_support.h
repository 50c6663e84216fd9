#pragma once

// For tests of what the engine's temporary files hold. Not part of the
// library.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace rz::testing {

// Whether a file this process holds open, unlinked as the engine's
// temporary files are, contains the bytes.
inline bool OpenTemporaryFilesHold(const std::string& bytes) {
  namespace fs = std::filesystem;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string link = fs::read_symlink(entry.path(), error).string();
    if (error || !link.ends_with(" (deleted)")) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string contents{std::istreambuf_iterator<char>(file), {}};
    if (contents.find(bytes) != std::string::npos) return true;
  }
  return false;
}

}  // namespace rz::testing
