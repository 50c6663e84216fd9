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
// What goes to the journal file in one write while a commit's images go
// out.
constexpr size_t kChunkBytes = size_t{1} << 20;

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
  Discard();
  file_id_ = header.FileId();
  commit_counter_ = header.CommitCounter();
  original_size_ = pending_size_ = file_size;
  active_ = true;
}

void TRZCommitJournal::Discard() {
  regions_.clear();
  spill_.reset();
  held_bytes_ = 0;
  body_length_ = 0;
  body_checksum_ = 0;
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
    region.size = region_size;
    region.before_size = static_cast<int32_t>(region.before.size());
    if (whole) {
      const auto* bytes = static_cast<const uint8_t*>(data);
      region.after.assign(bytes, bytes + count);
    }
    held_bytes_ += region.before_size + region_size;
    if (whole) {
      if (held_bytes_ > kHeldBytes) SendOut();
      return;
    }
  }
  if (region.slot >= 0) {
    spill_->Write(region.slot, data, static_cast<int32_t>(offset - region_offset), count);
    return;
  }
  std::memcpy(region.after.data() + (offset - region_offset), data, static_cast<size_t>(count));
  if (held_bytes_ > kHeldBytes) SendOut();
}

void TRZCommitJournal::SendOut() {
  if (regions_.empty()) return;
  std::vector<uint8_t> chunk;
  // Before-images leave memory only once the journal file has them: a
  // region whose entry did not reach it is written by WriteJournal.
  std::vector<Region*> batch;
  auto append = [&] {
    try {
      AppendBody(chunk);
    } catch (...) {
      for (Region* region : batch) region->journal_at = -1;
      throw;
    }
    for (Region* region : batch) {
      held_bytes_ -= region->before_size;
      std::vector<uint8_t>().swap(region->before);
    }
    batch.clear();
  };
  // The header area, the lowest region, is written again and again and
  // stays.
  for (auto it = std::next(regions_.begin()); it != regions_.end(); ++it) {
    Region& region = it->second;
    if (region.slot >= 0) continue;
    // Unsealed: an after-image is the page as the file stores it,
    // encrypted when the file's pages are.
    if (!spill_) spill_ = std::make_unique<TRZSpillFile>(region.size, false);
    if (region.size != spill_->SlotSize()) continue;
    region.slot = spill_->Store(region.after.data());
    held_bytes_ -= region.size;
    std::vector<uint8_t>().swap(region.after);
    AppendEntry(chunk, kHeaderSize + body_length_, it->first, region);
    batch.push_back(&region);
    if (chunk.size() >= kChunkBytes) append();
  }
  append();
}

void TRZCommitJournal::AppendEntry(std::vector<uint8_t>& bytes, int64_t at, int64_t offset,
                                   Region& region) {
  uint8_t head[kEntryHead];
  StoreValue<int64_t>(offset, head);
  StoreValue<int32_t>(region.before_size, head + 8);
  bytes.insert(bytes.end(), head, head + kEntryHead);
  region.journal_at = at + static_cast<int64_t>(bytes.size());
  bytes.insert(bytes.end(), region.before.begin(), region.before.end());
}

void TRZCommitJournal::AppendBody(std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return;
  int fd = Descriptor(true, true);
  if (fd < 0) RaiseJournalError(name_, "open or create", errno);
  if (!plat::FileWriteAt(fd, bytes.data(), kHeaderSize + body_length_,
                         static_cast<int32_t>(bytes.size()))) {
    RaiseJournalError(name_, "write", errno);
  }
  body_checksum_ = CalcCRC32(body_checksum_, bytes.data(), static_cast<int32_t>(bytes.size()));
  body_length_ += static_cast<int64_t>(bytes.size());
  bytes.clear();
}

void TRZCommitJournal::ReadAfter(const Region& region, void* buffer, int32_t offset,
                                 int32_t count) {
  if (region.slot >= 0) {
    spill_->Read(region.slot, buffer, offset, count);
  } else {
    std::memcpy(buffer, region.after.data() + offset, static_cast<size_t>(count));
  }
}

bool TRZCommitJournal::Read(void* buffer, int64_t offset, int32_t count) {
  auto it = regions_.upper_bound(offset);
  if (it == regions_.begin()) return false;
  --it;
  if (offset + count > it->first + it->second.size) return false;
  ReadAfter(it->second, buffer, static_cast<int32_t>(offset - it->first), count);
  return true;
}

