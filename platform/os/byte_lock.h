#pragma once

#include <cstdint>

// Byte-range locks with the rules the database engine coordinates by:
//   - a lock is exclusive and try-only: it is refused when any byte of the
//     range is held by anyone, another process, another descriptor of this
//     process, or the very descriptor asking (locks are not re-entrant);
//   - a lock belongs to the descriptor that took it and is freed by
//     UnlockBytes, by ForgetLocks before that descriptor closes, or by the
//     death of the process; closing another descriptor of the same file
//     frees nothing;
//   - ranges may lie beyond the end of the file;
//   - a descriptor open only for reading takes a shared lock instead: it
//     keeps out every other holder except other such readers of other
//     processes, which change nothing.
// Between processes the kernel's open-file-description locks keep the rule;
// inside the process a table of held ranges per file (device and inode)
// refuses what the kernel would grant to the holder itself.
namespace plat {

enum class ByteLockResult {
  kGranted,
  kHeld,         // some byte of the range is held
  kUnsupported,  // the file system keeps no byte-range locks for this file
};

ByteLockResult LockBytes(int fd, int64_t offset, int64_t count);
// True when this descriptor held exactly that range and it is now free.
bool UnlockBytes(int fd, int64_t offset, int64_t count);
// Whether any byte of the range is held, by this process (any descriptor)
// or by another. Takes and frees nothing. False when the file system keeps
// no locks.
bool BytesLocked(int fd, int64_t offset, int64_t count);
// Frees every range the descriptor holds and forgets which file it refers
// to (learnt at its first call above); call it before closing a descriptor
// these calls have seen, or its number, reused, is taken for the old file.
void ForgetLocks(int fd);

// Emulates the share modes of an open on a system without them: an open
// that reads (always) and maybe writes, and that lets later opens read
// and/or write. Fails when an earlier open of the file denies what this one
// asks, or holds what this one denies. The marks are shared locks on bytes
// far past any data and live as long as the descriptor. Returns kHeld on a
// conflict and kUnsupported when the file system keeps no locks (nothing
// is then enforced).
ByteLockResult TakeShareMode(int fd, bool writes, bool share_read, bool share_write);

}  // namespace plat
