/*
 * Reads, writes, resizes and deletes byte streams kept in linked page chains, in two ways that
 * share the ten-byte header and the page-count formula. The transacted class goes through the page
 * manager in a caller's session: a write compresses, resizes the chain, then copies along it, and
 * a read checks the header before it allocates or copies. The direct class keeps the chain's page
 * numbers in memory, so a position turns into a page and offset by arithmetic, and it moves bytes
 * or takes byte locks in the file itself. Both need CreateFile or Open before other work, except
 * DeleteFile, which also takes a start page.
 */
#include "engine/storage/disk/internal_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/base/byte_order.h"
#include "engine/base/rz_exception.h"
#include "engine/compression/buffer_compression.h"
#include "engine/storage/page.h"

namespace rz {

namespace {

// These offsets count from the start of the first page's data area, not from the start of the
// page. Byte 0 there holds the header length.
constexpr int32_t kStoredSizeOffset = 1;
constexpr int32_t kUncompressedSizeOffset = 5;
constexpr int32_t kAlgorithmOffset = 9;
// Deflate restores at most this many bytes from each stored byte.
constexpr int64_t kZlibMaxExpansion = 1032;

// Readers allocate the restored size before the chain is read, so it must
// be one the stored bytes can give: the stored size itself when not
// compressed, no more than deflate can restore for zlib. The block-sorting
// and PPM coders have no such bound; an unknown codec is damage.
bool RestorableSize(const TRZInternalDBTransactedAccessFile::FileSize& size) {
  switch (size.algorithm) {
    case kCompressionNone:
      return size.uncompressed == size.stored;
    case kCompressionZlib:
      // The product is taken in 64 bits because a stored size of a few megabytes already passes
      // the int32 range: 3,000,000 x 1032 is 3,096,000,000.
      return size.uncompressed <= int64_t{size.stored} * kZlibMaxExpansion;
    case kCompressionBzip:
    case kCompressionPpm:
      return true;
    default:
      return false;
  }
}

// A page got from a manager, given back when the scope ends.
class HeldPage {
 public:
  // Takes over a page the caller already got, such as one from AddPage; the caller must not put it
  // back as well.
  HeldPage(TRZPageManager& manager, TRZPage* page) : manager_(manager), page_(page) {}
  // GetPage runs before the object exists, so when it raises there is no page to give back and the
  // destructor does not run.
  HeldPage(TRZPageManager& manager, int32_t session, int32_t number, uint16_t type)
      : HeldPage(manager, manager.GetPage(session, number, static_cast<uint8_t>(type))) {}
  ~HeldPage() { manager_.PutPage(page_); }
  // A copy would put the same page back twice.
  HeldPage(const HeldPage&) = delete;
  HeldPage& operator=(const HeldPage&) = delete;
  TRZPage* operator->() const { return page_; }
  TRZPage& operator*() const { return *page_; }

