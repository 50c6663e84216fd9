#pragma once

#include <cstdint>
#include <string_view>

// A hook for tests on every change file.h makes to files: a recorder of
// writes and flushes for power-loss tests, or an injector of failures.
namespace plat {

struct FileEvent {
  enum class Kind { kWrite, kSetSize, kFlush, kCreate, kRename, kDelete, kFlushFolder };
  Kind kind = Kind::kWrite;
  // The descriptor of write, size and flush events; -1 for the others.
  int handle = -1;
  // The file of name events (a folder for kFlushFolder; the old name of a
  // rename) and the new name of a rename.
  std::string_view name;
  std::string_view new_name;
  // Where a write starts, or the new size.
  int64_t offset = 0;
  const void* data = nullptr;
  int32_t count = 0;
};

class FileObserver {
 public:
  virtual ~FileObserver() = default;
  // Runs before the change is made; false fails it with EIO.
  virtual bool Allow(const FileEvent& event) = 0;
};

// One observer for the process, nullptr for none; not for use while other
// threads change files.
void SetFileObserver(FileObserver* observer);

}  // namespace plat
