#pragma once

// The page store of a database file, and the lock bytes it owns.
//
// File layout from the base offset B (0 unless the header was found later
// in the file): header (76 bytes), check block (280), lock block (20),
// object-id counter (4), then page n at B + 380 + n x page size.
//
// Lock bytes, each locked alone and exclusively (see database_file.h):
//   B + 359   tables lock: creating, deleting, renaming and opening tables;
//   B + 360   header lock: the header, the free-space map and every
//             commit; re-entrant inside this store by a count. Whoever takes
//             it from count 0 first rolls back a journal left by a writer
//             that died (commit_journal.h), since a live writer holds it;
//             a store open only for reading cannot, and reads the file as
//             the rollback will leave it while it holds the lock;
//   B + 376   the object-id counter;
//   page byte locks of internal files: any byte of those pages.
// Share modes of the open are marks far past the end of the file.
//
// Commits go through the journal (commit_journal.h): the file holds either
// the state before a commit or the state after it, whatever happens to the
// process. A commit whose writes fail leaves the session uncommitted with
// its changes, and raises.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/base/memory_manager.h"
#include "engine/crypto/page_cipher.h"
#include "engine/storage/disk/commit_journal.h"
#include "engine/storage/disk/database_file.h"
#include "engine/storage/disk/database_header.h"
#include "engine/storage/disk/free_space_manager.h"
#include "engine/storage/disk/known_page_versions.h"
#include "engine/storage/disk/page_crypto.h"
#include "engine/storage/disk/retry_until.h"
#include "engine/storage/page.h"
#include "engine/storage/page_manager.h"

namespace rz {

inline constexpr int32_t kFreedPageVersion = 2147483647;

// How a database file was opened.
struct TRZOpenOptions {
  bool multi_user = false;
  bool exclusive = false;
  bool read_only = false;
  // A file shorter than the header's page count opens (for a repair);
  // reading a page it lacks raises 10474 as a damaged page does.
  bool salvage = false;
};

class TRZDiskPageManager : public TRZPageManager {
 public:
  // The store's page size is fixed: files of another page size do not open
  // (20237).
  explicit TRZDiskPageManager(uint16_t page_size = 4096,
                              int64_t free_memory = EngineMemoryManager().GetFreeMemSize());
  ~TRZDiskPageManager() override;

  // A new file with no page; an existing file of that name is replaced.
  // Raises 10461 when this store has a file open.
  void CreateDatabaseFile(const std::string& file_name, const TRZPassword& password,
                          uint16_t pages_per_extent = 8);
  // Opens an existing file. options may come back changed (read-only when
  // the file cannot be written; multi-user off when exclusive, or read-only
  // on a file system without byte locks). A read-only store is shared
  // (MultiUser) whatever was asked: other processes may write the file
  // meanwhile; a read-only multi-user open takes its slot and table locks
  // as shared byte locks, which keep writers out as a writer's do. Raises
  // 10462 (already open), 30364 (cannot open, or its share mode conflicts,
  // or multi-user asked on a file system without byte locks), 20230
  // (header lock), 10470 (signature), 20237 (sizes that do not fit the
  // file; a salvage open takes a file too short for its pages), 30445 (wrong password).
  // needs_repair is set when the header's state is not consistent or its version is below 2.99.
  void OpenDatabaseFile(const std::string& file_name, const TRZPassword& password,
                        TRZOpenOptions& options, bool& needs_repair);
  void CloseDatabaseFile();

  // The header in memory and its copy in the file (through the running
  // commit). Raise 10459/10460 on a closed file.
  void ReadHeader();
  // ReadHeader unless the header in memory is known to be the file's.
  void RefreshHeader();
  // Counts the reads of the header from the file: what was read from the
  // file since the count last changed is still the file's, as long as this
  // store is its sole writer (SoleWriter) and writes it through.
  uint64_t HeaderReads() const { return header_reads_; }
  void WriteHeader();
  const TRZDatabaseHeader& GetDatabaseHeader() const { return header_; }
  TRZDatabaseHeader& Header() { return header_; }
  void ReadCheckBlock();
  void WriteCheckBlock();
  void ReadLockBlock();
  void WriteLockBlock();
  const TRZPassword& GetPassword() const { return password_; }