 private:
  TRZPageManager& manager_;
  TRZPage* page_;
};

int32_t NextLink(const TRZPage& page) {
  return LoadValue<int32_t>(page.GetBuffer() + kPageNextOffset);
}
// Marks the page dirty itself, unlike WriteHeader, whose callers must do it after the call.
void SetNextLink(TRZPage& page, int32_t next) {
  StoreValue(next, page.GetBuffer() + kPageNextOffset);
  page.SetDirty(true);
}

void WriteHeader(uint8_t* data, int32_t stored, int32_t uncompressed, uint8_t algorithm) {
  data[0] = kInternalFileHeaderSize;
  StoreValue(stored, data + kStoredSizeOffset);
  StoreValue(uncompressed, data + kUncompressedSizeOffset);
  data[kAlgorithmOffset] = algorithm;
}

// Shared by every check of a damaged size or chain in the transacted class. The three numbers only
// fill the message, their meaning differs by caller, and -1 stands where the caller has no figure.
[[noreturn]] void RaiseShortChain(int32_t stored, int32_t read, int32_t count) {
  throw ERZException::CreateFmt(
      30388, "Cannot Read from internal file. FileSize=%d. ReadSize=%d, Count=%d", stored, read,
      count);
}

}  // namespace

// Rounds the header plus the stored bytes up to whole pages. With a data size of 4056, 4046 bytes
// give 4056 / 4056 = 1 page and 4047 bytes give 2. The sum is 64-bit so that a size near the int32
// limit does not overflow.
int32_t InternalFilePageCount(int64_t stored_size, int32_t data_size) {
  int64_t pages = (stored_size + kInternalFileHeaderSize + data_size - 1) / data_size;
  return static_cast<int32_t>(std::max<int64_t>(pages, 1));
}

// --- Transacted file ---------------------------------------------------------

void TRZInternalDBTransactedAccessFile::RequireOpen(const char* operation) const {
  if (!Opened()) {
    throw ERZException::CreateFmt(30389,
                                  "Cannot perform this operation (%s) on closed internal file",
                                  std::string(operation));
  }
}

void TRZInternalDBTransactedAccessFile::CreateFile(int32_t session) {
  if (Opened()) {
    throw ERZException::CreateFmt(
        30383, "Cannot create Internal file. File already exists. StartPageNo=%d", start_page_);
  }
  HeldPage page(manager_, manager_.AddPage(session, static_cast<uint8_t>(page_type_)));
  WriteHeader(page->GetData(), 0, 0, 0);
  page->SetDirty(true);
  // Set last, so a raise from AddPage leaves the object closed.
  start_page_ = page->PageNumber();
}

// Only remembers the number; no page is read here, so a wrong start page shows up at the first
// GetSize, read or write.
void TRZInternalDBTransactedAccessFile::Open(int32_t start_page) {
  if (start_page != -1) start_page_ = start_page;
}

// The end mark -1 raises too, so call this only where the sizes say another page must follow.
int32_t TRZInternalDBTransactedAccessFile::NextOf(const TRZPage& page, int32_t page_count) const {
  int32_t next = NextLink(page);
  if (next < 0 || next >= page_count) RaiseShortChain(-1, -1, next);
  return next;
}

// Works on a closed object when start_page is given. With -1 on a closed object the loop does not
// run and nothing is removed. The object is closed afterwards even if the chain removed was not
// the one it had open.
void TRZInternalDBTransactedAccessFile::DeleteFile(int32_t session, int32_t start_page) {
  int32_t page_number = start_page == -1 ? start_page_ : start_page;
  // Read once before the first removal, so the step limit stays the same while pages go away.
  int32_t page_count = manager_.GetPageCount();
  // A chain never holds more pages than the store: more steps mean a cycle.
  for (int32_t steps = 0; page_number >= 0; ++steps) {
    if (steps >= page_count) RaiseShortChain(-1, steps, page_count);
    int32_t next;
    {
      // The link has to be taken before RemovePage, and the inner scope gives the page back before
      // it is removed.
      HeldPage page(manager_, session, page_number, page_type_);
      next = NextLink(*page);
    }
    manager_.RemovePage(session, page_number);
    page_number = next;
  }
  Close();
}

TRZInternalDBTransactedAccessFile::FileSize TRZInternalDBTransactedAccessFile::GetSize(
    int32_t session) {
  RequireOpen("GetSize");
  HeldPage page(manager_, session, start_page_, page_type_);
  const uint8_t* data = page->GetData();
  FileSize size{LoadValue<int32_t>(data + kStoredSizeOffset), data[kAlgorithmOffset],
                LoadValue<int32_t>(data + kUncompressedSizeOffset)};
  // A loose upper bound, the data bytes of the whole store, but enough to keep a damaged size from
  // driving a huge allocation in Restore. It is computed in 64 bits since pages times data size
  // can pass int32.
  int64_t capacity = int64_t{manager_.GetPageCount()} * manager_.DataSize();
  if (size.stored < 0 || size.stored > capacity || size.uncompressed < 0 || !RestorableSize(size)) {
    RaiseShortChain(size.stored, size.uncompressed, -1);
  }
  return size;
}

// Keeps the pages both sizes share, then either appends new ones or cuts the rest off. The kept
// bytes stay in place and the bytes of added pages are not filled here; WriteFile copies the
// contents in afterwards. The present length comes from GetSize, so a damaged header raises before
// the chain is changed.
void TRZInternalDBTransactedAccessFile::SetSize(int32_t session, int32_t stored, uint8_t algorithm,
                                                int32_t uncompressed) {
  RequireOpen("SetSize");
  int32_t data_size = manager_.DataSize();
  int32_t present = InternalFilePageCount(GetSize(session).stored, data_size);
  int32_t wanted = InternalFilePageCount(stored, data_size);
  int32_t page_count = manager_.GetPageCount();
  HeldPage first(manager_, session, start_page_, page_type_);
  if (wanted != present) {
    // The last page both sizes keep.
    int32_t last_number = start_page_;
    // Takes min(present, wanted) - 1 steps. Going from 5 pages to 3 it follows two links and stops
    // on the third page; going from 2 to 4 it follows one and stops on the second.
    for (int32_t i = 1; i < std::min(present, wanted); ++i) {
      HeldPage page(manager_, session, last_number, page_type_);
      last_number = NextOf(*page, page_count);
    }
    HeldPage last(manager_, session, last_number, page_type_);
    TRZPage* tail = &*last;
    // Saved before the link is overwritten below; for a shrink it is the only way to reach the
    // pages to remove.
    int32_t dropped = NextLink(*tail);
    for (int32_t i = present; i < wanted; ++i) {
      TRZPage* added = manager_.AddPage(session, static_cast<uint8_t>(page_type_));
      SetNextLink(*tail, added->PageNumber());
      // The page in last is given back by its own HeldPage, so only pages added in this loop are
      // put back by hand, each once its link to the next is set.
      if (tail != &*last) manager_.PutPage(tail);
      tail = added;
    }
    // Ends the chain for both cases: after the last added page when growing, after the last kept
    // page when shrinking.
    SetNextLink(*tail, -1);
    if (tail != &*last) manager_.PutPage(tail);
    // From 5 pages to 3 this runs for i = 3 and 4 and removes two pages. The count comes from the
    // old stored size, so a link that leaves the store before then raises.
    for (int32_t i = wanted; i < present; ++i) {
      if (dropped < 0 || dropped >= page_count) RaiseShortChain(stored, i, present);
      int32_t next;
      {
        HeldPage page(manager_, session, dropped, page_type_);
        next = NextLink(*page);
      }
      manager_.RemovePage(session, dropped);
      dropped = next;
    }
  }
  // Written even when the page count is unchanged, because the sizes or the algorithm may differ.
  WriteHeader(first->GetData(), stored, uncompressed, algorithm);
  first->SetDirty(true);
}

// The shared walk behind reads, writes and salvage. It reports a short chain through its result
// and does not raise for it, so each caller compares the result with what it asked for. With a
// data size of 4056, a count of 5000 takes 4046 bytes from the first page and 954 from the second.
int32_t TRZInternalDBTransactedAccessFile::CopyAlongChain(int32_t session, uint8_t* buffer,
                                                          int32_t count, bool write,
                                                          bool stop_at_damage) {
  int32_t data_size = manager_.DataSize();
  int32_t page_count = manager_.GetPageCount();
  int32_t page_number = start_page_;
  int32_t offset = kInternalFileHeaderSize;
  int32_t done = 0;
  for (int32_t steps = 0; done < count; ++steps) {
    // Covers the end mark, a link outside the store and a cycle: a chain cannot have more steps
    // than the store has pages.
    if (page_number < 0 || page_number >= page_count || steps >= page_count) return done;
    // The optional lets the page be got inside the try block yet stay held until the end of the
    // iteration, since HeldPage cannot be copied or moved.
    std::optional<HeldPage> page;
    try {
      page.emplace(manager_, session, page_number, page_type_);
    } catch (const ERZException&) {
      if (!stop_at_damage) throw;
      return done;
    }
    int32_t part = std::min(count - done, data_size - offset);
    if (write) {
      std::memcpy((*page)->GetData() + offset, buffer + done, static_cast<size_t>(part));
      (*page)->SetDirty(true);
    } else {
      std::memcpy(buffer + done, (*page)->GetData() + offset, static_cast<size_t>(part));
    }
    done += part;
    offset = 0;
    // Not checked here: after the last byte the loop ends and the link goes unused, otherwise the
    // next iteration checks it.
    page_number = NextLink(**page);
  }
  return done;
}

void TRZInternalDBTransactedAccessFile::WriteFile(int32_t session, const void* buffer, uint8_t mode,
                                                  uint8_t algorithm, int32_t size) {
  RequireOpen("WriteFile");
  const uint8_t* stored = static_cast<const uint8_t*>(buffer);
  int32_t stored_size = size;
  HeapBlock compressed;
  if (algorithm != 0) {
    // Compression comes before SetSize, so a failure raises while the chain and header are still
    // untouched. The compressed block must live until the copy below is done, as stored points
    // into it.
    if (!CompressBuffer(algorithm, mode, buffer, size, compressed, stored_size)) {
      throw ERZException(20187, "Table file compression error");
    }
    stored = compressed.get();
  }
  SetSize(session, stored_size, algorithm, size);
  // The cast is only for the shared signature; with write set, the buffer is read and not changed.
  if (CopyAlongChain(session, const_cast<uint8_t*>(stored), stored_size, true) < stored_size) {
    RaiseShortChain(stored_size, -1, stored_size);
  }
}

void TRZInternalDBTransactedAccessFile::ReadFile(int32_t session, void* buffer, int32_t count) {
  RequireOpen("ReadFile");
  FileSize size = GetSize(session);
  if (size.uncompressed < count) {
    throw ERZException::CreateFmt(30387, "Cannot Read internal file. FileSize=%d. ReadSize=%d",
                                  size.uncompressed, count);
  }
  // An uncompressed file needs only the pages that hold the first count bytes. A compressed one
  // has to be restored whole, even for a small count.
  if (size.algorithm == 0) {
    if (CopyAlongChain(session, static_cast<uint8_t*>(buffer), count, false) < count) {
      RaiseShortChain(size.stored, count, count);
    }
    return;
  }
  const std::vector<uint8_t> plain = Restore(session, size);
  std::memcpy(buffer, plain.data(), static_cast<size_t>(count));
}

// Expects a size that GetSize has checked, since the first allocation is made straight from
// size.stored.
std::vector<uint8_t> TRZInternalDBTransactedAccessFile::Restore(int32_t session,
                                                                const FileSize& size) {
  std::vector<uint8_t> stored(static_cast<size_t>(size.stored));
  if (CopyAlongChain(session, stored.data(), size.stored, false) < size.stored) {
    RaiseShortChain(size.stored, size.stored, size.uncompressed);
  }
  if (size.algorithm == 0) return stored;
  HeapBlock plain;
  int32_t plain_size = size.uncompressed;
  // plain_size goes in as the size the header gives and comes back as the size restored; any
  // difference counts as corruption.
  if (!DecompressBuffer(size.algorithm, stored.data(), size.stored, plain, plain_size) ||
      plain_size != size.uncompressed) {
    throw ERZException(20189, "Table file decompression error. Probably table is corrupted");
  }
  return std::vector<uint8_t>(plain.get(), plain.get() + plain_size);
}

std::vector<uint8_t> TRZInternalDBTransactedAccessFile::ReadContents(int32_t session) {
  RequireOpen("ReadFile");
  return Restore(session, GetSize(session));
}

// entry_size must be above zero, as it divides the length. 25 bytes with entries of 8 are cut to
// 24.
std::vector<uint8_t> TRZInternalDBTransactedAccessFile::ReadEntries(int32_t session,
                                                                    int32_t entry_size) {
  std::vector<uint8_t> bytes = ReadContents(session);
  bytes.resize(bytes.size() / static_cast<size_t>(entry_size) * static_cast<size_t>(entry_size));
  return bytes;
}

std::vector<uint8_t> TRZInternalDBTransactedAccessFile::ReadSurvivingEntries(int32_t session,
                                                                             int32_t entry_size,
                                                                             int32_t& lost) {
  RequireOpen("ReadFile");
  const FileSize size = GetSize(session);
  lost = 0;
  // A partly read compressed stream has no entries to cut out, so this case is all or nothing: it
  // raises on damage and otherwise leaves lost at 0.
  if (size.algorithm != 0) return ReadEntries(session, entry_size);
  std::vector<uint8_t> bytes(static_cast<size_t>(size.stored));
  const int32_t read = CopyAlongChain(session, bytes.data(), size.stored, false, true);
  // Both sizes are rounded down to entries before subtracting, so a trailing partial entry is not
  // counted as lost. With 100 stored bytes, entries of 8 and 50 bytes read, lost is 12 - 6 = 6 and
  // 48 bytes are returned.
  lost = size.stored / entry_size - read / entry_size;
  bytes.resize(static_cast<size_t>(read / entry_size) * static_cast<size_t>(entry_size));
  return bytes;
}

// --- Direct file -------------------------------------------------------------

void TRZInternalDBDirectAccessFile::RequireOpen(const char* operation) const {
  if (!Opened()) {
    throw ERZException::CreateFmt(20156,
                                  "Cannot perform this operation (%s) on closed internal file",
                                  std::string(operation));
  }
}

// Each page is held until the next one exists, because its link needs that page's number. size_
// becomes the size asked for even for a single page, whereas Open gives a single page its full
// capacity.
int32_t TRZInternalDBDirectAccessFile::CreateFile(int32_t size) {
  if (Opened()) {
    throw ERZException::CreateFmt(
        20157, "Cannot create Internal file. File already exists. StartPageNo=%d", start_page_);
  }
  int32_t pages = InternalFilePageCount(size, manager_.DataSize());
  TRZPage* previous = nullptr;
  chain_pages_.clear();
  for (int32_t i = 0; i < pages; ++i) {
    TRZPage* page = manager_.AddPage(kSystemSessionId, static_cast<uint8_t>(page_type_));
    // Other code here reads these pages as raw bytes from the file, with no decryption step.
    page->SetEncryptOnWrite(false);
    if (i == 0) WriteHeader(page->GetData(), size, 0, 0);
    page->SetDirty(true);
    chain_pages_.push_back(page->PageNumber());
    if (previous != nullptr) {
      SetNextLink(*previous, page->PageNumber());
      manager_.PutPage(previous);
    }
    previous = page;
  }
  manager_.PutPage(previous);
  start_page_ = chain_pages_.front();
  size_ = size;
  return start_page_;
}

int32_t TRZInternalDBDirectAccessFile::ReadNextLink(int32_t page_number) {
  uint8_t header[kDiskPageHeaderSize];
  // The bytes land at header + 1, so the field offsets still count from the start of the page. The
  // skipped byte is the one LockFile locks.
  manager_.ReadPagePart(header + 1, page_number, kDiskPageHeaderSize - 1, 1);
  uint16_t type = LoadValue<uint16_t>(header + kPageTypeOffset);
  if (type != page_type_) {
    throw ERZException::CreateFmt(20155, "Invalid PageType found: %d but wanted: %d", int32_t{type},
                                  int32_t{page_type_});
  }
  return LoadValue<int32_t>(header + kPageNextOffset);
}

// Reads the header from the file on each call and checks neither the page type nor the value; Open
// does both before it relies on the size.
int32_t TRZInternalDBDirectAccessFile::StoredSizeAt(int32_t start_page) {
  uint8_t header[kInternalFileHeaderSize];
  manager_.ReadPagePart(header, start_page, kInternalFileHeaderSize, kDiskPageHeaderSize);
  return LoadValue<int32_t>(header + kStoredSizeOffset);
}

void TRZInternalDBDirectAccessFile::Open(int32_t start_page) {
  int32_t data_size = manager_.DataSize();
  int32_t page_count = manager_.GetPageCount();
  if (start_page < 0 || start_page >= page_count) {
    throw ERZException::CreateFmt(20159,
                                  "Seek position bigger then file size. FileSize=%d. Position=%d",
                                  page_count, start_page);
  }
  int32_t stored = StoredSizeAt(start_page);
  int64_t capacity = int64_t{page_count} * data_size - kInternalFileHeaderSize;
  if (stored < 0 || stored > capacity) {
    throw ERZException::CreateFmt(
        20159, "Seek position bigger then file size. FileSize=%d. Position=%d", stored, start_page);
  }
  int32_t pages = InternalFilePageCount(stored, data_size);
  // Built in a local and moved in at the end, so a raise leaves the object as it was before the
  // call.
  std::vector<int32_t> chain;
  int32_t page_number = start_page;
  for (int32_t i = 0; i < pages; ++i) {
    chain.push_back(page_number);
    int32_t next = ReadNextLink(page_number);
    // A first page with no next link is taken as a one-page file, whatever its stored size says.
    if (i == 0 && next < 0) break;
    // Only links that must lead to another page are checked; the last page's link is ignored. The
    // loop is bounded by the page count of the stored size, so a cycle cannot keep it running.
    if (i + 1 < pages && (next < 0 || next >= page_count)) {
      throw ERZException::CreateFmt(20159,
                                    "Seek position bigger then file size. FileSize=%d. Position=%d",
                                    stored, (i + 1) * data_size - kInternalFileHeaderSize);
    }
    page_number = next;
  }
  chain_pages_ = std::move(chain);
  start_page_ = start_page;
  size_ = chain_pages_.size() == 1 ? data_size - kInternalFileHeaderSize : stored;
}

void TRZInternalDBDirectAccessFile::DeleteFile(int32_t start_page) {
  int32_t page_number = start_page == -1 ? start_page_ : start_page;
  int32_t page_count = manager_.GetPageCount();
  for (int32_t steps = 0; page_number >= 0; ++steps) {
    if (steps >= page_count || page_number >= page_count) {
      throw ERZException::CreateFmt(20159,
                                    "Seek position bigger then file size. FileSize=%d. Position=%d",
                                    page_count, page_number);
    }
    int32_t next = ReadNextLink(page_number);
    manager_.RemovePage(kSystemSessionId, page_number);
    page_number = next;
  }
  Close();
}

void TRZInternalDBDirectAccessFile::Close() {
  start_page_ = -1;
  size_ = 0;
  chain_pages_.clear();
}

// Goes back to the file and leaves size_ alone, so the result can differ from LoadedSize.
int32_t TRZInternalDBDirectAccessFile::GetSize() {
  RequireOpen("GetSize");
  return StoredSizeAt(start_page_);
}

// Gives the lock place of a position. With a data size of 4056, position 0 maps to page 0 offset
// 50, position 4046 (shifted 4056) to page 0 offset 40, and position 4047 to page 1 offset 41. A
// position equal to size_ is accepted.
TRZInternalDBDirectAccessFile::Place TRZInternalDBDirectAccessFile::Map(int32_t position) const {
  int32_t data_size = manager_.DataSize();
  if (position < 0 || position > size_) {
    throw ERZException::CreateFmt(
        20159, "Seek position bigger then file size. FileSize=%d. Position=%d", size_, position);
  }
  int64_t shifted = int64_t{position} + kInternalFileHeaderSize;
  Place place{static_cast<int32_t>((shifted + data_size - 1) / data_size - 1),
              static_cast<int32_t>(kDiskPageHeaderSize + shifted % data_size)};
  if (place.chain_index >= static_cast<int32_t>(chain_pages_.size())) {
    throw ERZException::CreateFmt(
        20159, "Seek position bigger then file size. FileSize=%d. Position=%d", size_, position);
  }
  return place;
}

void TRZInternalDBDirectAccessFile::Transfer(uint8_t* buffer, int32_t count, int32_t position,
                                             bool write) {
  Map(position);  // raises for a position past the size
  // The bytes run on in page order from the first one. Map's place for a
  // page's last byte, the start of its data area, is only where that
  // byte's lock lives: on the first page it is the file's own header.
  const int64_t shifted = int64_t{position} + kInternalFileHeaderSize;
  const int32_t data_size = manager_.DataSize();
  // Plain division here, against the rounding up in Map: position 4046 with a data size of 4056 is
  // page 1 offset 40 for its data, while its lock is on page 0.
  Place place{static_cast<int32_t>(shifted / data_size),
              static_cast<int32_t>(kDiskPageHeaderSize + shifted % data_size)};
  int32_t done = 0;
  for (int32_t index = place.chain_index; done < count; ++index) {
    // Raised only on reaching the missing page, so bytes of earlier pages have been moved by then.
    // A read that starts within the size may run on to the end of the last page.
    if (index >= static_cast<int32_t>(chain_pages_.size())) {
      throw ERZException::CreateFmt(20159,
                                    "Seek position bigger then file size. FileSize=%d. Position=%d",
                                    size_, position + done);
    }
    int32_t page_number = chain_pages_[static_cast<size_t>(index)];
    // Called for its page type check; the link itself is dropped because chain_pages_ already
    // gives the order.
    ReadNextLink(page_number);
    int32_t part = std::min(count - done, manager_.PageSize() - place.offset);
    if (write) {
      manager_.WritePagePart(buffer + done, page_number, part, place.offset);
    } else {
      manager_.ReadPagePart(buffer + done, page_number, part, place.offset);
    }
    done += part;
    place.offset = kDiskPageHeaderSize;
  }
}

void TRZInternalDBDirectAccessFile::DirectReadBuffer(void* buffer, int32_t count,
                                                     int32_t position) {
  RequireOpen("DirectReadBuffer");
  Transfer(static_cast<uint8_t*>(buffer), count, position, false);
}

void TRZInternalDBDirectAccessFile::DirectWriteBuffer(const void* buffer, int32_t count,
                                                      int32_t position) {
  RequireOpen("DirectWriteBuffer");
  int32_t stored = GetSize();
  // Checked against the stored size in the file, not size_, which for an opened one-page file is
  // the page's capacity. The sum is 64-bit so it cannot wrap.
  if (int64_t{position} + count > stored) {
    throw ERZException::CreateFmt(
        20158, "Cannot write after end of file. FileSize=%d. Position=%d, Count=%d", stored,
        position, count);
  }
  Transfer(const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer)), count, position, true);
}

