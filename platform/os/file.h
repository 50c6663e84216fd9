#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/stream.h"

// Files with 64-bit positions on plain descriptors. Failures return -1 or
// false with errno set, as the callers decide what a failure means.
namespace plat {

enum class FileAccess { kRead, kWrite, kReadWrite };

// Creates or truncates; -1 on failure.
int FileCreate(const std::string& name);
// Opens an existing file; -1 on failure.
int FileOpen(const std::string& name, FileAccess access);
void FileClose(int handle);
// Bytes read; 0 at the end or on failure.
int32_t FileRead(int handle, void* buffer, int32_t count);
// Bytes written; fewer than count only when the system refused the rest.
int32_t FileWrite(int handle, const void* buffer, int32_t count);
// The new position; -1 on failure.
int64_t FileSeek(int handle, int64_t offset, SeekOrigin origin);
bool FileTruncate(int handle, int64_t size);
bool FileFlush(int handle);
bool FileDelete(const std::string& name);
bool FileExists(const std::string& name);
// Both names exist and lead to one file (another spelling, a link).
bool SameFile(const std::string& first, const std::string& second);

// The folder for temporary files, ending with "/".
std::string TempPath();
// Creates a new empty file with a unique name in folder whose name starts
// with prefix; returns its name, or an empty string on failure.
std::string CreateUniqueFile(const std::string& folder, const std::string& prefix);

}  // namespace plat
