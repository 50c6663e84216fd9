#include "engine/storage/disk/commit_journal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"
#include "engine/compression/crc32.h"
#include "platform/os/file.h"

namespace rz {
namespace {

// Journal header: magic, region count, the file's commit counter, file
// size, body length, body checksum, the file's ID, header checksum (of the
// bytes before it). Journals of the first layout ("RZJOURN1") have no ID
// and no counter (reserved bytes there) and end with their checksum at 36.
constexpr char kMagic[8] = {'R', 'Z', 'J', 'O', 'U', 'R', 'N', '2'};
constexpr char kFirstMagic[8] = {'R', 'Z', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr int32_t kHeaderSize = 48;
constexpr int32_t kFirstHeaderSize = 40;
constexpr int32_t kEntryHead = 12;  // int64 offset, int32 length
// A region is the header area or one page; anything larger is damage.
constexpr int32_t kMaxRegionSize = 1 << 16;

// The step of a commit that failed on the journal file, and the system's
// error of that very call: every step raises the file error of a failed
// flush (30379), its message naming the step.
[[noreturn]] void RaiseJournalError(const std::string& name, const char* step, int error) {
  throw ERZException::CreateFmt(30379,
                                "Cannot %s journal file: '%s'. ErrorCode:%d. ErrorMessage: %s",
                                std::string(step), name, error, std::string(std::strerror(error)));
}

uint32_t Checksum(const uint8_t* data, size_t size) {
  return CalcCRC32(0, data, static_cast<int32_t>(size));
}

}  // namespace

TRZCommitJournal::~TRZCommitJournal() { plat::FileClose(fd_); }

int TRZCommitJournal::Descriptor(bool writable, bool create) {
  if (fd_ < 0) {
    fd_ = plat::FileOpen(name_, writable ? plat::FileAccess::kReadWrite : plat::FileAccess::kRead);
    if (fd_ < 0 && create && errno == ENOENT) fd_ = plat::FileCreateNew(name_);
  }
  return fd_;
}

void TRZCommitJournal::Begin(int64_t file_size, const TRZDatabaseHeader& header) {
  regions_.clear();
  file_id_ = header.FileId();
  commit_counter_ = header.CommitCounter();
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
  StoreValue<int32_t>(commit_counter_, head + 12);
  StoreValue<int64_t>(original_size_, head + 16);
  StoreValue<int64_t>(static_cast<int64_t>(image.size()) - kHeaderSize, head + 24);
  StoreValue<uint32_t>(Checksum(head + kHeaderSize, image.size() - kHeaderSize), head + 32);
  StoreValue<uint64_t>(file_id_, head + 36);
  StoreValue<uint32_t>(Checksum(head, kHeaderSize - 4), head + kHeaderSize - 4);
  int fd = Descriptor(true, true);
  if (fd < 0) RaiseJournalError(name_, "open or create", errno);
  if (!plat::FileWriteAt(fd, image.data(), 0, static_cast<int32_t>(image.size()))) {
    RaiseJournalError(name_, "write", errno);
  }
  if (flush && !plat::FileFlushData(fd)) RaiseJournalError(name_, "flush", errno);
}

void TRZCommitJournal::Invalidate(bool flush) {
  if (fd_ < 0) return;
  if (!plat::FileTruncate(fd_, 0)) RaiseJournalError(name_, "truncate", errno);
  // A truncation still in the cache could come back after a power loss and
  // undo a commit that was reported durable.
  if (flush && !plat::FileFlush(fd_)) RaiseJournalError(name_, "flush the truncation of", errno);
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

bool TRZCommitJournal::HoldsCommit(bool writable) {
  int fd = Descriptor(writable, false);
  return fd >= 0 && plat::FileSize(fd) > 0;
}

bool TRZCommitJournal::BelongsTo(TRZDatabaseFile& file, int64_t header_offset, uint64_t file_id,
                                 int32_t commit_counter) {
  TRZDatabaseHeader header;
  int32_t done = 0;
  if (!file.ReadBuffer(header.Bytes(), header_offset, kDatabaseHeaderSize, done) ||
      done != kDatabaseHeaderSize) {
    return false;
  }
  // Unsigned: the counter may have wrapped.
  return header.FileId() == file_id &&
         static_cast<uint32_t>(header.CommitCounter()) - static_cast<uint32_t>(commit_counter) <=
             1u;
}

TRZCommitJournal::Stamp TRZCommitJournal::ReadStamp(bool writable) {
  Stamp stamp;
  const int fd = Descriptor(writable, false);
  if (fd < 0) return stamp;
  stamp.length = plat::FileSize(fd);
  stamp.modified = plat::FileModifiedNs(fd);
  stamp.head.resize(kHeaderSize);
  stamp.head.resize(static_cast<size_t>(std::max(0, plat::FileReadAt(fd, stamp.head.data(), 0,
                                                                      kHeaderSize))));
  return stamp;
}

bool TRZCommitJournal::Recover(TRZDatabaseFile& file, int64_t header_offset) {
  const bool writable = file.AccessMode() == 1;
  if (!writable && view_size_ >= 0) {
    if (ReadStamp(false) == view_stamp_) {
      view_held_ = true;
      return false;
    }
    view_.clear();
    view_size_ = -1;
  }
  std::map<int64_t, Region> regions;
  int64_t size = 0;
  if (!ReadValid(file, header_offset, regions, size)) return false;
  if (!writable) {
    view_ = std::move(regions);
    view_size_ = size;
    // The journal cannot change while the header lock is held.
    view_stamp_ = ReadStamp(false);
    view_held_ = true;
    return true;
  }
  RollBack(file, regions, size);
  file.FlushFileBuffers();
  Invalidate(true);
  return true;
}

int64_t TRZCommitJournal::CommittedSize(TRZDatabaseFile& file) const {
  return ViewsRollback() ? view_size_ : file.GetSize();
}

bool TRZCommitJournal::ReadCommitted(TRZDatabaseFile& file, void* buffer, int64_t offset,
                                     int32_t count, int32_t& done) const {
  if (!ViewsRollback()) return file.ReadBuffer(buffer, offset, count, done);
  // What the rollback writes: the file's bytes up to the old size, zeros
  // where the file has none, the before-images over them.
  done = static_cast<int32_t>(std::clamp<int64_t>(view_size_ - offset, 0, count));
  auto* bytes = static_cast<uint8_t*>(buffer);
  std::memset(bytes, 0, static_cast<size_t>(done));
  int32_t read = 0;
  if (done > 0 && !file.ReadBuffer(bytes, offset, done, read)) return false;
  auto first = view_.upper_bound(offset);
  if (first != view_.begin()) --first;
  for (auto it = first; it != view_.end() && it->first < offset + done; ++it) {
    const int64_t from = std::max(offset, it->first);
    const int64_t to =
        std::min(offset + done, it->first + static_cast<int64_t>(it->second.before.size()));
    if (from < to) {
      std::memcpy(bytes + (from - offset), it->second.before.data() + (from - it->first),
                  static_cast<size_t>(to - from));
    }
  }
  return true;
}

bool TRZCommitJournal::ReadValid(TRZDatabaseFile& file, int64_t header_offset,
                                 std::map<int64_t, Region>& regions, int64_t& size) {
  const bool writable = file.AccessMode() == 1;
  int fd = Descriptor(writable, false);
  const int64_t length = fd < 0 ? -1 : plat::FileSize(fd);
  if (length < kFirstHeaderSize) return false;
  uint8_t head[kHeaderSize];
  const int32_t head_read = plat::FileReadAt(fd, head, 0, kHeaderSize);
  const bool first_layout = std::memcmp(head, kFirstMagic, sizeof kFirstMagic) == 0;
  const int32_t head_size = first_layout ? kFirstHeaderSize : kHeaderSize;
  if ((!first_layout && std::memcmp(head, kMagic, sizeof kMagic) != 0) || head_read < head_size ||
      LoadValue<uint32_t>(head + head_size - 4) != Checksum(head, head_size - 4)) {
    return false;
  }
  const int64_t body_length = LoadValue<int64_t>(head + 24);
  if (body_length < 0 || body_length > length - head_size || body_length > INT32_MAX) return false;
  std::vector<uint8_t> body(static_cast<size_t>(body_length));
  if (plat::FileReadAt(fd, body.data(), head_size, static_cast<int32_t>(body_length)) !=
          body_length ||
      LoadValue<uint32_t>(head + 32) != Checksum(body.data(), body.size())) {
    return false;
  }
  int32_t count = LoadValue<int32_t>(head + 8);
  size = LoadValue<int64_t>(head + 16);
  size_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (body.size() - at < kEntryHead) return false;
    int64_t offset = LoadValue<int64_t>(body.data() + at);
    int32_t region_length = LoadValue<int32_t>(body.data() + at + 8);
    at += kEntryHead;
    if (offset < 0 || region_length <= 0 || region_length > kMaxRegionSize ||
        body.size() - at < static_cast<size_t>(region_length)) {
      return false;
    }
    regions[offset].before.assign(body.begin() + static_cast<ptrdiff_t>(at),
                                  body.begin() + static_cast<ptrdiff_t>(at + region_length));
    at += static_cast<size_t>(region_length);
  }
  if (size < 0 || at != body.size()) return false;
  uint64_t file_id = 0;
  int32_t commit_counter = 0;
  if (first_layout) {
    auto header = regions.find(header_offset);
    if (header == regions.end() ||
        header->second.before.size() < TRZDatabaseHeader::kCommitCounterOffset + 4u) {
      return false;
    }
    commit_counter =
        LoadValue<int32_t>(header->second.before.data() + TRZDatabaseHeader::kCommitCounterOffset);
  } else {
    commit_counter = LoadValue<int32_t>(head + 12);
    file_id = LoadValue<uint64_t>(head + 36);
  }
  return BelongsTo(file, header_offset, file_id, commit_counter);
}

}  // namespace rz