void TRZCommitJournal::WriteJournal(bool flush) {
  // Nothing went out: header and body in one write, the header's room
  // first.
  const bool in_one = body_length_ == 0;
  std::vector<uint8_t> bytes(in_one ? kHeaderSize : 0);
  for (auto& [offset, region] : regions_) {
    if (region.journal_at >= 0) continue;
    AppendEntry(bytes, in_one ? 0 : kHeaderSize + body_length_, offset, region);
    if (!in_one && bytes.size() >= kChunkBytes) AppendBody(bytes);
  }
  if (in_one) {
    body_length_ = static_cast<int64_t>(bytes.size()) - kHeaderSize;
    body_checksum_ = Checksum(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize);
  } else {
    AppendBody(bytes);
    bytes.assign(kHeaderSize, 0);
  }
  uint8_t* head = bytes.data();
  std::memcpy(head, kMagic, sizeof kMagic);
  StoreValue<int32_t>(static_cast<int32_t>(regions_.size()), head + 8);
  StoreValue<int32_t>(commit_counter_, head + 12);
  StoreValue<int64_t>(original_size_, head + 16);
  StoreValue<int64_t>(body_length_, head + 24);
  StoreValue<uint32_t>(body_checksum_, head + 32);
  StoreValue<uint64_t>(file_id_, head + 36);
  StoreValue<uint32_t>(Checksum(head, kHeaderSize - 4), head + kHeaderSize - 4);
  int fd = Descriptor(true, true);
  if (fd < 0) RaiseJournalError(name_, "open or create", errno);
  if (!plat::FileWriteAt(fd, bytes.data(), 0, static_cast<int32_t>(bytes.size()))) {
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
  std::vector<uint8_t> read;
  for (const auto& [offset, region] : regions) {
    const uint8_t* before = region.before.data();
    if (region.journal_at >= 0 && region.before.empty()) {
      read.resize(static_cast<size_t>(region.before_size));
      if (plat::FileReadAt(fd_, read.data(), region.journal_at, region.before_size) !=
          region.before_size) {
        RaiseJournalError(name_, "read", errno != 0 ? errno : EIO);
      }
      before = read.data();
    }
    file.WriteBuffer(before, 10469, offset, region.before_size);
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
    std::vector<uint8_t> spilled;
    auto write = [&](int64_t offset, const Region& region, int32_t code) {
      const uint8_t* after = region.after.data();
      if (region.slot >= 0) {
        spilled.resize(static_cast<size_t>(region.size));
        spill_->Read(region.slot, spilled.data(), 0, region.size);
        after = spilled.data();
      }
      file.WriteBuffer(after, code, offset, region.size);
    };
    for (auto it = std::next(regions_.begin()); it != regions_.end(); ++it) {
      write(it->first, it->second, 10469);
    }
    write(regions_.begin()->first, regions_.begin()->second, 10462);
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
  Discard();
}

bool TRZCommitJournal::HoldsCommit(bool writable) {
  int fd = Descriptor(writable, false);
  // A body being written behind the header's room reads as zeros there.
  char magic[sizeof kMagic] = {};
  return fd >= 0 && plat::FileReadAt(fd, magic, 0, sizeof magic) > 0 &&
         std::any_of(std::begin(magic), std::end(magic), [](char c) { return c != 0; });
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
  if (!ReadValid(file, header_offset, regions, size, !writable)) return false;
  if (!writable) {
    view_ = std::move(regions);
    view_size_ = size;
    // The journal cannot change while the header lock is held.
    view_stamp_ = ReadStamp(false);
    view_held_ = true;
    return true;
  }
  for (const auto& entry : regions) held_bytes_ += static_cast<int64_t>(entry.second.before.size());
  try {
    RollBack(file, regions, size);
  } catch (...) {
    held_bytes_ = 0;
    throw;
  }
  held_bytes_ = 0;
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
                                 std::map<int64_t, Region>& regions, int64_t& size,
                                 bool keep_images) {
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
  if (body_length < 0 || body_length > length - head_size) return false;
  // The body's checksum first, a chunk at a time; then its entries, whose
  // images are read only when they are to be kept.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(body_length, kChunkBytes)));
  uint32_t checksum = 0;
  for (int64_t at = 0; at < body_length;) {
    const auto part = static_cast<int32_t>(std::min<int64_t>(body_length - at, kChunkBytes));
    if (plat::FileReadAt(fd, chunk.data(), head_size + at, part) != part) return false;
    checksum = CalcCRC32(checksum, chunk.data(), part);
    at += part;
  }
  if (LoadValue<uint32_t>(head + 32) != checksum) return false;
  int32_t count = LoadValue<int32_t>(head + 8);
  size = LoadValue<int64_t>(head + 16);
  int64_t at = 0;
  auto read_image = [&](Region& region) {
    region.before.resize(static_cast<size_t>(region.before_size));
    return plat::FileReadAt(fd, region.before.data(), region.journal_at, region.before_size) ==
           region.before_size;
  };
  for (int32_t i = 0; i < count; ++i) {
    uint8_t entry[kEntryHead];
    if (body_length - at < kEntryHead ||
        plat::FileReadAt(fd, entry, head_size + at, kEntryHead) != kEntryHead) {
      return false;
    }
    int64_t offset = LoadValue<int64_t>(entry);
    int32_t region_length = LoadValue<int32_t>(entry + 8);
    at += kEntryHead;
    if (offset < 0 || region_length <= 0 || region_length > kMaxRegionSize ||
        body_length - at < region_length) {
      return false;
    }
    Region& region = regions[offset];
    region.size = region.before_size = region_length;
    region.journal_at = head_size + at;
    if (keep_images && !read_image(region)) return false;
    at += region_length;
  }
  if (size < 0 || at != body_length) return false;
  uint64_t file_id = 0;
  int32_t commit_counter = 0;
  if (first_layout) {
    auto header = regions.find(header_offset);
    if (header == regions.end() ||
        header->second.before_size < TRZDatabaseHeader::kCommitCounterOffset + 4 ||
        (header->second.before.empty() && !read_image(header->second))) {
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