bool TRZInternalDBDirectAccessFile::LockFile() {
  RequireOpen("LockFile");
  // Offset 0 lies in the page header, and Map gives offsets from kDiskPageHeaderSize up, so the
  // file lock and the byte locks do not overlap.
  return manager_.LockPageByte(start_page_, 0);
}

bool TRZInternalDBDirectAccessFile::UnlockFile() {
  RequireOpen("UnlockFile");
  return manager_.UnlockPageByte(start_page_, 0);
}

bool TRZInternalDBDirectAccessFile::IsFileLocked() {
  RequireOpen("IsFileLocked");
  return manager_.IsPageByteLocked(start_page_, 0);
}

bool TRZInternalDBDirectAccessFile::LockByte(int32_t position) {
  RequireOpen("LockByte");
  Place place = Map(position);
  return manager_.LockPageByte(chain_pages_[static_cast<size_t>(place.chain_index)], place.offset);
}

bool TRZInternalDBDirectAccessFile::UnlockByte(int32_t position) {
  RequireOpen("UnlockByte");
  Place place = Map(position);
  return manager_.UnlockPageByte(chain_pages_[static_cast<size_t>(place.chain_index)],
                                 place.offset);
}

bool TRZInternalDBDirectAccessFile::IsByteLocked(int32_t position) {
  RequireOpen("IsByteLocked");
  Place place = Map(position);
  return manager_.IsPageByteLocked(chain_pages_[static_cast<size_t>(place.chain_index)],
                                   place.offset);
}