  // Raises 20236 when the header lock cannot be had. Reads the header only
  // once per hold of the header lock.
  int32_t GetPageCount() override;
  int32_t KnownPageCount() override { return header_.PageCount(); }
  // Both refuse map pages (30434) first.
  void RemovePage(int32_t session_id, int32_t page_number) override;
  TRZPage* GetPage(int32_t session_id, int32_t page_number, uint8_t page_type) override;
  // One read for the run (see TRZPageManager::ReadAhead), under the same
  // journal rule as any read; the pages kept are checked as a page read
  // alone is, and within stable reads their versions become known.
  void ReadAhead(int32_t session_id, int32_t first, int32_t count, bool passing,
                 const std::function<bool(const uint8_t* stored)>& belongs) override;
  // The same for scattered pages (see TRZPageManager::ReadPages): one read
  // per run of adjacent pages, all under one look at the journal, and at
  // most a quarter of the cache's capacity of them, so that none is pushed
  // out by the batch's own before it is got.
  void ReadPages(int32_t session_id, std::vector<int32_t> page_numbers,
                 const std::function<bool(const uint8_t* stored)>& belongs) override;
  // Commits with the flush flag.
  void ApplyChanges(int32_t session_id) override { ApplyChanges(session_id, true); }
  // Commits under the header lock through the journal; flush fsyncs the
  // journal before the first in-place write and the file before the
  // journal is invalidated. Raises 20213 when the header lock cannot be had.
  void ApplyChanges(int32_t session_id, bool flush);
  // Whether a commit asked to flush does (the default). Off for a file
  // nobody relies on before it is complete, a copy being made, which is
  // flushed once at its end instead of at every commit.
  void SetFlushCommits(bool flush) { flush_commits_ = flush; }
  // Runs before every commit of a session, to add pages whose writing its
  // owner put off until then; what it raises fails the commit.
  void SetBeforeCommit(std::function<void(int32_t session_id)> before) {
    before_commit_ = std::move(before);
  }

  // Bytes of one page straight from or to the file; raise 10476/10477 when
  // offset + count passes the page size.
  void ReadPagePart(void* buffer, int32_t page_number, int32_t count, int32_t offset);
  void WritePagePart(const void* buffer, int32_t page_number, int32_t count, int32_t offset);
  // Raises 10471 for a negative number.
  int64_t GetPageOffset(int32_t page_number) const;
  // The version stored for the page; kFreedPageVersion when unreadable.
  int32_t ReadPageVersion(int32_t page_number);
  void WritePageVersion(int32_t page_number, int32_t version);

  bool LockTables();
  bool UnlockTables();
  bool LockDatabase();
  bool UnlockDatabase();
  bool LockObjectIdCounter();
  bool UnlockObjectIdCounter();
  // A region of a page is one lock: it is freed by the unlock of exactly
  // that region, and a byte lock of any byte in it is refused.
  bool LockPageRegion(int32_t page_number, int32_t offset, int32_t count);
  bool UnlockPageRegion(int32_t page_number, int32_t offset, int32_t count);
  bool LockPageByte(int32_t page_number, int32_t offset) {
    return LockPageRegion(page_number, offset, 1);
  }
  bool UnlockPageByte(int32_t page_number, int32_t offset) {
    return UnlockPageRegion(page_number, offset, 1);
  }
  bool IsPageByteLocked(int32_t page_number, int32_t offset);
  bool IsPageRegionLocked(int32_t page_number, int32_t offset, int32_t count);
  // The header lock with retries; false when they ran out. Waits queue
  // across processes as table lock waits do (table_lock_turns.h): once
  // queued, a wait is passed over by no request that came later.
  bool LockDatabaseRetrying();

  // Between these (counted), the stored version of a page is read from the
  // file once and then taken as known: for reads of a table the caller
  // holds a lock on, which no other process can change meanwhile. This
  // process's own commits still renew it. With keep, the versions stay
  // known for later scopes after the last one ends, for a caller whose lock
  // outlives the scope; it forgets them when its lock, or another it relied
  // on, ends.
  //
  // Versions forgotten that way are only doubted: every commit of any
  // process moves the file's commit counter on, and the versions were read
  // after the counter stood at the value they are kept with. So the first
  // version a later scope asks for reads the counter (CurrentCommitCounter,
  // the scope's table lock already held), and while it still stands, every
  // version known stays known and a cached page is used without a read.
  // When it has moved, the header's record of the pages the commits since
  // changed (changed_pages.h) names the versions to read again; the others
  // stay known. This process's own commits keep them likewise.
  void BeginStableReads();
  void EndStableReads(bool keep = false);
  void ForgetStableVersions() { versions_confirmed_ = false; }
  // The file's commit counter as it stands now, to tell whether anything
  // was committed since an earlier reading; without the header lock while
  // no commit runs (disk_commit_counter.cpp). Raises 20236.
  int32_t CurrentCommitCounter();
  // Within stable reads, the counter their versions were confirmed with:
  // one reading per hold, shared with whatever else the holder keeps by
  // the counter. CurrentCommitCounter outside them.
  int32_t StableCommitCounter();

