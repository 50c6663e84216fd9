/*
 * Wraps the system's file calls so that changes pass one gate, Allowed, before they reach the
 * disk. The gate first counts down to an injected write failure, then asks the observer, and a
 * refusal looks to the caller like an I/O error. Reads and questions about files skip the gate.
 * Transfers loop until the count is met, the file ends or the system fails, since one call may
 * move fewer bytes than asked. Calls that create or rename durably also flush the containing
 * folder, and helpers save errno across clean-up so the caller sees the first cause.
 */
#include "platform/os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/os/file_observer.h"

namespace plat {
namespace {

// Borrowed, not owned: whoever sets it keeps it alive until it is replaced. It is a plain pointer,
// so setting it must not overlap with file changes on other threads.
FileObserver* observer = nullptr;
// Negative means off. With 2, two writes take it to 1 and 0, the third finds 0, fails and leaves
// -1, so later writes pass again.
std::atomic<int32_t> writes_before_failure{-1};

// Shows the change to the observer and counts writes down to an injected
// failure; false (errno EIO) when the change must fail.
bool Allowed(const FileEvent& event) {
  if (event.kind == FileEvent::Kind::kWrite) {
    int32_t left = writes_before_failure.load();
    // A failed exchange reloads the counter into left, so after the loop left is the value this
    // write itself took down. Two threads therefore cannot both take the 0.
    while (left >= 0 && !writes_before_failure.compare_exchange_weak(left, left - 1)) {
    }
    // An injected failure returns before the observer is asked, so the observer does not see that
    // write.
    if (left == 0) {
      errno = EIO;
      return false;
    }
  }
  if (observer != nullptr && !observer->Allow(event)) {
    errno = EIO;
    return false;
  }
  return true;
}

bool Allowed(FileEvent::Kind kind, int handle, int64_t offset = 0, const void* data = nullptr,
             int32_t count = 0) {
  FileEvent event;
  event.kind = kind;
  event.handle = handle;
  event.offset = offset;
  event.data = data;
  event.count = count;
  return Allowed(event);
}

// The event holds views of the caller's strings, valid only during the call; an observer that
// keeps names must copy them.
bool Allowed(FileEvent::Kind kind, std::string_view name, std::string_view new_name = {}) {
  FileEvent event;
  event.kind = kind;
  event.name = name;
  event.new_name = new_name;
  return Allowed(event);
}

// The result can be opened as a directory: "a/b" gives "a", "/b" gives "/" and a bare "b" gives
// ".".
std::string FolderOf(const std::string& file_name) {
  size_t slash = file_name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file_name.substr(0, slash);
}

}  // namespace

void SetFileObserver(FileObserver* new_observer) { observer = new_observer; }

void FailWritesAfter(int32_t writes) { writes_before_failure = writes; }

int FileCreate(const std::string& name) {
  if (!Allowed(FileEvent::Kind::kCreate, name)) return -1;
  return ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int FileCreateNew(const std::string& name) {
  if (!Allowed(FileEvent::Kind::kCreate, name)) return -1;
  int handle = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // A file whose name may not be durable is removed again, so that a retry is not refused because
  // the file exists. The error is saved first, as close and unlink may overwrite it.
  if (handle >= 0 && !FlushFolderOf(name)) {
    int error = errno;
    ::close(handle);
    ::unlink(name.c_str());
    errno = error;
    return -1;
  }
  return handle;
}

int FileOpen(const std::string& name, FileAccess access) {
  int flags = access == FileAccess::kRead    ? O_RDONLY
              : access == FileAccess::kWrite ? O_WRONLY
                                             : O_RDWR;
  return ::open(name.c_str(), flags | O_CLOEXEC);
}

bool FileClose(int handle) { return handle >= 0 && ::close(handle) == 0; }

// A failure part-way returns the bytes read so far, so a short count alone does not tell the end
// of the file from an error.
int32_t FileRead(int handle, void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t done = 0;
  while (done < count) {
    ssize_t n =
        ::read(handle, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int32_t FileWrite(int handle, const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  // Moving by 0 from the current position only asks where the write will land, which the event
  // needs. The observer gets one event for the whole request, however many system calls it takes.
  if (!Allowed(FileEvent::Kind::kWrite, handle, ::lseek(handle, 0, SEEK_CUR), buffer, count)) {
    return 0;
  }
  int32_t done = 0;
  while (done < count) {
    ssize_t n =
        ::write(handle, static_cast<const char*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

// Leaves the descriptor's own position alone, so callers sharing it do not disturb each other.
// Unlike FileRead, an error after some bytes returns -1 and drops the partial count.
int32_t FileReadAt(int handle, void* buffer, int64_t offset, int32_t count) {
  if (offset < 0 || count < 0) {
    errno = EINVAL;
    return -1;
  }
  int32_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(handle, static_cast<char*>(buffer) + done,
                        static_cast<size_t>(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int32_t FileReadAtInto(int handle, std::span<uint8_t* const> buffers, int32_t each_size,
                       int64_t offset) {
  // Multiplied in 64 bits so that the limit below is tested on the true total; the running count
  // is a 32-bit number.
  const int64_t total = static_cast<int64_t>(buffers.size()) * each_size;
  if (offset < 0 || each_size <= 0 || total > INT32_MAX) {
    errno = EINVAL;
    return -1;
  }
  // The system takes at most IOV_MAX pieces in one call, so a longer list is read in several
  // rounds.
  std::vector<iovec> pieces(std::min<size_t>(buffers.size(), IOV_MAX));
  int32_t done = 0;
  while (done < total) {
    // The pieces from where the last read stopped, which may be mid-buffer.
    const size_t first = static_cast<size_t>(done / each_size);
    const size_t count = std::min(pieces.size(), buffers.size() - first);
    for (size_t i = 0; i < count; ++i) {
      // With buffers of 4 bytes and 6 done, first is 1 and skip is 2: the read goes on at the
      // third byte of the second buffer, with 2 bytes left there.
      const int32_t skip = i == 0 ? done % each_size : 0;
      pieces[i] = {buffers[first + i] + skip, static_cast<size_t>(each_size - skip)};
    }
    ssize_t n = ::preadv(handle, pieces.data(), static_cast<int>(count), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

// Not atomic: when it fails part-way, the bytes already written stay in the file.
bool FileWriteAt(int handle, const void* buffer, int64_t offset, int32_t count) {
  if (offset < 0 || count < 0) {
    errno = EINVAL;
    return false;
  }
  if (!Allowed(FileEvent::Kind::kWrite, handle, offset, buffer, count)) return false;
  int32_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(handle, static_cast<const char*>(buffer) + done,
                         static_cast<size_t>(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<int32_t>(n);
  }
  return true;
}

int64_t FileSeek(int handle, int64_t offset, SeekOrigin origin) {
  int whence = origin == SeekOrigin::kBeginning ? SEEK_SET
               : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                : SEEK_END;
  return ::lseek(handle, offset, whence);
}

int64_t FileSize(int handle) {
  struct stat st;
  return ::fstat(handle, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

int64_t FileModifiedNs(int handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool FileTruncate(int handle, int64_t size) {
  if (size < 0) {
    errno = EINVAL;
    return false;
  }
  return Allowed(FileEvent::Kind::kSetSize, handle, size) &&
         ::ftruncate(handle, size) == 0;
}

bool FileSetSize(int handle, int64_t size) {
  const int64_t old_size = FileSize(handle);
  // Shrinking, an unchanged size, a negative size and an unreadable old size go this way; only
  // real growth needs space reserved.
  if (old_size < 0 || size <= old_size) return FileTruncate(handle, size);
  if (!Allowed(FileEvent::Kind::kSetSize, handle, size)) return false;
  // Reserves just the added part: from 4096 to 10000 it asks for 5904 bytes at 4096. The call
  // returns its error instead of setting errno, hence the copy below.
  const int error = ::posix_fallocate(handle, old_size, size - old_size);
  if (error == 0) return true;
  if (error != EOPNOTSUPP && error != EINVAL) {
    errno = error;
    return false;
  }
  // Reached when the file system cannot reserve space; the file then grows without it. The direct
  // call keeps the observer from being asked twice about one change.
  return ::ftruncate(handle, size) == 0;
}

bool FileFlush(int handle) {
  return Allowed(FileEvent::Kind::kFlush, handle) && ::fsync(handle) == 0;
}

// Reports the same event kind as FileFlush, so an observer cannot tell the two apart.
bool FileFlushData(int handle) {
  return Allowed(FileEvent::Kind::kFlush, handle) && ::fdatasync(handle) == 0;
}

bool FileDelete(const std::string& name) {
  return Allowed(FileEvent::Kind::kDelete, name) && ::unlink(name.c_str()) == 0;
}

bool FileRename(const std::string& from, const std::string& to) {
  if (!Allowed(FileEvent::Kind::kRename, from, to) ||
      std::rename(from.c_str(), to.c_str()) != 0) {
    return false;
  }
  // The new name's folder is flushed first. False from here means the rename has happened but may
  // not be durable. Folders are compared as text, so two spellings of one folder only cost an
  // extra flush.
  return FlushFolderOf(to) && (FolderOf(from) == FolderOf(to) || FlushFolderOf(from));
}

bool FlushFolderOf(const std::string& file_name) {
  const std::string folder = FolderOf(file_name);
  if (!Allowed(FileEvent::Kind::kFlushFolder, folder)) return false;
  int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return false;
  bool flushed = ::fsync(handle) == 0;
  int error = errno;
  ::close(handle);
  errno = error;
  return flushed;
}

// stat follows symbolic links, so a link whose target is gone counts as not existing.
bool FileExists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

bool RegularFileExists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileWritable(const std::string& name) { return ::access(name.c_str(), W_OK) == 0; }

int64_t FileSizeOf(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a, b;
  // Inode numbers are unique only within one file system, so the device must match too.
  return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string TempPath() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, so the path has a last character to look at below.
  std::string path = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

std::string CreateUniqueFile(const std::string& folder, const std::string& prefix) {
  std::string pattern = folder + prefix + "XXXXXX";
  // mkstemp writes the chosen name over the six X's, so it needs a writable, zero-terminated copy.
  // The folder is joined as it is and must end with "/".
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int handle = ::mkstemp(name.data());
  if (handle < 0) return "";
  ::close(handle);
  return name.data();
}

}  // namespace plat