// With a data size of 4056, 10 bytes from position 4040 give 6 at page 0 offset 4090, 1 at page 0
// offset 40 and 3 at page 1 offset 41. LockRegion and UnlockRegion both build their runs here, so
// equal arguments give equal runs.
std::vector<TRZInternalDBDirectAccessFile::PageRun> TRZInternalDBDirectAccessFile::RunsOf(
    int32_t position, int32_t count) const {
  Map(position + count - 1);  // raises for a region past the size
  const int32_t data_size = manager_.DataSize();
  const int32_t end = position + count;
  std::vector<PageRun> runs;
  for (int32_t from = position; from < end;) {
    Place place = Map(from);
    auto rest = static_cast<int32_t>((int64_t{from} + kInternalFileHeaderSize) % data_size);
    // A remainder of 0 is the byte Map moves to the start of the data area, so it forms a run
    // alone; otherwise the run goes to the end of the page's data or of the region.
    int32_t length = rest == 0 ? 1 : std::min(data_size - rest, end - from);
    runs.push_back({chain_pages_[static_cast<size_t>(place.chain_index)], place.offset, length});
    from += length;
  }
  // The moved byte is found last but lies first in its page, so sorting has to come before
  // merging. A fully covered second page yields 41 with 4055 bytes, then 40 with 1, which merge
  // into 40 with 4056.
  std::ranges::sort(runs, {}, [](const PageRun& r) { return std::pair{r.page, r.offset}; });
  std::vector<PageRun> merged;
  for (const PageRun& run : runs) {
    if (!merged.empty() && merged.back().page == run.page &&
        merged.back().offset + merged.back().count == run.offset) {
      merged.back().count += run.count;
    } else {
      merged.push_back(run);
    }
  }
  return merged;
}

