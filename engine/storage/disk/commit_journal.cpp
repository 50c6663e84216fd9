#include "engine/storage/disk/commit_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"
#include "engine/compression/crc32.h"

namespace rz {
namespace {

// Journal header: magic, region count, reserved, file size, body length,
// body checksum, header checksum (of the 36 bytes before it).
constexpr char kMagic[8] = {'R', 'Z', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr int32_t kHeaderSize = 40;
constexpr int32_t kEntryHead = 12;  // int64 offset, int32 length
// A region is the header area or one page; anything larger is damage.
constexpr int32_t kMaxRegionSize = 1 << 16;

[[noreturn]] void RaiseJournalError(const std::string& name, const char* what) {
  int error = errno;
  throw ERZException::CreateFmt(30379,
                                "Cannot flush file buffers for file: '%s'. ErrorCode:%d. "
                                "ErrorMessage: %s",
                                {name, error, std::string(what) + ": " + std::strerror(error)});
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

uint32_t Checksum(const uint8_t* data, size_t size) {
  return CalcCRC32(0, data, static_cast<int32_t>(size));
}

}  // namespace

TRZCommitJournal::~TRZCommitJournal() {
  if (fd_ >= 0) ::close(fd_);
}

int TRZCommitJournal::Descriptor(bool create) {
  if (fd_ < 0) {
    fd_ = ::open(name_.c_str(), create ? O_RDWR | O_CREAT | O_CLOEXEC : O_RDONLY | O_CLOEXEC, 0666);
  }
  return fd_;
}

void TRZCommitJournal::Begin(int64_t file_size) {
  regions_.clear();
  original_size_ = pending_size_ = file_size;
  active_ = true;
}

void TRZCommitJournal::Discard() {
  regions_.clear();
  active_ = false;
}

std::vector<uint8_t> TRZCommitJournal::ReadBefore(TRZDatabaseFile& file, int64_t offset,
                                                  int32_t count) const {
  std::vector<uint8_t> bytes(static_cast<size_t>(count), 0);
  if (offset < original_size_) {
    int64_t available = std::min<int64_t>(count, original_size_ - offset);
    file.ReadBufferChecked(bytes.data(), 10474, offset, static_cast<int32_t>(available));
  }
  return bytes;
}

void TRZCommitJournal::Write(TRZDatabaseFile& file, int64_t region_offset, int32_t region_size,
                             const void* data, int64_t offset, int32_t count,
                             const std::vector<uint8_t>* undo) {
  auto [it, added] = regions_.try_emplace(region_offset);
  Region& region = it->second;
  if (added) {
    // A write of the whole region needs none of the region's bytes but
    // the ones a rollback puts back.
    const bool whole = offset == region_offset && count == region_size;
    try {
      region.before = undo != nullptr ? *undo : ReadBefore(file, region_offset, region_size);
      if (!whole) {
        region.after =
            undo != nullptr ? ReadBefore(file, region_offset, region_size) : region.before;
      }
    } catch (...) {
      regions_.erase(it);
      throw;
    }
    if (whole) {
      const auto* bytes = static_cast<const uint8_t*>(data);
      region.after.assign(bytes, bytes + count);
      return;
    }
  }
  std::memcpy(region.after.data() + (offset - region_offset), data, static_cast<size_t>(count));
}

bool TRZCommitJournal::Read(void* buffer, int64_t offset, int32_t count) const {
  auto it = regions_.upper_bound(offset);
  if (it == regions_.begin()) return false;
  --it;
  const std::vector<uint8_t>& after = it->second.after;
  if (offset + count > it->first + static_cast<int64_t>(after.size())) return false;
  std::memcpy(buffer, after.data() + (offset - it->first), static_cast<size_t>(count));
  return true;
}

void TRZCommitJournal::WriteJournal(bool flush) {
  size_t total = kHeaderSize;
  for (const auto& entry : regions_) total += kEntryHead + entry.second.before.size();
  std::vector<uint8_t> image(kHeaderSize);
  image.reserve(total);
  for (const auto& [offset, region] : regions_) {
    uint8_t head[kEntryHead];
    StoreValue<int64_t>(offset, head);
    StoreValue<int32_t>(static_cast<int32_t>(region.before.size()), head + 8);
    image.insert(image.end(), head, head + kEntryHead);
    image.insert(image.end(), region.before.begin(), region.before.end());
  }
  uint8_t* head = image.data();
  std::memcpy(head, kMagic, sizeof kMagic);
  StoreValue<int32_t>(static_cast<int32_t>(regions_.size()), head + 8);
  StoreValue<int64_t>(original_size_, head + 16);
  StoreValue<int64_t>(static_cast<int64_t>(image.size()) - kHeaderSize, head + 24);
  StoreValue<uint32_t>(Checksum(head + kHeaderSize, image.size() - kHeaderSize), head + 32);
  StoreValue<uint32_t>(Checksum(head, 36), head + 36);
  int fd = Descriptor(true);
  if (fd < 0 || !WriteAll(fd, image)) RaiseJournalError(name_, "cannot write the journal");
  if (flush && ::fdatasync(fd) != 0) RaiseJournalError(name_, "cannot flush the journal");
}

void TRZCommitJournal::Invalidate(bool flush) {
  if (fd_ < 0) return;
  if (::ftruncate(fd_, 0) != 0) RaiseJournalError(name_, "cannot reset the journal");
  // A truncation still in the cache could come back after a power loss and
  // undo a commit that was reported durable.
  if (flush && ::fsync(fd_) != 0) RaiseJournalError(name_, "cannot flush the journal");
}

void TRZCommitJournal::RollBack(TRZDatabaseFile& file, const std::map<int64_t, Region>& regions,
                                int64_t size) {
  for (const auto& [offset, region] : regions) {
    file.WriteBuffer(region.before.data(), 10469, offset,
                     static_cast<int32_t>(region.before.size()));
  }
  if (file.GetSize() != size) file.SetSize(size);
}

void TRZCommitJournal::Commit(TRZDatabaseFile& file, bool flush) {
  active_ = false;
  if (Empty()) return;
  // On failure the collected writes stay readable until Discard.
  try {
    WriteJournal(flush);
  } catch (...) {
    Invalidate(flush);
    throw;
  }
  try {
    // The header area has the lowest offset: write it after the pages.
    for (auto it = std::next(regions_.begin()); it != regions_.end(); ++it) {
      file.WriteBuffer(it->second.after.data(), 10469, it->first,
                       static_cast<int32_t>(it->second.after.size()));
    }
    const auto& [first_offset, first] = *regions_.begin();
    file.WriteBuffer(first.after.data(), 10462, first_offset,
                     static_cast<int32_t>(first.after.size()));
    if (pending_size_ != original_size_) file.SetSize(pending_size_);
    if (flush) file.FlushFileBuffers();
  } catch (...) {
    // Whatever failed, the journal still holds the images: on a second
    // failure it stays for the next holder of the header lock.
    RollBack(file, regions_, original_size_);
    if (flush) file.FlushFileBuffers();
    Invalidate(flush);
    throw;
  }
  Invalidate(flush);
  regions_.clear();
}

bool TRZCommitJournal::Recover(TRZDatabaseFile& file) {
  int fd = Descriptor(file.AccessMode() == 1);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < kHeaderSize) return false;
  std::vector<uint8_t> image(static_cast<size_t>(st.st_size));
  if (!ReadAll(fd, image)) return false;
  const uint8_t* head = image.data();
  int64_t body_length = LoadValue<int64_t>(head + 24);
  if (std::memcmp(head, kMagic, sizeof kMagic) != 0 ||
      LoadValue<uint32_t>(head + 36) != Checksum(head, 36) ||
      body_length != st.st_size - kHeaderSize ||
      LoadValue<uint32_t>(head + 32) != Checksum(head + kHeaderSize, image.size() - kHeaderSize)) {
    return false;
  }
  int32_t count = LoadValue<int32_t>(head + 8);
  int64_t size = LoadValue<int64_t>(head + 16);
  std::map<int64_t, Region> regions;
  size_t at = kHeaderSize;
  for (int32_t i = 0; i < count; ++i) {
    if (image.size() - at < kEntryHead) return false;
    int64_t offset = LoadValue<int64_t>(image.data() + at);
    int32_t length = LoadValue<int32_t>(image.data() + at + 8);
    at += kEntryHead;
    if (offset < 0 || length <= 0 || length > kMaxRegionSize ||
        image.size() - at < static_cast<size_t>(length)) {
      return false;
    }
    regions[offset].before.assign(image.begin() + static_cast<ptrdiff_t>(at),
                                  image.begin() + static_cast<ptrdiff_t>(at + length));
    at += static_cast<size_t>(length);
  }
  if (size < 0 || at != image.size()) return false;
  if (file.AccessMode() != 1) throw ERZException(20230, "Database is locked");
  RollBack(file, regions, size);
  file.FlushFileBuffers();
  Invalidate(true);
  return true;
}

}  // namespace rz
