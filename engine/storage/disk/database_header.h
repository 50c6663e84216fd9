#pragma once

#include <array>
#include <cstdint>

#include "engine/base/byte_order.h"
#include "engine/storage/disk/changed_pages.h"
#include "engine/storage/disk/database_file.h"

namespace rz {

// Raises 20237 "Invalid database format": sizes, counts or offsets that
// do not fit the file.
[[noreturn]] void RaiseInvalidDatabaseFormat();

// The 76-byte header at the start of a database file, little-endian.
class TRZDatabaseHeader {
 public:
  static constexpr uint8_t kStateCommitting = 1;
  static constexpr uint8_t kStateConsistent = 2;
  static constexpr double kFormatVersion = 4.81;
  static constexpr int kCommitCounterOffset = 38;
  static constexpr int kFileIdOffset = 44;
  static constexpr int kPageChecksumsOffset = 52;
  static constexpr int kChangedPagesOffset = 53;

  // Signature, size 76, format version 4.81, page size 4096, 8 pages per
  // extent, no page, last used page -1, commit counter 0, state 2.
  TRZDatabaseHeader();

  uint8_t* Bytes() { return bytes_.data(); }
  const uint8_t* Bytes() const { return bytes_.data(); }
  bool SignatureMatches() const;
  int16_t HeaderSize() const { return Get<int16_t>(16); }
  double FormatVersion() const { return Get<double>(18); }
  uint16_t PageSize() const { return Get<uint16_t>(26); }
  void SetPageSize(uint16_t v) { Set(v, 26); }
  uint16_t PagesPerExtent() const { return Get<uint16_t>(28); }
  void SetPagesPerExtent(uint16_t v) { Set(v, 28); }
  int32_t PageCount() const { return Get<int32_t>(30); }
  void SetPageCount(int32_t v) { Set(v, 30); }
  int32_t LastUsedPage() const { return Get<int32_t>(34); }
  void SetLastUsedPage(int32_t v) { Set(v, 34); }
  int32_t CommitCounter() const { return Get<int32_t>(kCommitCounterOffset); }
  void SetCommitCounter(int32_t v) { Set(v, kCommitCounterOffset); }
  uint8_t State() const { return bytes_[42]; }
  void SetState(uint8_t v) { bytes_[42] = v; }
  bool Encrypted() const { return bytes_[43] != 0; }
  void SetEncrypted(bool v) { bytes_[43] = v ? 0xFF : 0; }
  // A random number a new file gets in bytes that older files keep at 0:
  // it tells a journal which file it belongs to (commit_journal.h).
  uint64_t FileId() const { return Get<uint64_t>(kFileIdOffset); }
  void SetFileId(uint64_t v) { Set(v, kFileIdOffset); }
  // Set in a file made by an engine that checksums every page it writes,
  // in a byte older files keep at 0: only then does a plain page's
  // checksum of 0 mean damage rather than a page written before.
  bool PageChecksums() const { return bytes_[kPageChecksumsOffset] != 0; }
  void SetPageChecksums(bool v) { bytes_[kPageChecksumsOffset] = v ? 1 : 0; }
  // What the last commits changed (changed_pages.h), in the bytes after
  // that, which older files keep at 0.
  TRZChangedPages ChangedPages() const {
    return TRZChangedPages::Load(bytes_.data() + kChangedPagesOffset);
  }
  void SetChangedPages(const TRZChangedPages& v) { v.Store(bytes_.data() + kChangedPagesOffset); }

 private:
  template <typename T>
  T Get(int offset) const {
    return LoadValue<T>(bytes_.data() + offset);
  }
  template <typename T>
  void Set(T value, int offset) {
    StoreValue(value, bytes_.data() + offset);
  }

  std::array<uint8_t, kDatabaseHeaderSize> bytes_{};
};
static_assert(TRZDatabaseHeader::kChangedPagesOffset + TRZChangedPages::kStoredSize <=
              kDatabaseHeaderSize);

// The password check block that follows the header.
inline constexpr int16_t kCheckBlockSize = 280;
inline constexpr int32_t kCheckBlockCryptoOffset = 2;
inline constexpr int32_t kCheckBlockRandomOffset = 4;
inline constexpr int32_t kCheckBlockRandomSize = 256;
inline constexpr int32_t kCheckBlockCrcOffset = 260;
// The lock block: its size, then bytes that are only ever locked. It
// follows the check block, so its offset from the header's is fixed.
inline constexpr int16_t kLockBlockSize = 20;
inline constexpr int32_t kTablesLockByte = 3;
inline constexpr int32_t kHeaderLockByte = 4;
inline constexpr int64_t kLockBlockOffset = kDatabaseHeaderSize + kCheckBlockSize;

}  // namespace rz
