/*
 * Stores pages in one database file that several processes may share: it creates and opens the
 * file, reads, checks, decrypts and writes pages, and commits a session's changes. Header, check
 * block, lock block, object-id counter and pages follow each other in the file, at offsets counted
 * from header_offset_. Page and block writes pass through WriteRegion, which hands them to the
 * journal during a commit and to the file otherwise. The header in memory counts as the file's
 * only while header_current_ is set, so code that changes it takes the header lock first.
 * Remembered page versions are tied to the commit counter they were read under.
 */
#include "engine/storage/disk/disk_page_manager.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"
#include "engine/compression/crc32.h"
#include "engine/storage/disk/active_sessions_file.h"
#include "engine/storage/disk/table_locks_file.h"
#include "engine/storage/page.h"

namespace rz {
namespace {

constexpr int16_t kMaxLockBlockSize = 4096;
constexpr double kOldestSoundVersion = 2.99;

// Versions run from 0 to 2147483644 and then start at 0 again; a negative or higher old version
// restarts at 0 too. The sum is made in 64 bits, so an old version of 2147483647 cannot overflow.
int32_t NextVersion(int32_t old_version) {
  int64_t next = int64_t{old_version} + 1;
  return old_version < 0 || old_version >= 2147483645 || next == 2147483645
             ? 0
             : static_cast<int32_t>(next);
}

}  // namespace

// The code tells the caller's operations apart in the error. When this throws, the object was
// never built and its destructor does not run, so no unlock follows a lock that was not taken.
TRZHeaderLock::TRZHeaderLock(TRZDiskPageManager& manager, int32_t code) : manager_(manager) {
  if (!manager_.LockDatabaseRetrying()) throw ERZException(code, "Database is locked");
}

TRZDiskPageManager::TRZDiskPageManager(uint16_t page_size, int64_t free_memory)
    : TRZPageManager(page_size, kDiskPageHeaderSize, free_memory),
      file_(std::make_unique<TRZDatabaseFile>()) {}

TRZDiskPageManager::~TRZDiskPageManager() {
  // Closing can raise, for example 30365 from CloseFile, and an exception leaving a destructor
  // would end the program.
  try {
    CloseDatabaseFile();
  } catch (...) {
  }
}

// Also the clean-up of a create or open that failed half-way, so it copes with members that were
// never set. The lock count is simply zeroed, because closing the file frees its byte locks.
void TRZDiskPageManager::CloseDatabaseFile() {
  free_space_.reset();
  journal_.reset();
  cipher_.reset();
  header_lock_count_ = 0;
  header_current_ = false;
  ForgetKnownVersions();
  if (file_->Opened()) file_->CloseFile();
}

void TRZDiskPageManager::RequireOpen(int32_t code) const {
  if (!file_->Opened()) throw ERZException(code, "Error - database file is not opened.");
}

void TRZDiskPageManager::InitPageHeader(uint8_t* buffer) {
  std::memset(buffer, 0, kDiskPageHeaderSize);
  std::memcpy(buffer + kPageSignatureOffset, "ABSP", 4);
  // The links start at -1 because 0 is the number of a real page.
  StoreValue<int32_t>(-1, buffer + kPageNextOffset);
  StoreValue<int32_t>(-1, buffer + kPageOwnerOffset);
  StoreValue<int32_t>(-1, buffer + kPageReservedIntOffset);
}

// The header of a page nobody uses, built once on first use. WriteRegion gives it to the journal
// as the undo bytes of a page the commit itself added, which had no contents worth putting back.
const std::vector<uint8_t>& TRZDiskPageManager::FreedPageHeader() {
  static const std::vector<uint8_t> header = [] {
    std::vector<uint8_t> bytes(kDiskPageHeaderSize);
    InitPageHeader(bytes.data());
    StoreValue<int32_t>(kFreedPageVersion, bytes.data() + kPageVersionOffset);
    return bytes;
  }();
  return header;
}

// --- Creating and opening ---------------------------------------------------

void TRZDiskPageManager::CreateDatabaseFile(const std::string& file_name,
                                            const TRZPassword& password,
                                            uint16_t pages_per_extent) {
  // Raised outside the try below: its handler closes the file, which must not happen to one that
  // is already in use.
  if (file_->Opened()) {
    throw ERZException::CreateFmt(10461, "Error - database file %s is in use.", file_name);
  }
  password_ = password;
  file_->CreateFile(file_name);
  try {
    // A journal left beside an earlier file of this name belongs to that file.
    journal_ = std::make_unique<TRZCommitJournal>(CommitJournalName(file_name));
    plat::FileDelete(journal_->Name());
    header_ = TRZDatabaseHeader();
    std::random_device id_source;
    // One draw gives 32 bits, so two fill the id. The lowest bit is forced on so that the id is
    // never 0, the value that files without an id hold.
    header_.SetFileId((uint64_t{id_source()} << 32 | id_source()) | 1);
    header_.SetPageSize(PageSize());
    // OpenDatabaseFile rejects a file with 0 pages per extent, so at least 1 is stored.
    header_.SetPagesPerExtent(std::max<uint16_t>(1, pages_per_extent));
    header_.SetEncrypted(!password.password.empty());
    header_.SetPageChecksums(true);
    check_block_.fill(0);
    StoreValue<int16_t>(kCheckBlockSize, check_block_.data());
    if (header_.Encrypted()) {
      check_block_[kCheckBlockCryptoOffset] = password.crypto_code;
      std::random_device seed;
      std::minstd_rand random(seed());
      uint8_t* block = check_block_.data() + kCheckBlockRandomOffset;
      for (int32_t i = 0; i < kCheckBlockRandomSize; ++i) {
        block[i] = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 254)(random));
      }
      // The checksum must be taken of the plain random bytes, before the next call encrypts them
      // in place. CheckPassword decrypts them and compares, so a password can be tested without
      // being stored.
      StoreValue<uint32_t>(CalcCRC32(0, block, kCheckBlockRandomSize),
                           check_block_.data() + kCheckBlockCrcOffset);
      EncryptPageBuffer(password.crypto_code, block, kCheckBlockRandomSize, password.password);
      cipher_ = PageCipher::Create(password.crypto_code, password.password);
    }
    lock_block_.fill(0);
    StoreValue<int16_t>(kLockBlockSize, lock_block_.data());
    // In a new file the blocks lie at 0, 76 and 356, the object-id counter at 376 and page 0 at
    // 380.
    header_offset_ = 0;
    check_block_offset_ = kDatabaseHeaderSize;
    lock_block_offset_ = kLockBlockOffset;
    object_id_offset_ = lock_block_offset_ + kLockBlockSize;
    page0_offset_ = object_id_offset_ + 4;
    WriteHeader();
    WriteCheckBlock();
    WriteLockBlock();
    if (RetryUntil(retry_, [this] { return LockObjectIdCounter(); })) {
      int32_t zero = 0;
      file_->WriteBuffer(&zero, 30406, object_id_offset_, 4);
      UnlockObjectIdCounter();
    }
    SetStoredPageCount(0);
    // Made once the header and blocks are written. From here on LockDatabase looks for a journal
    // to recover, which it leaves out while free_space_ is null.
    free_space_ = std::make_unique<TRZDatabaseFreeSpaceManager>(*this);
  } catch (...) {
    CloseDatabaseFile();
    throw;
  }
}