bool TRZInternalDBDirectAccessFile::LockRegion(int32_t position, int32_t count) {
  RequireOpen("LockRegion");
  if (count <= 0) return true;
  std::vector<PageRun> runs = RunsOf(position, count);
  for (size_t taken = 0; taken < runs.size(); ++taken) {
    if (manager_.LockPageRegion(runs[taken].page, runs[taken].offset, runs[taken].count)) continue;
    // Frees just the runs taken before the failed one, so a refused call leaves no lock behind.
    for (size_t i = 0; i < taken; ++i) {
      manager_.UnlockPageRegion(runs[i].page, runs[i].offset, runs[i].count);
    }
    return false;
  }
  return true;
}

bool TRZInternalDBDirectAccessFile::UnlockRegion(int32_t position, int32_t count) {
  RequireOpen("UnlockRegion");
  if (count <= 0) return true;
  bool all = true;
  for (const PageRun& run : RunsOf(position, count)) {
    // The unlock call stands before the && so that it runs for every run, even after one has
    // failed.
    all = manager_.UnlockPageRegion(run.page, run.offset, run.count) && all;
  }
  return all;
}

bool TRZInternalDBDirectAccessFile::IsRegionLocked(int32_t position, int32_t count) {
  RequireOpen("IsRegionLocked");
  if (count <= 0) return false;
  // Stops at the first locked run.
  return std::ranges::any_of(RunsOf(position, count), [this](const PageRun& run) {
    return manager_.IsPageRegionLocked(run.page, run.offset, run.count);
  });
}

}  // namespace rz