  // The next object ID (30399 closed, 30401 locked); a read-only file adds
  // a random number below 10000 and writes nothing.
  int32_t GetNextObjectId();

  // Adds pages at the end of the file; removes them; cuts the pages past
  // the last used page. Outside a commit the file is flushed between the
  // size and the header, so that after a power loss the header never counts
  // pages the file lacks: what is written to the new pages before
  // ExtendFile reaches the disk with them.
  void ExtendFile(int32_t pages);
  void CutPages(int32_t pages);
  void TruncateFile();

  // Whole pages of the free-space map, without cache or cipher, written
  // with their checksum and checked by it (30446) as every page is.
  void ReadPageDirect(int32_t page_number, uint8_t* buffer);
  void WritePageDirect(int32_t page_number, const uint8_t* buffer);
  // The default page header into the first kDiskPageHeaderSize bytes of
  // buffer.
  static void InitPageHeader(uint8_t* buffer);
  // The default page header marked freed: what a page the map holds free
  // is, whatever else it still holds.
  static const std::vector<uint8_t>& FreedPageHeader();

  TRZDatabaseFreeSpaceManager& FreeSpace() { return *free_space_; }
  TRZDatabaseFile& File() { return *file_; }
  const TRZRetryPolicy& RetryPolicy() const { return retry_; }
  void SetRetryPolicy(const TRZRetryPolicy& policy) { retry_ = policy; }
  // The page cache's capacity in pages; 0 (the default) follows the file's
  // size within the free memory (CacheCapacityFor).
  void SetCachePages(int32_t pages);
  bool Exclusive() const { return exclusive_; }
  // Bytes of page images the journal holds in memory
  // (TRZCommitJournal::HeldBytes).
  int64_t JournalHeldBytes() const { return journal_ != nullptr ? journal_->HeldBytes() : 0; }
  // Whether no other process can change the file while it is open: open
  // for writing and not shared with other writers.
  bool SoleWriter() const { return file_->Opened() && file_->AccessMode() == 1 && !MultiUser(); }
  int64_t BaseOffset() const { return header_offset_; }

 protected:
  void InternalAddPage(TRZPage& page) override;
  void InternalRemovePage(int32_t page_number) override;
  void InternalReadPage(TRZPage& page) override;
  void InternalWritePage(TRZPage& page) override;
  std::optional<int32_t> ReadStoredVersion(int32_t page_number) override;
  bool SealsSpilledPages() const override { return header_.Encrypted(); }

 private:
  // Region I/O through the running commit, if any.
  void ReadRegion(void* buffer, int32_t code, int64_t offset, int32_t count);
  void WriteRegion(const void* buffer, int32_t code, int64_t offset, int32_t count);
  void SetFileSize(int64_t size);
  void FlushOutsideCommit();
  // The page count of the header, and a cache capacity to suit it.
  void SetStoredPageCount(int32_t count);
  void RequireOpen(int32_t code) const;
  // salvage: a file too short for the header's pages passes.
  void CheckFileFits(bool salvage);
  void CheckPassword();
  // Puts a failed commit's pages back into the session as uncommitted.
  void RestoreSession(int32_t session_id, bool removals_done);
  void RecoverJournal();
  // What follows the reading of a page's bytes: its version noted, its
  // data decrypted and checked. Raises 30446 when the check fails.
  void FinishRead(TRZPage& page);
  // Whether the stored page, plain, must match the checksum in its header:
  // in a file marked for page checksums, every live page but those of
  // direct internal files.
  bool ChecksumExpected(const uint8_t* buffer) const;
  // Raises 30446 when the plain data area does not match the checksum.
  void CheckChecksum(int32_t page_number, const uint8_t* buffer, bool encrypted) const;
  void StampChecksum(uint8_t* buffer) const;
  // Reads up to count bytes at offset as the last commit left the file;
  // false on a system error, done short at its end. A store shared with
  // other writers that holds no header lock reads under it while the
  // journal holds a commit: its first holder rolls a dead writer's commit
  // back (or, reading only, views the file rolled back), so that no page a
  // commit left half written is read. Raises 20236.
  bool ReadFromFile(void* buffer, int64_t offset, int32_t count, int32_t& done);
  // Whole pages straight into their buffers, as ReadFromFile reads but
  // without its look at the journal: for a caller inside ReadCommitted.
  bool ReadPagesAt(std::span<uint8_t* const> buffers, int64_t offset, int32_t& done);
  // Pages numbered from first on, count of them.
  struct PageRun {
    int32_t first;
    int32_t count;
  };
  // Reads the runs (pages nobody's list holds) in one ReadCommitted, a read
  // per run, and caches the pages `belongs` accepts that pass the checks
  // of a page read alone; the others are left to the GetPage that asks.
  void ReadRuns(int32_t session_id, const std::vector<PageRun>& runs, bool passing,
                const std::function<bool(const uint8_t* stored)>& belongs);
  template <typename Read>
  bool ReadCommitted(Read read);
  // Keeps the known versions when the file's commit counter still stands
  // where it stood before they were read, else brings them up to it
  // (CatchUpKnownVersions). Raises 20236.
  void ConfirmKnownVersions();
  // The counter and the header's record of the pages the commits up to it
  // changed. Raises 20236.
  std::pair<int32_t, TRZChangedPages> CurrentCommitMark();
  // The same from plain reads; none when a commit may be running.
  std::optional<std::pair<int32_t, TRZChangedPages>> PeekCommitMark();
  // Brings the known versions from the counter they were read at to
  // `counter`: those of pages the record may hold are doubted, or all are
  // forgotten when it does not cover the commits between.
  void CatchUpKnownVersions(int32_t counter, const TRZChangedPages& changed);
  void ForgetKnownVersions();