void TRZDiskPageManager::OpenDatabaseFile(const std::string& file_name, const TRZPassword& password,
                                          TRZOpenOptions& options, bool& needs_repair) {
  if (file_->Opened()) {
    throw ERZException::CreateFmt(10462, "Error - database file %s is in use.", file_name);
  }
  password_ = password;
  // The change to read-only is written into options, so the caller learns which mode it got.
  if (!options.read_only && plat::FileExists(file_name) && !plat::FileWritable(file_name)) {
    options.read_only = true;
  }
  if (!options.read_only) {
    // Single-user opens keep other writers out; exclusive ones everybody.
    uint8_t share = options.exclusive ? 0 : options.multi_user ? 1 : 2;
    // Any failure to open for writing, a share conflict included, leads to a second try as a
    // reader. Only when that fails as well does an error reach the caller.
    try {
      file_->OpenFile(file_name, 1, share);
    } catch (const ERZException&) {
      options.read_only = true;
    }
  }
  if (options.read_only) file_->OpenFile(file_name, 0, 1);
  // An exclusive open has no other users, so exclusive wins when both options are set.
  if (options.exclusive) options.multi_user = false;
  exclusive_ = options.exclusive;
  try {
    journal_ = std::make_unique<TRZCommitJournal>(CommitJournalName(file_name));
    header_offset_ = 0;
    std::optional<TRZHeaderLock> header_lock;
    // The place of the header is not known yet, so the lock is taken as if it lay at 0. Trying the
    // lock can also turn NoLocks true, so the tests of it come after this.
    header_lock.emplace(*this, 20230);
    // A reader that cannot lock still reads, as the only user it can be.
    if (file_->NoLocks() && options.read_only) options.multi_user = false;
    if (file_->NoLocks() && options.multi_user) {
      throw ERZException::CreateFmt(
          30364, "Cannot open file:'%s' Error code: %d. ErrorMessage: %s", file_name,
          int32_t{ENOLCK},
          std::string("The file system keeps no byte-range locks; multi-user mode refused"));
    }
    int64_t base = 0;
    // Without a signature the open goes on at 0, and the signature test further down raises the
    // error with the bytes found there.
    if (!file_->FindSignature(base)) base = 0;
    if (base != 0) {
      // Every process must lock the header byte at the real base.
      header_lock.reset();
      // Changed only between the two locks, because UnlockDatabase works out its byte from
      // header_offset_. With a base of 1000 the lock byte moves from 360 to 1360.
      header_offset_ = base;
      header_lock.emplace(*this, 20230);
    }
    // Held through the size check: no writer commits meanwhile, and a
    // reader's view of a dead writer's rolled-back commit lasts as long (a
    // failure lets it go with the file).
    RecoverJournal();
    ReadHeader();
    if (!header_.SignatureMatches()) {
      throw ERZException::CreateFmt(
          10470, "Invalid file format. Found signature: '%s', expected: '%s'",
          std::string(reinterpret_cast<const char*>(header_.Bytes()), kDatabaseSignatureSize),
          std::string(kDatabaseSignature));
    }
    // An unfinished state or an old format version is only reported to the caller; the open goes
    // on.
    needs_repair = header_.State() != TRZDatabaseHeader::kStateConsistent ||
                   header_.FormatVersion() < kOldestSoundVersion;
    if (header_.HeaderSize() != kDatabaseHeaderSize || header_.PageSize() != PageSize() ||
        header_.PagesPerExtent() == 0) {
      RaiseInvalidDatabaseFormat();
    }
    check_block_offset_ = header_offset_ + kDatabaseHeaderSize;
    ReadCheckBlock();
    if (LoadValue<int16_t>(check_block_.data()) != kCheckBlockSize) RaiseInvalidDatabaseFormat();
    lock_block_offset_ = header_offset_ + kLockBlockOffset;
    if (header_.Encrypted()) CheckPassword();
    ReadLockBlock();
    int16_t lock_block_size = LoadValue<int16_t>(lock_block_.data());
    // The stored size, which need not be 20, decides where the counter and the pages start. It
    // must be at least 5, or the header lock byte at 4 would fall outside the block.
    if (lock_block_size <= kHeaderLockByte || lock_block_size > kMaxLockBlockSize) {
      RaiseInvalidDatabaseFormat();
    }
    object_id_offset_ = lock_block_offset_ + lock_block_size;
    page0_offset_ = object_id_offset_ + 4;
    CheckFileFits(options.salvage);
    header_lock.reset();
    free_space_ = std::make_unique<TRZDatabaseFreeSpaceManager>(*this);
    // Writers may change the file under a reader whatever its sessions do:
    // its store checks cached pages and the header as a shared one does.
    SetMultiUser(options.multi_user || (options.read_only && !file_->NoLocks()));
    // Read before the sharing was known: the next holder of the lock reads
    // it again.
    header_current_ = false;
  } catch (...) {
    CloseDatabaseFile();
    throw;
  }
}

