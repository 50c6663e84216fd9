#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/os/file.h"

namespace rz {

// The signature that starts the database header, and the header's size.
inline constexpr char kDatabaseSignature[] = "VER0EREZADERERIZ";
inline constexpr int32_t kDatabaseSignatureSize = 16;
inline constexpr int16_t kDatabaseHeaderSize = 76;

// The engine's handle on one operating-system file. Every failure raises an
// ERZException naming the file, the positions and the system's error text.
//
// Byte locks (LockByte and friends) are exclusive, try-only, owned by this
// object, not re-entrant and freed when it closes or the process dies; a
// byte this object holds counts as locked for IsRegionLocked too (see
// platform/os/byte_lock.h). On a file system that keeps no byte locks,
// NoLocks() turns true and locks exclude only the sessions of this process.
//
// Share modes are kept between processes as well: an open whose modes
// conflict with an earlier open of the file raises 30364.
class TRZDatabaseFile {
 public:
  TRZDatabaseFile() = default;
  ~TRZDatabaseFile();
  TRZDatabaseFile(const TRZDatabaseFile&) = delete;
  TRZDatabaseFile& operator=(const TRZDatabaseFile&) = delete;

  // Replaces a file of that name by a new empty one, open for reading and
  // writing and shared with nobody. Raises 30377, 30374, 30361.
  void CreateFile(const std::string& file_name);
  // access: 0 read-only, 1 read and write (else 30366); share: 0 none,
  // 1 reading and writing, 2 reading only (else 30367). Raises 30377, 30364.
  void OpenFile(const std::string& file_name, uint8_t access_mode, uint8_t share_mode);
  // Raises 30376 when closed, 30365 when the system refuses.
  void CloseFile();

  // Sets the size, a growth with its disk space (plat::FileSetSize);
  // raises 30370.
  void SetSize(int64_t size);
  // Raises 30371.
  int64_t GetSize();
  // Reads up to count bytes at offset; false on a system error. done is the
  // count read, short at the end of the file.
  bool ReadBuffer(void* buffer, int64_t offset, int32_t count, int32_t& done);
  // The same into buffers of each_size bytes in turn.
  bool ReadBuffers(std::span<uint8_t* const> buffers, int32_t each_size, int64_t offset,
                   int32_t& done);
  // Reads exactly count bytes at offset, trying once more on failure;
  // raises code otherwise (a short read is a failure).
  void ReadBufferChecked(void* buffer, int32_t code, int64_t offset, int32_t count);
  // Raises code for a read of count bytes at offset that came back short:
  // the file ends before them, and its message says by how many bytes the
  // file falls short of expected_size, the size it should have (known
  // exactly, or only as at least so much). A file that does not end there
  // raises as a failed read.
  [[noreturn]] void RaiseShortRead(int32_t code, int64_t offset, int32_t count,
                                   int64_t expected_size, bool exact);
  // Writes exactly count bytes at offset or raises code.
  void WriteBuffer(const void* buffer, int32_t code, int64_t offset, int32_t count);
  // Raises 30379.
  void FlushFileBuffers();

  bool LockByte(int32_t count, int64_t offset);
  bool UnlockByte(int32_t count, int64_t offset);
  // Whether anyone, this object included, holds the byte or a byte of the
  // region. Takes and frees nothing.
  bool IsByteLocked(int64_t offset) { return IsRegionLocked(1, offset); }
  bool IsRegionLocked(int32_t count, int64_t offset);

  // The offset of the database header: 0 without a scan when it is there,
  // otherwise the first place the signature and its header size appear.
  bool FindSignature(int64_t& offset);

  // Makes one write of this process, to any file, fail with an I/O error
  // once writes more writes have succeeded (plat::FailWritesAfter); -1
  // turns it off. For tests of failures part-way through.
  void FailWritesAfter(int32_t writes) { plat::FailWritesAfter(writes); }

  bool Opened() const { return handle_ >= 0; }
  bool NoLocks() const { return no_locks_; }
  uint8_t AccessMode() const { return access_mode_; }
  const std::string& FileName() const { return file_name_; }

 private:
  void RequireOpen(const char* operation) const;
  void RequireClosed(const char* operation) const;
  // Takes the share mode for a fresh handle; closes it and raises 30364 on
  // a conflict.
  void TakeShareMode(uint8_t access_mode, uint8_t share_mode);
  // Raises code with the read or write message for the failed operation.
  [[noreturn]] void RaiseIoError(int32_t code, const char* verb, int64_t offset, int32_t count,
                                 int error);

  std::string file_name_;
  uint8_t access_mode_ = 1;
  uint8_t share_mode_ = 0;
  int handle_ = -1;
  bool no_locks_ = false;
};

}  // namespace rz
