/*
 * Wraps one operating-system file for the engine: opening it under a share mode, reading and
 * writing at given offsets, sizing, flushing, byte locks and a scan for the database header. The
 * object is closed while handle_ is negative, and the open calls insist on that state while the
 * file operations insist on the other. Both open calls end in TakeShareMode, which may close the
 * new handle again. Plain reads hand short counts and failures to the caller, while the checked
 * read retries and raises. Errors rest on errno, so it is copied before another call can change
 * it.
 */
#include "engine/storage/disk/database_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"
#include "platform/os/byte_lock.h"
#include "platform/os/file.h"

namespace rz {
namespace {

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace

TRZDatabaseFile::~TRZDatabaseFile() {
  if (handle_ < 0) return;
  // The locks are dropped while the number in handle_ still names this file: once it is closed,
  // the system may give the same number to another file. A refused close is ignored here, since an
  // exception leaving a destructor would end the program.
  plat::ForgetLocks(handle_);
  plat::FileClose(handle_);
}

void TRZDatabaseFile::RequireOpen(const char* operation) const {
  if (handle_ < 0) {
    throw ERZException::CreateFmt(30376, "Cannot perform this operation (%s) on a closed file",
                                  operation);
  }
}

void TRZDatabaseFile::RequireClosed(const char* operation) const {
  if (handle_ >= 0) {
    throw ERZException::CreateFmt(30377, "Cannot perform this operation (%s) on a opened file",
                                  operation);
  }
}

void TRZDatabaseFile::CreateFile(const std::string& file_name) {
  RequireClosed("CreateFile");
  if (file_name.empty()) throw ERZException(30374, "Cannot create file with blank FileName");
  // The result is not looked at: often there is no such file, and whether the name can be used
  // shows in the next call.
  plat::FileDelete(file_name);
  handle_ = plat::FileCreateNew(file_name);
  if (handle_ < 0) {
    int error = errno;
    throw ERZException::CreateFmt(30361,
                                  "Cannot create file: '%s' Error code: %d. ErrorMessage: %s",
                                  file_name, error, ErrorText(error));
  }
  file_name_ = file_name;
  access_mode_ = 1;
  // Access 1 with share 0 keeps out other opens for as long as the new file is open.
  TakeShareMode(1, 0);
}

void TRZDatabaseFile::OpenFile(const std::string& file_name, uint8_t access_mode,
                               uint8_t share_mode) {
  RequireClosed("OpenFile");
  // Both modes are checked before the file is opened, so a bad value leaves the object closed with
  // nothing to undo.
  if (access_mode > 1) {
    throw ERZException::CreateFmt(30366, "Unknown Access mode: '%d'", int32_t{access_mode});
  }
  if (share_mode > 2) {
    throw ERZException::CreateFmt(30367, "Unknown Share mode: '%d'", int32_t{share_mode});
  }
  handle_ = plat::FileOpen(
      file_name, access_mode == 0 ? plat::FileAccess::kRead : plat::FileAccess::kReadWrite);
  if (handle_ < 0) {
    int error = errno;
    throw ERZException::CreateFmt(30364, "Cannot open file:'%s' Error code: %d. ErrorMessage: %s",
                                  file_name, error, ErrorText(error));
  }
  // Set before TakeShareMode, which names file_name_ in its error when an earlier open conflicts.
  file_name_ = file_name;
  access_mode_ = access_mode;
  TakeShareMode(access_mode, share_mode);
}

// Needs handle_ and file_name_ in place. The share mode becomes two answers, whether others may
// open the file at all and whether they may write: 0 gives no and no, 1 gives yes and yes, 2 gives
// yes and no.
void TRZDatabaseFile::TakeShareMode(uint8_t access_mode, uint8_t share_mode) {
  share_mode_ = share_mode;
  plat::ByteLockResult result =
      plat::TakeShareMode(handle_, access_mode == 1, share_mode != 0, share_mode == 1);
  // A file system without byte locks is no error here: the file stays open and only no_locks_
  // records it, for the caller to act on.
  if (result == plat::ByteLockResult::kUnsupported) no_locks_ = true;
  if (result != plat::ByteLockResult::kHeld) return;
  plat::FileClose(handle_);
  handle_ = -1;
  // The conflict is learned from the lock result and not from a failed system call, so EBUSY and a
  // text of its own stand in for errno.
  throw ERZException::CreateFmt(30364, "Cannot open file:'%s' Error code: %d. ErrorMessage: %s",
                                file_name_, int32_t{EBUSY},
                                std::string("The file is open elsewhere in a mode that "
                                            "excludes this open"));
}

void TRZDatabaseFile::CloseFile() {
  RequireOpen("CloseFile");
  plat::ForgetLocks(handle_);
  bool closed = plat::FileClose(handle_);
  int error = errno;
  // Cleared even when the close failed: the object counts as closed from here, and a second
  // CloseFile raises 30376 instead of closing a number that may name another file by then.
  handle_ = -1;
  if (!closed) {
    throw ERZException::CreateFmt(30365, "Cannot close file:'%s' Error code: %d. ErrorMessage: %s",
                                  file_name_, error, ErrorText(error));
  }
}

void TRZDatabaseFile::SetSize(int64_t size) {
  RequireOpen("SetSize");
  if (!plat::FileSetSize(handle_, size)) {
    int error = errno;
    throw ERZException::CreateFmt(
        30370, "Cannot Truncate File '%s' to %d bytes. ErrorCode:%d. ErrorMessage: %s", file_name_,
        size, error, ErrorText(error));
  }
}

int64_t TRZDatabaseFile::GetSize() {
  RequireOpen("GetSize");
  int64_t size = plat::FileSize(handle_);
  if (size < 0) {
    int error = errno;
    throw ERZException::CreateFmt(
        30371, "Cannot Get File Size for file: '%s'. ErrorCode:%d. ErrorMessage: %s", file_name_,
        error, ErrorText(error));
  }
  return size;
}

bool TRZDatabaseFile::ReadBuffer(void* buffer, int64_t offset, int32_t count, int32_t& done) {
  RequireOpen("ReadBuffer");
  done = plat::FileReadAt(handle_, buffer, offset, count);
  if (done >= 0) return true;
  // The caller gets a count of 0 and never the negative result. errno stays as the failed call
  // left it, and ReadBufferChecked picks it up from there.
  done = 0;
  return false;
}

bool TRZDatabaseFile::ReadBuffers(std::span<uint8_t* const> buffers, int32_t each_size,
                                  int64_t offset, int32_t& done) {
  RequireOpen("ReadBuffer");
  done = plat::FileReadAtInto(handle_, buffers, each_size, offset);
  if (done >= 0) return true;
  done = 0;
  return false;
}

void TRZDatabaseFile::ReadBufferChecked(void* buffer, int32_t code, int64_t offset, int32_t count) {
  int32_t done = 0;
  bool read = false;
  int error = 0;
  // A short read is retried like a failed one, and read and error describe the last attempt. With
  // count 4096 and 1000 bytes left in the file, both attempts give done = 1000 and the short-read
  // message follows.
  for (int attempt = 0; attempt < 2; ++attempt) {
    read = ReadBuffer(buffer, offset, count, done);
    if (read && done == count) return;
    error = errno;
  }
  // A short read is no system error: errno would be a stale one.
  if (read) RaiseShortRead(code, offset, count, offset + count, false);
  RaiseIoError(code, "Read from", offset, count, error);
}

void TRZDatabaseFile::RaiseShortRead(int32_t code, int64_t offset, int32_t count,
                                     int64_t expected_size, bool exact) {
  const int64_t size = plat::FileSize(handle_);
  // The size is asked anew: if the file now reaches past the range, its end did not cause the
  // short read, and a plain I/O error is raised. With offset 8192, count 4096 and size 10000 the
  // end did cause it, and an expected size of 12288 gives 2288 bytes missing.
  if (size < 0 || size >= offset + count) RaiseIoError(code, "Read from", offset, count, EIO);
  const std::string at_least = exact ? "" : "at least ";
  throw ERZException::CreateFmt(
      code,
      "Cannot Read from file: '%s' Position = %d, Count = %d, FileSize = %d. The file is %s%d "
      "bytes shorter than it should be (%s%d bytes)",
      file_name_, offset, count, size, at_least, expected_size - size, at_least, expected_size);
}

void TRZDatabaseFile::WriteBuffer(const void* buffer, int32_t code, int64_t offset, int32_t count) {
  RequireOpen("WriteBuffer");
  if (!plat::FileWriteAt(handle_, buffer, offset, count)) {
    RaiseIoError(code, "Write to", offset, count, errno);
  }
}

// The error comes in as a parameter because FileSize, called here for the message, may set errno
// anew. FilePosition repeats offset, as the I/O is done at explicit offsets.
void TRZDatabaseFile::RaiseIoError(int32_t code, const char* verb, int64_t offset, int32_t count,
                                   int error) {
  throw ERZException::CreateFmt(code,
                                "Cannot %s file: '%s' Position = %d, Count = %d, FilePosition = "
                                "%d, FileSize = %d, ErrorCode:%d. ErrorMessage: %s",
                                std::string(verb), file_name_, offset, count, offset,
                                plat::FileSize(handle_), error, ErrorText(error));
}

void TRZDatabaseFile::FlushFileBuffers() {
  RequireOpen("FlushFileBuffers");
  if (!plat::FileFlushData(handle_)) {
    int error = errno;
    throw ERZException::CreateFmt(
        30379, "Cannot flush file buffers for file: '%s'. ErrorCode:%d. ErrorMessage: %s",
        file_name_, error, ErrorText(error));
  }
}

bool TRZDatabaseFile::LockByte(int32_t count, int64_t offset) {
  RequireOpen("LockByte");
  plat::ByteLockResult result = plat::LockBytes(handle_, offset, count);
  if (result == plat::ByteLockResult::kUnsupported) no_locks_ = true;
  // False means just that the bytes are held already; nothing waits here. Without lock support the
  // answer is true, so callers go on as if they had the lock and must look at NoLocks.
  return result != plat::ByteLockResult::kHeld;
}

bool TRZDatabaseFile::UnlockByte(int32_t count, int64_t offset) {
  RequireOpen("UnlockByte");
  return plat::UnlockBytes(handle_, offset, count);
}

bool TRZDatabaseFile::IsRegionLocked(int32_t count, int64_t offset) {
  RequireOpen("IsRegionLocked");
  return plat::BytesLocked(handle_, offset, count);
}

bool TRZDatabaseFile::FindSignature(int64_t& offset) {
  constexpr int32_t kProbeSize = kDatabaseSignatureSize + kDatabaseHeaderSize;
  constexpr int32_t kWindow = 10000;
  // The signature alone is not enough: the two bytes after it must hold the header size, 76, so a
  // chance copy of the text in other data is passed over.
  auto is_header_at = [](const uint8_t* p) {
    return std::memcmp(p, kDatabaseSignature, kDatabaseSignatureSize) == 0 &&
           LoadValue<int16_t>(p + kDatabaseSignatureSize) == kDatabaseHeaderSize;
  };
  std::array<uint8_t, kProbeSize> probe;
  int32_t done = 0;
  // A failed or short first read is not an error yet; the scan below decides. The result is false
  // both for no header and for a failed read, and offset is set only on success.
  if (ReadBuffer(probe.data(), 0, kProbeSize, done) && done == kProbeSize &&
      is_header_at(probe.data())) {
    offset = 0;
    return true;
  }
  std::vector<uint8_t> window(kWindow + sizeof(int16_t));
  int64_t size = GetSize();
  // Consecutive windows overlap by the signature, and each reads two bytes
  // more, so a header split between windows is still seen whole.
  for (int64_t start = 0; start < size; start += kWindow - kDatabaseSignatureSize) {
    if (!ReadBuffer(window.data(), start, static_cast<int32_t>(window.size()), done)) return false;
    // The first bound keeps the 18 compared bytes inside what was read. Windows start at 0, 9984,
    // 19968 and so on: a header at 9990 would end at 10008, past the 10002 bytes of the first
    // window, and is found in the second at pos 6.
    for (int32_t pos = 0; pos + kDatabaseSignatureSize + 2 <= done && pos < kWindow; ++pos) {
      if (is_header_at(window.data() + pos)) {
        offset = start + pos;
        return true;
      }
    }
  }
  return false;
}

}  // namespace rz