void TRZDiskPageManager::CheckPassword() {
  // The code stored in the file replaces the one the caller passed. Decryption works on a copy, so
  // check_block_ keeps the bytes as the file has them, ready to be written back.
  password_.crypto_code = check_block_[kCheckBlockCryptoOffset];
  std::array<uint8_t, kCheckBlockRandomSize> block;
  std::memcpy(block.data(), check_block_.data() + kCheckBlockRandomOffset, block.size());
  if (!DecryptPageBuffer(password_.crypto_code, block.data(), kCheckBlockRandomSize,
                         password_.password) ||
      CalcCRC32(0, block.data(), kCheckBlockRandomSize) !=
          LoadValue<uint32_t>(check_block_.data() + kCheckBlockCrcOffset)) {
    throw ERZException(30445, "Cannot open database because incorrect password");
  }
  // Made only after the password has passed; FinishRead and InternalWritePage use this cipher for
  // the pages.
  cipher_ = PageCipher::Create(password_.crypto_code, password_.password);
}

void TRZDiskPageManager::CheckFileFits(bool salvage) {
  int32_t count = header_.PageCount();
  int32_t last_used = header_.LastUsedPage();
  // With 10 pages the last used one can be -1 (none) to 9. The max lets an empty file carry 0 as
  // well as -1.
  if (count < 0 || last_used < -1 || last_used >= std::max(count, 1)) RaiseInvalidDatabaseFormat();
  const int64_t expected_size = page0_offset_ + int64_t{count} * PageSize();
  const int64_t size = journal_->CommittedSize(*file_);
  // Ten pages of 4096 bytes behind a page 0 at 380 need 41340 bytes, so a file of 40000 is 1340
  // short. Salvage skips this test alone; impossible counts are still refused.
  if (!salvage && expected_size > size) {
    throw ERZException::CreateFmt(
        20237, "Invalid database format: the file is %d bytes shorter than it should be (%d bytes)",
        expected_size - size, expected_size);
  }
}

// Runs under the header lock, from LockDatabase when the lock is first taken and from the open. It
// returns at once if there was nothing to roll back; otherwise what was remembered of the file no
// longer holds.
void TRZDiskPageManager::RecoverJournal() {
  if (!journal_->Recover(*file_, header_offset_)) return;
  header_current_ = false;
  // Versions read before the file went back are not the file's any more.
  ForgetKnownVersions();
  // A reader reads through the journal's view of the rollback instead.
  if (file_->AccessMode() != 1) return;
  ++header_reads_;
  // The header is read afresh after the rollback and only its state byte is changed, so that
  // nothing stale from memory gets into the file.
  file_->ReadBufferChecked(header_.Bytes(), 10464, header_offset_, kDatabaseHeaderSize);
  header_.SetState(TRZDatabaseHeader::kStateConsistent);
  file_->WriteBuffer(header_.Bytes(), 10462, header_offset_, kDatabaseHeaderSize);
  file_->FlushFileBuffers();
}

// Runs a read that must not see a commit half written. The usual case takes no lock; only when a
// journal holds a commit is the header lock taken, and kept for both attempts. Because read may
// run twice, it has to start from scratch on each call.
template <typename Read>
bool TRZDiskPageManager::ReadCommitted(Read read) {
  std::optional<TRZHeaderLock> lock;
  if (MultiUser() && header_lock_count_ == 0 && journal_->HoldsCommit(file_->AccessMode() == 1)) {
    lock.emplace(*this, 20236);
  }
  // A failed read is tried once more, as a checked read is.
  return read() || read();
}

bool TRZDiskPageManager::ReadFromFile(void* buffer, int64_t offset, int32_t count, int32_t& done) {
  return ReadCommitted(
      [&] { return journal_->ReadCommitted(*file_, buffer, offset, count, done); });
}

bool TRZDiskPageManager::ReadPagesAt(std::span<uint8_t* const> buffers, int64_t offset,
                                     int32_t& done) {
  if (!journal_->ViewsRollback()) return file_->ReadBuffers(buffers, PageSize(), offset, done);
  // The rollback's view is laid over whole runs of bytes.
  std::vector<uint8_t> bytes(buffers.size() * PageSize());
  if (!journal_->ReadCommitted(*file_, bytes.data(), offset, static_cast<int32_t>(bytes.size()),
                               done)) {
    return false;
  }
  // After a short read the buffers are filled all the same; done tells the caller how many of the
  // bytes count.
  for (size_t i = 0; i < buffers.size(); ++i) {
    std::memcpy(buffers[i], bytes.data() + i * PageSize(), PageSize());
  }
  return true;
}

