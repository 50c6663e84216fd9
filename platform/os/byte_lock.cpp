#include "platform/os/byte_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plat {
namespace {

struct HeldRange {
  int64_t offset;
  int64_t count;
  int fd;
};

using FileKey = std::pair<dev_t, ino_t>;

// What a descriptor refers to: its file and whether it may only read.
struct Descriptor {
  FileKey key;
  bool read_only;
};

// The ranges this process holds, per file: the kernel grants a second lock
// of a held byte to the descriptor that holds it, so re-entry and overlap
// inside the process are refused here. A descriptor's file and access mode
// are learnt at its first call and kept until ForgetLocks, which the owner
// calls before closing it: a lock call then costs no status call of its own.
class HeldRangeTable {
 public:
  std::mutex& Mutex() { return mutex_; }
  std::vector<HeldRange>& RangesOf(const FileKey& key) { return ranges_[key]; }
  // Under Mutex(); false when the descriptor is not open.
  bool DescriptorOf(int fd, Descriptor& descriptor) {
    auto known = descriptors_.find(fd);
    if (known != descriptors_.end()) {
      descriptor = known->second;
      return true;
    }
    struct stat st;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fstat(fd, &st) != 0) return false;
    descriptor = {{st.st_dev, st.st_ino}, (flags & O_ACCMODE) == O_RDONLY};
    descriptors_.emplace(fd, descriptor);
    return true;
  }
  void ForgetDescriptor(int fd) {
    descriptors_.erase(fd);
    for (auto it = ranges_.begin(); it != ranges_.end();) {
      std::erase_if(it->second, [fd](const HeldRange& r) { return r.fd == fd; });
      it = it->second.empty() ? ranges_.erase(it) : std::next(it);
    }
  }

 private:
  std::mutex mutex_;
  std::map<FileKey, std::vector<HeldRange>> ranges_;
  std::unordered_map<int, Descriptor> descriptors_;
};

// Never destroyed: connections still open when the program ends release
// their bytes from the engine's exit-time clean-up, which may run after
// this file's statics would have been.
HeldRangeTable& Table() {
  static HeldRangeTable* const table = new HeldRangeTable;
  return *table;
}

bool Overlaps(const HeldRange& r, int64_t offset, int64_t count) {
  return r.offset < offset + count && offset < r.offset + r.count;
}

struct flock RangeLock(short type, int64_t offset, int64_t count) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = count;
  return fl;
}

bool IsUnsupported(int error) { return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP; }

// The kernel's answer to a try-lock of the range (no process table).
ByteLockResult KernelLock(int fd, short type, int64_t offset, int64_t count) {
  struct flock fl = RangeLock(type, offset, count);
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return ByteLockResult::kGranted;
  return IsUnsupported(errno) ? ByteLockResult::kUnsupported : ByteLockResult::kHeld;
}

// Whether another open file description holds a lock on the range that a
// lock of this type would conflict with.
bool KernelConflict(int fd, short type, int64_t offset, int64_t count) {
  struct flock fl = RangeLock(type, offset, count);
  return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// Share-mode marks: shared locks on bytes no data ever reaches.
constexpr int64_t kShareBase = int64_t{1} << 62;
constexpr int64_t kHasReadByte = kShareBase;
constexpr int64_t kHasWriteByte = kShareBase + 1;
constexpr int64_t kDeniesReadByte = kShareBase + 2;
constexpr int64_t kDeniesWriteByte = kShareBase + 3;
// Serialises the test-then-mark of concurrent opens.
constexpr int64_t kShareGateByte = kShareBase + 8;

}  // namespace

ByteLockResult LockBytes(int fd, int64_t offset, int64_t count) {
  if (count <= 0 || offset < 0) return ByteLockResult::kHeld;
  std::lock_guard guard(Table().Mutex());
  Descriptor descriptor;
  if (!Table().DescriptorOf(fd, descriptor)) return ByteLockResult::kHeld;
  std::vector<HeldRange>& held = Table().RangesOf(descriptor.key);
  for (const HeldRange& r : held) {
    if (Overlaps(r, offset, count)) return ByteLockResult::kHeld;
  }
  // A descriptor open only for reading cannot take a write lock; its read
  // lock still keeps every writer out, and readers change nothing.
  ByteLockResult result = KernelLock(fd, descriptor.read_only ? F_RDLCK : F_WRLCK, offset, count);
  if (result != ByteLockResult::kHeld) held.push_back({offset, count, fd});
  return result;
}

bool UnlockBytes(int fd, int64_t offset, int64_t count) {
  std::lock_guard guard(Table().Mutex());
  Descriptor descriptor;
  if (!Table().DescriptorOf(fd, descriptor)) return false;
  std::vector<HeldRange>& held = Table().RangesOf(descriptor.key);
  auto it = std::find_if(held.begin(), held.end(), [&](const HeldRange& r) {
    return r.fd == fd && r.offset == offset && r.count == count;
  });
  if (it == held.end()) return false;
  held.erase(it);
  struct flock fl = RangeLock(F_UNLCK, offset, count);
  ::fcntl(fd, F_OFD_SETLK, &fl);  // nothing to free on a file system without locks
  return true;
}

bool BytesLocked(int fd, int64_t offset, int64_t count) {
  if (count <= 0) return false;
  std::lock_guard guard(Table().Mutex());
  Descriptor descriptor;
  if (!Table().DescriptorOf(fd, descriptor)) return false;
  for (const HeldRange& r : Table().RangesOf(descriptor.key)) {
    if (Overlaps(r, offset, count)) return true;
  }
  return KernelConflict(fd, F_WRLCK, offset, count);
}

void ForgetLocks(int fd) {
  std::lock_guard guard(Table().Mutex());
  Table().ForgetDescriptor(fd);
}

ByteLockResult TakeShareMode(int fd, bool writes, bool share_read, bool share_write) {
  // Only a descriptor open for writing may take the gate's write lock; a
  // reader tests and marks without it.
  struct flock gate = RangeLock(F_WRLCK, kShareGateByte, 1);
  while (writes && ::fcntl(fd, F_OFD_SETLKW, &gate) != 0) {
    if (errno != EINTR) {
      return IsUnsupported(errno) ? ByteLockResult::kUnsupported : ByteLockResult::kHeld;
    }
  }
  bool conflict = KernelConflict(fd, F_WRLCK, kDeniesReadByte, 1) ||
                  (writes && KernelConflict(fd, F_WRLCK, kDeniesWriteByte, 1)) ||
                  (!share_read && KernelConflict(fd, F_WRLCK, kHasReadByte, 1)) ||
                  (!share_write && KernelConflict(fd, F_WRLCK, kHasWriteByte, 1));
  ByteLockResult result = conflict ? ByteLockResult::kHeld : ByteLockResult::kGranted;
  for (auto [wanted, byte] :
       {std::pair{true, kHasReadByte}, std::pair{writes, kHasWriteByte},
        std::pair{!share_read, kDeniesReadByte}, std::pair{!share_write, kDeniesWriteByte}}) {
    if (result != ByteLockResult::kGranted || !wanted) continue;
    result = KernelLock(fd, F_RDLCK, byte, 1);
  }
  if (writes) {
    struct flock open_gate = RangeLock(F_UNLCK, kShareGateByte, 1);
    ::fcntl(fd, F_OFD_SETLK, &open_gate);
  }
  return result;
}

}  // namespace plat