  std::unique_ptr<TRZDatabaseFreeSpaceManager> free_space_;
  std::unique_ptr<TRZDatabaseFile> file_;
  std::unique_ptr<TRZCommitJournal> journal_;
  TRZDatabaseHeader header_;
  std::array<uint8_t, kCheckBlockSize> check_block_{};
  std::array<uint8_t, kLockBlockSize> lock_block_{};
  TRZPassword password_;
  std::unique_ptr<PageCipher> cipher_;
  int32_t header_lock_count_ = 0;
  // The header in memory is the file's: read since the header lock was
  // taken, and no other process commits before it is let go; for the sole
  // writer, read or written since the open. Page counts asked for then need
  // no read.
  bool header_current_ = false;
  uint64_t header_reads_ = 0;
  int32_t stable_reads_ = 0;
  TRZKnownPageVersions known_versions_;
  // The commit counter read before any of known_versions_ was; none when
  // they may be older (see BeginStableReads).
  std::optional<int32_t> known_versions_commit_;
  // Checked against the counter since the caller's lock was taken.
  bool versions_confirmed_ = false;
  int32_t cache_pages_ = 0;
  bool exclusive_ = false;
  bool flush_commits_ = true;
  int64_t header_offset_ = 0;
  int64_t check_block_offset_ = kDatabaseHeaderSize;
  int64_t lock_block_offset_ = kLockBlockOffset;
  int64_t object_id_offset_ = kLockBlockOffset + kLockBlockSize;
  int64_t page0_offset_ = kLockBlockOffset + kLockBlockSize + 4;
  TRZRetryPolicy retry_;
  std::function<void(int32_t)> before_commit_;

  // The running commit: its session's pages as written (the journal holds
  // their bytes, encrypted when the flag is set), its removals, and whether
  // reads may skip the checksum (while restoring).
  std::vector<std::pair<int32_t, bool>> committed_pages_;
  std::vector<int32_t> committed_removals_;
  // Every page the running commit writes, for the header's record.
  TRZPageMarks committed_marks_;
  // The pages the running commit's session added: free before it, so a
  // rollback only marks them freed again.
  std::unordered_set<int32_t> committed_additions_;
  bool removals_done_ = false;
  bool restoring_ = false;
};

// Stable page versions for a scope (BeginStableReads).
class TRZStableReads {
 public:
  explicit TRZStableReads(TRZDiskPageManager& manager, bool keep = false)
      : manager_(manager), keep_(keep) {
    manager_.BeginStableReads();
  }
  ~TRZStableReads() { manager_.EndStableReads(keep_); }
  TRZStableReads(const TRZStableReads&) = delete;
  TRZStableReads& operator=(const TRZStableReads&) = delete;

 private:
  TRZDiskPageManager& manager_;
  bool keep_;
};

// Holds the header lock of a store for a scope; raises code when the
// retries run out.
class TRZHeaderLock {
 public:
  TRZHeaderLock(TRZDiskPageManager& manager, int32_t code);
  ~TRZHeaderLock() { manager_.UnlockDatabase(); }
  TRZHeaderLock(const TRZHeaderLock&) = delete;
  TRZHeaderLock& operator=(const TRZHeaderLock&) = delete;

 private:
  TRZDiskPageManager& manager_;
};

}  // namespace rz