// --- Header, check block, lock block ----------------------------------------

void TRZDiskPageManager::ReadRegion(void* buffer, int32_t code, int64_t offset, int32_t count) {
  if (journal_ == nullptr || !journal_->ViewsRollback()) {
    // During a commit the new bytes sit in the journal, so it is asked first, and the file only
    // when the journal does not have the range.
    if (journal_ != nullptr && journal_->Active() && journal_->Read(buffer, offset, count)) return;
    file_->ReadBufferChecked(buffer, code, offset, count);
    return;
  }
  int32_t done = 0;
  // A failed read ends here too: RaiseShortRead turns it into an I/O error when the file does not
  // end before the range.
  if (!journal_->ReadCommitted(*file_, buffer, offset, count, done) || done < count) {
    file_->RaiseShortRead(code, offset, count, offset + count, false);
  }
}

void TRZDiskPageManager::WriteRegion(const void* buffer, int32_t code, int64_t offset,
                                     int32_t count) {
  if (journal_ == nullptr || !journal_->Active()) {
    file_->WriteBuffer(buffer, code, offset, count);
    return;
  }
  // The journal gets whole regions: everything from the header to the end of the lock block, or
  // one page. With page 0 at 380 and 4096-byte pages, a write at 12700 belongs to page 3, whose
  // region starts at 12668. One write must stay within one region, since only its start is looked
  // at.
  int64_t region = header_offset_;
  int64_t size = object_id_offset_ - header_offset_;
  const std::vector<uint8_t>* undo = nullptr;
  if (offset >= page0_offset_) {
    int64_t page_number = (offset - page0_offset_) / PageSize();
    // ApplyChanges stores these marks in the header, where other processes learn which remembered
    // versions to doubt.
    committed_marks_.Mark(static_cast<int32_t>(page_number));
    region = page0_offset_ + page_number * PageSize();
    size = PageSize();
    if (committed_additions_.count(static_cast<int32_t>(page_number)) != 0) {
      undo = &FreedPageHeader();
    }
  }
  journal_->Write(*file_, region, static_cast<int32_t>(size), buffer, offset, count, undo);
}

void TRZDiskPageManager::SetFileSize(int64_t size) {
  if (journal_ != nullptr && journal_->Active()) {
    journal_->SetSize(size);
  } else {
    file_->SetSize(size);
  }
}

void TRZDiskPageManager::ReadHeader() {
  RequireOpen(10459);
  // Cleared first, so a read that throws leaves the header marked as stale. It is set again only
  // while nobody else can change the file: under the lock, or as the sole writer.
  header_current_ = false;
  ++header_reads_;
  ReadRegion(header_.Bytes(), 10464, header_offset_, kDatabaseHeaderSize);
  SetStoredPageCount(header_.PageCount());
  header_current_ = header_lock_count_ > 0 || SoleWriter();
}

void TRZDiskPageManager::SetStoredPageCount(int32_t count) {
  SetPageCount(count);
  // A cache as large as the file, within its bound, keeps a join's lookups
  // from reading the same pages again; its pages stay valid under the same
  // rules as before.
  SetCacheCapacity(cache_pages_ > 0 ? cache_pages_
                                    : CacheCapacityFor(FreeMemory(), count, PageSize()));
}

void TRZDiskPageManager::SetCachePages(int32_t pages) {
  // Zero or a negative number goes back to a capacity worked out from free memory and file size.
  cache_pages_ = std::max(pages, 0);
  SetStoredPageCount(GetDatabaseHeader().PageCount());
}

void TRZDiskPageManager::RefreshHeader() {
  // UnlockDatabase clears the flag in a shared store, so the header is read once for each time the
  // lock is taken, and nested callers share that reading.
  if (!header_current_) ReadHeader();
}

void TRZDiskPageManager::WriteHeader() {
  RequireOpen(10460);
  WriteRegion(header_.Bytes(), 10462, header_offset_, kDatabaseHeaderSize);
  // The base class's page count and the cache size follow only once the write has gone through.
  SetStoredPageCount(header_.PageCount());
}

void TRZDiskPageManager::ReadCheckBlock() {
  RequireOpen(30436);
  ReadRegion(check_block_.data(), 30439, check_block_offset_, kCheckBlockSize);
}

void TRZDiskPageManager::WriteCheckBlock() {
  RequireOpen(30437);
  WriteRegion(check_block_.data(), 30438, check_block_offset_, kCheckBlockSize);
}

void TRZDiskPageManager::ReadLockBlock() {
  RequireOpen(30441);
  ReadRegion(lock_block_.data(), 30442, lock_block_offset_, kLockBlockSize);
}

void TRZDiskPageManager::WriteLockBlock() {
  RequireOpen(30443);
  WriteRegion(lock_block_.data(), 30444, lock_block_offset_, kLockBlockSize);
}

// --- Pages ------------------------------------------------------------------

int64_t TRZDiskPageManager::GetPageOffset(int32_t page_number) const {
  if (page_number < 0) throw ERZException::CreateFmt(10471, "Invalid PageNo = %d", page_number);
  // Widened before the multiplication: page 600000 of 4096 bytes starts beyond what 32 bits can
  // hold.
  return page0_offset_ + int64_t{page_number} * PageSize();
}

int32_t TRZDiskPageManager::GetPageCount() {
  // With no other writer the header in memory is the file's, so the lock can be spared. Otherwise
  // another process may have grown or cut the file since.
  if (header_current_ && SoleWriter()) return header_.PageCount();
  TRZHeaderLock lock(*this, 20236);
  RefreshHeader();
  return header_.PageCount();
}

