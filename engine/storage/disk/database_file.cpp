#include "engine/storage/disk/database_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"
#include "platform/os/byte_lock.h"

namespace rz {
namespace {

std::string ErrorText(int error) { return std::strerror(error); }

int64_t SizeOf(int handle) {
  struct stat st;
  return ::fstat(handle, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

}  // namespace

TRZDatabaseFile::~TRZDatabaseFile() {
  if (handle_ < 0) return;
  plat::ForgetLocks(handle_);
  ::close(handle_);
}

void TRZDatabaseFile::RequireOpen(const char* operation) const {
  if (handle_ < 0) {
    throw ERZException::CreateFmt(30376, "Cannot perform this operation (%s) on a closed file",
                                  {operation});
  }
}

void TRZDatabaseFile::RequireClosed(const char* operation) const {
  if (handle_ >= 0) {
    throw ERZException::CreateFmt(30377, "Cannot perform this operation (%s) on a opened file",
                                  {operation});
  }
}

void TRZDatabaseFile::CreateFile(const std::string& file_name) {
  RequireClosed("CreateFile");
  if (file_name.empty()) throw ERZException(30374, "Cannot create file with blank FileName");
  ::unlink(file_name.c_str());
  handle_ = ::open(file_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (handle_ < 0) {
    int error = errno;
    throw ERZException::CreateFmt(30361,
                                  "Cannot create file: '%s' Error code: %d. ErrorMessage: %s",
                                  {file_name, error, ErrorText(error)});
  }
  file_name_ = file_name;
  access_mode_ = 1;
  TakeShareMode(1, 0);
}

void TRZDatabaseFile::OpenFile(const std::string& file_name, uint8_t access_mode,
                               uint8_t share_mode) {
  RequireClosed("OpenFile");
  if (access_mode > 1) {
    throw ERZException::CreateFmt(30366, "Unknown Access mode: '%d'", {int32_t{access_mode}});
  }
  if (share_mode > 2) {
    throw ERZException::CreateFmt(30367, "Unknown Share mode: '%d'", {int32_t{share_mode}});
  }
  handle_ = ::open(file_name.c_str(), (access_mode == 0 ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (handle_ < 0) {
    int error = errno;
    throw ERZException::CreateFmt(30364, "Cannot open file:'%s' Error code: %d. ErrorMessage: %s",
                                  {file_name, error, ErrorText(error)});
  }
  file_name_ = file_name;
  access_mode_ = access_mode;
  TakeShareMode(access_mode, share_mode);
}

void TRZDatabaseFile::TakeShareMode(uint8_t access_mode, uint8_t share_mode) {
  share_mode_ = share_mode;
  plat::ByteLockResult result =
      plat::TakeShareMode(handle_, access_mode == 1, share_mode != 0, share_mode == 1);
  if (result == plat::ByteLockResult::kUnsupported) no_locks_ = true;
  if (result != plat::ByteLockResult::kHeld) return;
  ::close(handle_);
  handle_ = -1;
  throw ERZException::CreateFmt(30364, "Cannot open file:'%s' Error code: %d. ErrorMessage: %s",
                                {file_name_, int32_t{EBUSY},
                                 std::string("The file is open elsewhere in a mode that "
                                             "excludes this open")});
}

void TRZDatabaseFile::CloseFile() {
  RequireOpen("CloseFile");
  plat::ForgetLocks(handle_);
  int result = ::close(handle_);
  int error = errno;
  handle_ = -1;
  if (result != 0) {
    throw ERZException::CreateFmt(30365, "Cannot close file:'%s' Error code: %d. ErrorMessage: %s",
                                  {file_name_, error, ErrorText(error)});
  }
}

void TRZDatabaseFile::SetSize(int64_t size) {
  RequireOpen("SetSize");
  if (size < 0 || ::ftruncate(handle_, size) != 0) {
    int error = size < 0 ? EINVAL : errno;
    throw ERZException::CreateFmt(
        30370, "Cannot Truncate File '%s' to %d bytes. ErrorCode:%d. ErrorMessage: %s",
        {file_name_, size, error, ErrorText(error)});
  }
}

int64_t TRZDatabaseFile::GetSize() {
  RequireOpen("GetSize");
  int64_t size = SizeOf(handle_);
  if (size < 0) {
    int error = errno;
    throw ERZException::CreateFmt(
        30371, "Cannot Get File Size for file: '%s'. ErrorCode:%d. ErrorMessage: %s",
        {file_name_, error, ErrorText(error)});
  }
  return size;
}

bool TRZDatabaseFile::ReadBuffer(void* buffer, int64_t offset, int32_t count, int32_t& done) {
  RequireOpen("ReadBuffer");
  done = 0;
  if (offset < 0 || count < 0) {
    errno = EINVAL;
    return false;
  }
  while (done < count) {
    ssize_t n = ::pread(handle_, static_cast<char*>(buffer) + done,
                        static_cast<size_t>(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<int32_t>(n);
  }
  return true;
}

void TRZDatabaseFile::ReadBufferChecked(void* buffer, int32_t code, int64_t offset, int32_t count) {
  int32_t done = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (ReadBuffer(buffer, offset, count, done) && done == count) return;
  }
  RaiseIoError(code, "Read from", offset, count, done < count && errno == 0 ? EIO : errno);
}

void TRZDatabaseFile::WriteBuffer(const void* buffer, int32_t code, int64_t offset, int32_t count) {
  RequireOpen("WriteBuffer");
  if (writes_before_failure_ == 0) {
    writes_before_failure_ = -1;
    RaiseIoError(code, "Write to", offset, count, EIO);
  }
  if (writes_before_failure_ > 0) --writes_before_failure_;
  int32_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(handle_, static_cast<const char*>(buffer) + done,
                         static_cast<size_t>(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) RaiseIoError(code, "Write to", offset, count, n == 0 ? ENOSPC : errno);
    done += static_cast<int32_t>(n);
  }
}

void TRZDatabaseFile::RaiseIoError(int32_t code, const char* verb, int64_t offset, int32_t count,
                                   int error) {
  std::string format = std::string("Cannot ") + verb +
                       " file: '%s' Position = %d, Count = %d, FilePosition = %d, FileSize = %d, "
                       "ErrorCode:%d. ErrorMessage: %s";
  throw ERZException::CreateFmt(
      code, format, {file_name_, offset, count, offset, SizeOf(handle_), error, ErrorText(error)});
}

void TRZDatabaseFile::FlushFileBuffers() {
  RequireOpen("FlushFileBuffers");
  if (::fdatasync(handle_) != 0) {
    int error = errno;
    throw ERZException::CreateFmt(
        30379, "Cannot flush file buffers for file: '%s'. ErrorCode:%d. ErrorMessage: %s",
        {file_name_, error, ErrorText(error)});
  }
}

bool TRZDatabaseFile::LockByte(int32_t count, int64_t offset) {
  RequireOpen("LockByte");
  plat::ByteLockResult result = plat::LockBytes(handle_, offset, count);
  if (result == plat::ByteLockResult::kUnsupported) no_locks_ = true;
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
  auto is_header_at = [](const uint8_t* p) {
    return std::memcmp(p, kDatabaseSignature, kDatabaseSignatureSize) == 0 &&
           LoadValue<int16_t>(p + kDatabaseSignatureSize) == kDatabaseHeaderSize;
  };
  std::array<uint8_t, kProbeSize> probe;
  int32_t done = 0;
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
