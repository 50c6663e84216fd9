#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/rtl/stream.h"

// Files with 64-bit positions on plain descriptors: the one place where the
// system reads, writes, sizes, flushes, renames and deletes files, so that
// the observer of file_observer.h sees every change. Failures return -1 or
// false with errno set, as the callers decide what a failure means.
namespace plat {

enum class FileAccess { kRead, kWrite, kReadWrite };

// Creates or truncates; -1 on failure.
int FileCreate(const std::string& name);
// Creates a file that must not exist yet, and flushes its folder so that
// the new name survives a power loss; -1 on failure.
int FileCreateNew(const std::string& name);
// Opens an existing file; -1 on failure.
int FileOpen(const std::string& name, FileAccess access);
// False when the system reports a failure (the descriptor is gone anyway).
bool FileClose(int handle);
// Bytes read; 0 at the end or on failure.
int32_t FileRead(int handle, void* buffer, int32_t count);
// Bytes written; fewer than count only when the system refused the rest.
int32_t FileWrite(int handle, const void* buffer, int32_t count);
// Bytes read at offset, short at the end; -1 on failure.
int32_t FileReadAt(int handle, void* buffer, int64_t offset, int32_t count);
// The bytes at offset into the buffers in turn, each_size bytes each, in
// one read where the system can: bytes read, short at the end; -1 on
// failure.
int32_t FileReadAtInto(int handle, std::span<uint8_t* const> buffers, int32_t each_size,
                       int64_t offset);
// Writes all count bytes at offset; false on failure (ENOSPC when the
// system took nothing).
bool FileWriteAt(int handle, const void* buffer, int64_t offset, int32_t count);
// The new position; -1 on failure.
int64_t FileSeek(int handle, int64_t offset, SeekOrigin origin);
// -1 on failure.
int64_t FileSize(int handle);
// When the file's contents last changed, in nanoseconds since the epoch
// (as fine as the file system keeps it); -1 on failure.
int64_t FileModifiedNs(int handle);
bool FileTruncate(int handle, int64_t size);
// Sets the size; a growth gets its disk space at once where the file
// system allows, so that no later write into it fails for want of space
// (a full disk fails the growth instead).
bool FileSetSize(int handle, int64_t size);
// Contents and size reach the disk; FileFlush also the rest of the
// file's metadata.
bool FileFlush(int handle);
bool FileFlushData(int handle);
bool FileDelete(const std::string& name);
// Renames and flushes the folder of the new name (and of the old one when
// it differs), so that the rename survives a power loss.
bool FileRename(const std::string& from, const std::string& to);
// Flushes the folder entry of the file: its creation, rename or removal.
bool FlushFolderOf(const std::string& file_name);
bool FileExists(const std::string& name);
// The name leads to a regular file (not a folder or device).
bool RegularFileExists(const std::string& name);
// The file exists and this process may write it.
bool FileWritable(const std::string& name);
// The size of the named file; -1 when it cannot be read.
int64_t FileSizeOf(const std::string& name);
// Both names exist and lead to one file (another spelling, a link).
bool SameFile(const std::string& first, const std::string& second);

// Makes one write fail with EIO once writes more writes of this process
// have succeeded, whatever the file; -1 turns it off. For tests of
// failures part-way through.
void FailWritesAfter(int32_t writes);

// The folder for temporary files, ending with "/".
std::string TempPath();
// Creates a new empty file with a unique name in folder whose name starts
// with prefix; returns its name, or an empty string on failure.
std::string CreateUniqueFile(const std::string& folder, const std::string& prefix);

}  // namespace plat