TRZPage* TRZDiskPageManager::GetPage(int32_t session_id, int32_t page_number, uint8_t page_type) {
  // Map pages belong to the free space manager, and sessions may not fetch or remove them.
  // RestoreSession calls the base class directly and so passes this check by.
  free_space_->CheckNotMapPage(page_number);
  return TRZPageManager::GetPage(session_id, page_number, page_type);
}

void TRZDiskPageManager::RemovePage(int32_t session_id, int32_t page_number) {
  free_space_->CheckNotMapPage(page_number);
  TRZPageManager::RemovePage(session_id, page_number);
}

void TRZDiskPageManager::InternalAddPage(TRZPage& page) {
  page.SetPageNumber(free_space_->AllocatePage());
  page.AllocBuffer();
}

void TRZDiskPageManager::InternalRemovePage(int32_t page_number) {
  TRZHeaderLock lock(*this, 20232);
  ReadHeader();
  free_space_->CheckNotMapPage(page_number);
  TRZDatabaseFreeSpaceManager::CheckAddressable(page_number, header_.PageCount(), 30430);
  // The page is marked as freed before its number is given back, so a copy cached elsewhere no
  // longer matches the stored version.
  WritePageVersion(page_number, kFreedPageVersion);
  free_space_->FreePage(page_number);
  // Kept so that RestoreSession can hand the removal back to the session when the commit fails.
  if (journal_->Active()) committed_removals_.push_back(page_number);
}

void TRZDiskPageManager::InternalReadPage(TRZPage& page) {
  if (page.GetBuffer() == nullptr) page.AllocReadBuffer();
  uint8_t* buffer = page.GetBuffer();
  int32_t page_number = page.PageNumber();
  int64_t offset = GetPageOffset(page_number);
  if (!journal_->Active() || !journal_->Read(buffer, offset, PageSize())) {
    int32_t done = 0;
    if (!ReadFromFile(buffer, offset, PageSize(), done) || done < PageSize()) {
      // A page the file must hold is damage; past the end it is a page
      // freed and cut away meanwhile, which callers see by its version.
      if (page_number < header_.PageCount() && !restoring_) {
        file_->RaiseShortRead(10474, offset, PageSize(),
                              page0_offset_ + int64_t{header_.PageCount()} * PageSize(), true);
      } else {
        // Bytes the file could not give become zeros, so nothing left in the buffer is taken for
        // page data. While restoring_ is set a short file is no error, because RestoreSession
        // fills the buffer from the journal next.
        std::memset(buffer + done, 0, static_cast<size_t>(PageSize() - done));
        page.SetVersion(kFreedPageVersion);
        return;
      }
    }
  }
  FinishRead(page);
}

void TRZDiskPageManager::FinishRead(TRZPage& page) {
  const int32_t page_number = page.PageNumber();
  uint8_t* buffer = page.GetBuffer();
  // The version just read is the stored one: within stable reads it need
  // not be read again by the next look at the cached page.
  if (stable_reads_ > 0) known_versions_.Set(page_number, page.Version(), header_.PageCount());
  // During a restore these bytes are about to be replaced from the journal, and RestoreSession
  // decrypts them itself.
  if (restoring_) return;
  const bool encrypted = header_.Encrypted() && !free_space_->IsMapPage(page_number);
  if (encrypted) {
    // Each page names the code it was encrypted with. The prepared cipher fits only the file's own
    // code; another code goes through the general routine.
    uint8_t code = buffer[kPageCryptoOffset];
    uint8_t* data = page.GetData();
    if (cipher_ != nullptr && code == password_.crypto_code) {
      cipher_->DecryptPage(data, DataSize());
    } else {
      DecryptPageBuffer(code, data, DataSize(), password_.password);
    }
  }
  // The checksum is of the plain data, so it can be compared only after decryption. Encrypted
  // pages are checked whatever ChecksumExpected says, because a mismatch also shows a decryption
  // that went wrong.
  if (encrypted || ChecksumExpected(buffer)) CheckChecksum(page_number, buffer, encrypted);
}

bool TRZDiskPageManager::ChecksumExpected(const uint8_t* buffer) const {
  // Pages of direct internal files are changed in place, part by part and
  // by several processes at once: they carry no checksum. What a freed
  // page still holds counts no more.
  const uint16_t type = LoadValue<uint16_t>(buffer + kPageTypeOffset);
  return header_.PageChecksums() &&
         LoadValue<int32_t>(buffer + kPageVersionOffset) != kFreedPageVersion &&
         type != kActiveSessionsPageType && type != kTableLocksPageType;
}

void TRZDiskPageManager::CheckChecksum(int32_t page_number, const uint8_t* buffer,
                                       bool encrypted) const {
  if (CalcCRC32(0, buffer + kDiskPageHeaderSize, DataSize()) ==
      LoadValue<uint32_t>(buffer + kPageChecksumOffset)) {
    return;
  }
  if (encrypted) {
    throw ERZException::CreateFmt(30446, "Decrypt page error. Check CRC failed. PageNo: %d",
                                  page_number);
  }
  throw ERZException::CreateFmt(30446, "Page error. Check CRC failed. PageNo: %d", page_number);
}

void TRZDiskPageManager::StampChecksum(uint8_t* buffer) const {
  // Only the data behind the page header is covered. WritePageVersion can therefore change the
  // version, and InternalWritePage the crypto code, without a new checksum.
  StoreValue<uint32_t>(CalcCRC32(0, buffer + kDiskPageHeaderSize, DataSize()),
                       buffer + kPageChecksumOffset);
}

void TRZDiskPageManager::ReadAhead(int32_t session_id, int32_t first, int32_t count, bool passing,
                                   const std::function<bool(const uint8_t* stored)>& belongs) {
  // A commit of this process reads its pages through the journal, one by
  // one; a restore reads pages it is putting back.
  if (first < 0 || journal_->Active() || restoring_) return;
  // The run is cut at the last page and at the first page the session holds already.
  count = UnheldRun(session_id, first, std::min(count, header_.PageCount() - first));
  if (count < 2) return;
  ReadRuns(session_id, {{first, count}}, passing, belongs);
}

void TRZDiskPageManager::ReadPages(int32_t session_id, std::vector<int32_t> page_numbers,
                                   const std::function<bool(const uint8_t* stored)>& belongs) {
  if (journal_->Active() || restoring_) return;
  // Sorted and without duplicates, neighbours can be joined into one read: 7, 3, 4, 4 becomes 3,
  // 4, 7 and then the runs of two pages from 3 and of one page from 7.
  std::sort(page_numbers.begin(), page_numbers.end());
  page_numbers.erase(std::unique(page_numbers.begin(), page_numbers.end()), page_numbers.end());
  // One call fills at most a quarter of the cache, 100 pages of 400, so it cannot push out
  // everything else. Pages that are skipped do not count towards the limit.
  const int32_t limit = CacheCapacity() / 4;
  int32_t kept = 0;
  std::vector<PageRun> runs;
  for (const int32_t page_number : page_numbers) {
    if (kept == limit) break;
    if (page_number < 0 || page_number >= header_.PageCount() ||
        free_space_->IsMapPage(page_number) || UnheldRun(session_id, page_number, 1) == 0) {
      continue;
    }
    ++kept;
    if (!runs.empty() && runs.back().first + runs.back().count == page_number) {
      ++runs.back().count;
    } else {
      runs.push_back({page_number, 1});
    }
  }
  if (!runs.empty()) ReadRuns(session_id, runs, false, belongs);
}

// Reads ahead on a best-effort basis: pages that cannot be read or fail their check are dropped
// without an error, and an ordinary read of such a page reports it later. The pages of all runs
// lie one after another in pages and buffers.
void TRZDiskPageManager::ReadRuns(int32_t session_id, const std::vector<PageRun>& runs,
                                  bool passing,
                                  const std::function<bool(const uint8_t* stored)>& belongs) {
  std::vector<std::unique_ptr<TRZPage>> pages;
  std::vector<uint8_t*> buffers;
  for (const PageRun& run : runs) {
    for (int32_t i = 0; i < run.count; ++i) {
      pages.push_back(NewReadAheadPage(session_id, run.first + i));
      buffers.push_back(pages.back()->GetBuffer());
    }
  }
  // Whole pages read of each run.
  std::vector<int32_t> read(runs.size());
  try {
    // All runs go through one ReadCommitted, so a header lock taken for them covers them all.
    const bool done = ReadCommitted([&] {
      std::span<uint8_t* const> rest(buffers);
      for (size_t r = 0; r < runs.size(); ++r) {
        int32_t bytes = 0;
        const auto count = static_cast<size_t>(runs[r].count);
        if (!ReadPagesAt(rest.first(count), GetPageOffset(runs[r].first), bytes)) return false;
        // Only whole pages count: 10000 bytes read of a run of three 4096-byte pages give 2.
        read[r] = bytes / PageSize();
        rest = rest.subspan(count);
      }
      return true;
    });
    if (!done) return;
  } catch (const ERZException&) {
    return;
  }
  size_t at = 0;
  // The position moves on by the pages asked for, not by those read, because the pages a short
  // read missed still have their places in the list.
  for (size_t r = 0; r < runs.size(); at += static_cast<size_t>(runs[r].count), ++r) {
    for (int32_t i = 0; i < read[r]; ++i) {
      std::unique_ptr<TRZPage>& page = pages[at + static_cast<size_t>(i)];
      // belongs sees the page as it is stored, before FinishRead decrypts it, so it can go by the
      // page header only when the file is encrypted.
      if (free_space_->IsMapPage(page->PageNumber()) || !belongs(page->GetBuffer())) continue;
      try {
        FinishRead(*page);
      } catch (const ERZException&) {
        continue;
      }
      CacheReadAheadPage(std::move(page), passing);
    }
  }
}

void TRZDiskPageManager::InternalWritePage(TRZPage& page) {
  uint8_t* buffer = page.GetBuffer();
  int32_t page_number = page.PageNumber();
  known_versions_.Erase(page_number);
  // The new version is what tells other processes that their cached copy is out of date.
  page.SetVersion(NextVersion(page.Version()));
  bool encrypt = header_.Encrypted() && !free_space_->IsMapPage(page_number) &&
                 page.EncryptOnWrite() && cipher_ != nullptr;
  if (journal_->Active()) {
    // From the first page write on, a failed commit has to record its removals with the session
    // again. The page is listed before it is written, so RestoreSession must expect some that
    // never reached the journal.
    removals_done_ = true;
    committed_pages_.emplace_back(page_number, encrypt);
  }
  // Every page is written with its checksum, also into a file of older
  // pages that is not marked for it; pages of direct internal files stay
  // without (ChecksumExpected).
  if (page.EncryptOnWrite()) StampChecksum(buffer);
  // Encryption happens in the page's own buffer and must follow the checksum, which is of the
  // plain data. It is undone on success and on failure, because the cached page stays in use.
  if (encrypt) {
    buffer[kPageCryptoOffset] = password_.crypto_code;
    cipher_->EncryptPage(page.GetData(), DataSize());
  }
  try {
    WriteRegion(buffer, 10469, GetPageOffset(page_number), PageSize());
  } catch (...) {
    if (encrypt) cipher_->DecryptPage(page.GetData(), DataSize());
    throw;
  }
  if (encrypt) cipher_->DecryptPage(page.GetData(), DataSize());
}

std::optional<int32_t> TRZDiskPageManager::ReadStoredVersion(int32_t page_number) {
  if (stable_reads_ == 0) return ReadPageVersion(page_number);
  // Inside stable reads one look at the commit counter vouches for the remembered versions, and
  // the file is read only for pages not yet known. Outside them the file is asked each time.
  if (!versions_confirmed_) ConfirmKnownVersions();
  if (std::optional<int32_t> known = known_versions_.Find(page_number)) return known;
  int32_t version = ReadPageVersion(page_number);
  known_versions_.Set(page_number, version, header_.PageCount());
  return version;
}

void TRZDiskPageManager::ConfirmKnownVersions() {
  const auto [counter, changed] = CurrentCommitMark();
  CatchUpKnownVersions(counter, changed);
  // Set last, so that a failure to read the counter leaves the versions unconfirmed.
  versions_confirmed_ = true;
}

void TRZDiskPageManager::CatchUpKnownVersions(int32_t counter, const TRZChangedPages& changed) {
  if (known_versions_commit_ == counter) return;
  std::optional<TRZPageMarks> marks;
  // If the versions were known at commit 7 and the file is at 9, the header's record has to tell
  // what commits 8 and 9 changed; then only those pages are doubted. If it does not reach back
  // that far, or no commit was known, all versions are dropped.
  if (known_versions_commit_) marks = changed.ChangedAfter(*known_versions_commit_, counter);
  if (marks) {
    known_versions_.Doubt(*marks);
  } else {
    known_versions_.Clear();
  }
  known_versions_commit_ = counter;
}

void TRZDiskPageManager::ForgetKnownVersions() {
  known_versions_.Clear();
  known_versions_commit_.reset();
}

void TRZDiskPageManager::BeginStableReads() { ++stable_reads_; }

void TRZDiskPageManager::EndStableReads(bool keep) {
  // Stable reads nest, and only the outermost end counts. With keep the confirmation carries over
  // to the next stretch. An end without a beginning does nothing.
  if (stable_reads_ > 0 && --stable_reads_ == 0 && !keep) versions_confirmed_ = false;
}

int32_t TRZDiskPageManager::ReadPageVersion(int32_t page_number) {
  // kFreedPageVersion is also the answer when no version can be had: in single-user mode, for a
  // negative number and after a failed or short read.
  if (!MultiUser() || page_number < 0) return kFreedPageVersion;
  uint8_t bytes[4];
  int64_t offset = GetPageOffset(page_number) + kPageVersionOffset;
  if (journal_->Active() && journal_->Read(bytes, offset, 4)) return LoadValue<int32_t>(bytes);
  int32_t done = 0;
  if (!ReadFromFile(bytes, offset, 4, done) || done < 4) return kFreedPageVersion;
  return LoadValue<int32_t>(bytes);
}

void TRZDiskPageManager::WritePageVersion(int32_t page_number, int32_t version) {
  known_versions_.Erase(page_number);
  uint8_t bytes[4];
  StoreValue(version, bytes);
  WriteRegion(bytes, 20198, GetPageOffset(page_number) + kPageVersionOffset, 4);
}

void TRZDiskPageManager::ReadPagePart(void* buffer, int32_t page_number, int32_t count,
                                      int32_t offset) {
  // The sum is made in 64 bits, so large arguments cannot wrap around and pass. With 4096-byte
  // pages, offset 4000 and count 100 reach 4100 and are refused. The part is read as stored,
  // without decryption or checksum.
  if (offset < 0 || count < 0 || int64_t{offset} + count > PageSize()) {
    throw ERZException::CreateFmt(10476, "Error - invalid page offset = %d, page size = %d",
                                  int64_t{offset} + count, int32_t{PageSize()});
  }
  ReadRegion(buffer, 10474, GetPageOffset(page_number) + offset, count);
}

void TRZDiskPageManager::WritePagePart(const void* buffer, int32_t page_number, int32_t count,
                                       int32_t offset) {
  if (offset < 0 || count < 0 || int64_t{offset} + count > PageSize()) {
    throw ERZException::CreateFmt(10477, "Error - invalid page offset = %d, page size = %d",
                                  int64_t{offset} + count, int32_t{PageSize()});
  }
  WriteRegion(buffer, 10475, GetPageOffset(page_number) + offset, count);
}

void TRZDiskPageManager::ReadPageDirect(int32_t page_number, uint8_t* buffer) {
  ReadRegion(buffer, 10474, GetPageOffset(page_number), PageSize());
  if (ChecksumExpected(buffer)) CheckChecksum(page_number, buffer, false);
}

void TRZDiskPageManager::WritePageDirect(int32_t page_number, const uint8_t* buffer) {
  // The checksum goes into a copy, as the caller's buffer is const. The version is written as the
  // caller set it, unlike in InternalWritePage, which steps it.
  std::vector<uint8_t> stamped(buffer, buffer + PageSize());
  StampChecksum(stamped.data());
  WriteRegion(stamped.data(), 10469, GetPageOffset(page_number), PageSize());
}

// --- Commit -------------------------------------------------------------------

void TRZDiskPageManager::ApplyChanges(int32_t session_id, bool flush) {
  RequireOpen(10460);
  // Called before the header lock is taken, so that its work does not keep other processes
  // waiting.
  if (before_commit_) before_commit_(session_id);
  TRZHeaderLock lock(*this, 20213);
  RefreshHeader();
  // Nobody else commits while the lock is held: what is known stays so,
  // but for the pages this commit writes.
  const int32_t counter = header_.CommitCounter();
  CatchUpKnownVersions(counter, header_.ChangedPages());
  // The journal must get the size and the header as they were last committed, so this comes before
  // the state is changed below.
  journal_->Begin(file_->GetSize(), header_);
  committed_pages_.clear();
  committed_removals_.clear();
  committed_marks_ = TRZPageMarks();
  committed_additions_.clear();
  // WriteRegion looks these numbers up to choose the undo bytes for a new page.
  if (const TRZIntegerArray* added = AddedPages(session_id)) {
    for (int32_t i = 0; i < added->Count(); ++i) committed_additions_.insert((*added)[i]);
  }
  removals_done_ = false;
  try {
    header_.SetState(TRZDatabaseHeader::kStateCommitting);
    WriteHeader();
    // The base class works through the session's changes and comes back to InternalRemovePage and
    // InternalWritePage, which fill the lists and marks that the steps below rely on.
    TRZPageManager::ApplyChanges(session_id);
    removals_done_ = true;
    // With nothing written or removed the journal is dropped and the counter stays, so other
    // processes keep what they know. Reading the header again undoes the committing state set in
    // memory.
    if (committed_pages_.empty() && committed_removals_.empty()) {
      journal_->Discard();
      ReadHeader();
      return;
    }
    // Only now are the marks complete, and the header written below must carry them together with
    // the new counter.
    header_.SetChangedPages(header_.ChangedPages().Next(counter, committed_marks_));
    // Readers only compare the counter for equality: it wraps.
    header_.SetCommitCounter(static_cast<int32_t>(static_cast<uint32_t>(counter) + 1));
    header_.SetState(TRZDatabaseHeader::kStateConsistent);
    WriteHeader();
    journal_->Commit(*file_, flush && flush_commits_);
    // The versions stay known across this process's own commit: the pages it wrote or freed were
    // erased one by one.
    known_versions_commit_ = header_.CommitCounter();
  } catch (...) {
    ForgetKnownVersions();
    // Must run before Discard, because the session's pages are read back from the journal.
    RestoreSession(session_id, removals_done_);
    journal_->Discard();
    try {
      // If this fails too, the commit's own error is still the one rethrown, and header_current_
      // stays false, so the next refresh reads the header again.
      ReadHeader();
    } catch (...) {
    }
    throw;
  }
  committed_pages_.clear();
  committed_removals_.clear();
  committed_additions_.clear();
}

void TRZDiskPageManager::RestoreSession(int32_t session_id, bool removals_done) {
  // While this is set, InternalReadPage accepts a page the file lacks and FinishRead leaves the
  // contents alone. It is cleared after the handler, so also when the restore itself fails.
  restoring_ = true;
  try {
    if (removals_done) {
      for (int32_t page_number : committed_removals_) {
        // The session's list of removals was used up by the commit; this records them again for
        // the next try.
        TRZPageManager::RemovePage(session_id, page_number);
      }
    }
    for (const auto& [page_number, encrypted] : committed_pages_) {
      TRZPage* page = TRZPageManager::GetPage(session_id, page_number, kAnyPageType);
      if (!journal_->Read(page->GetBuffer(), GetPageOffset(page_number), PageSize())) {
        // Never collected: the page is still among the session's.
        PutPage(page);
        continue;
      }
      // The journal has the page as it was to be stored, so an encrypted one is made plain again
      // before the session uses it.
      if (encrypted) cipher_->DecryptPage(page->GetData(), DataSize());
      // Marked as changed, so that the next commit of the session writes it again.
      page->SetDirty(true);
      PutPage(page);
    }
  } catch (...) {
    // The commit's own error is the one to report.
  }
  restoring_ = false;
  committed_pages_.clear();
  committed_removals_.clear();
}

// --- File size ----------------------------------------------------------------

void TRZDiskPageManager::ExtendFile(int32_t pages) {
  int64_t count = int64_t{header_.PageCount()} + pages;
  if (count > INT32_MAX) RaiseInvalidDatabaseFormat();
  // The file grows before the header counts the new pages. A stop between the two leaves a file
  // that is too long, which CheckFileFits accepts.
  SetFileSize(page0_offset_ + count * PageSize());
  // A header that counts pages a power loss took away would not open.
  FlushOutsideCommit();
  header_.SetPageCount(static_cast<int32_t>(count));
  WriteHeader();
}

void TRZDiskPageManager::CutPages(int32_t pages) {
  int32_t count = std::max(0, header_.PageCount() - pages);
  header_.SetPageCount(count);
  // The reverse of ExtendFile: the header stops counting the pages, and that is flushed, before
  // the file is cut. The other order could leave a header that counts pages the file no longer
  // has.
  WriteHeader();
  FlushOutsideCommit();
  SetFileSize(page0_offset_ + int64_t{count} * PageSize());
}

void TRZDiskPageManager::FlushOutsideCommit() {
  // A commit's journal restores header and size together.
  if (journal_ == nullptr || !journal_->Active()) file_->FlushFileBuffers();
}

void TRZDiskPageManager::TruncateFile() {
  // The pages behind the last used one go: with 10 pages and page 6 the last used, 3 are cut and 0
  // to 6 stay. A last used page of -1 cuts them all.
  int32_t cut = header_.PageCount() - 1 - header_.LastUsedPage();
  if (cut > 0) CutPages(cut);
}

}  // namespace rz
