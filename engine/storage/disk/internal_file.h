#pragma once

// Internal files: byte streams kept in a chain of pages of one page type
// inside the database file, linked by the next-page field of the page
// header (-1 after the last page). The first page's data area starts with
// a 10-byte header: byte 10 (its length), int32 stored size, int32
// uncompressed size (0 in direct files), byte compression algorithm. The
// stored bytes follow from data offset 10 of the first page, then from data
// offset 0 of every later page.
//
// Every stored size and link read from the file is checked against the
// store's page count, so a damaged chain raises instead of hanging or
// reading short.

#include <cstdint>
#include <vector>

#include "engine/storage/disk/disk_page_manager.h"
#include "engine/storage/page_manager.h"

namespace rz {

inline constexpr int32_t kInternalFileHeaderSize = 10;

// Pages a file of stored_size bytes occupies: at least one.
int32_t InternalFilePageCount(int64_t stored_size, int32_t data_size);

// A whole-file internal file read and written through the page cache in a
// session: its changes become visible when that session commits. Its
// contents may be compressed.
class TRZInternalDBTransactedAccessFile {
 public:
  struct FileSize {
    int32_t stored = 0;
    uint8_t algorithm = 0;
    int32_t uncompressed = 0;
  };

  TRZInternalDBTransactedAccessFile(TRZPageManager& manager, uint16_t page_type)
      : manager_(manager), page_type_(page_type) {}

  // A new empty file of one page; raises 30383 when this object has one open.
  void CreateFile(int32_t session);
  // start_page -1 leaves the object as it is.
  void Open(int32_t start_page);
  // Removes every page of the chain (of start_page, or the open file for -1)
  // in the session and closes the object.
  void DeleteFile(int32_t session, int32_t start_page = -1);
  // Forgets the file; its pages stay as they are.
  void Close() { start_page_ = -1; }
  // The header; raises 30388 when the sizes do not fit the store.
  FileSize GetSize(int32_t session);
  int32_t GetUncompressedSize(int32_t session) { return GetSize(session).uncompressed; }
  // Resizes the chain to the stored size; pages a shrink drops are removed
  // in the session.
  void SetSize(int32_t session, int32_t stored, uint8_t algorithm, int32_t uncompressed);
  // The first count bytes of the decompressed contents. Raises 30387 when
  // count passes the uncompressed size, 30388 on a chain shorter than its
  // size, 20189 when decompression fails.
  void ReadFile(int32_t session, void* buffer, int32_t count);
  // The whole decompressed contents. Memory is taken for the stored bytes,
  // which the chain holds, and for the bytes decompression gives, never
  // for what a damaged header claims: raises 30388 and 20189 as ReadFile.
  std::vector<uint8_t> ReadContents(int32_t session);
  // The contents cut to a whole number of entries of entry_size bytes.
  std::vector<uint8_t> ReadEntries(int32_t session, int32_t entry_size);
  // For a salvage: the whole entries of an uncompressed file that its chain
  // holds ahead of its first page that cannot be read or is missing; lost
  // counts the entries its size gives beyond them. The first page must be
  // readable (raises as GetSize); a compressed file reads as ReadEntries.
  std::vector<uint8_t> ReadSurvivingEntries(int32_t session, int32_t entry_size, int32_t& lost);
  // Replaces the whole contents, compressed with the algorithm (0 none) at
  // mode; raises 20187 when compression fails.
  void WriteFile(int32_t session, const void* buffer, uint8_t mode, uint8_t algorithm,
                 int32_t size);

  bool Opened() const { return start_page_ >= 0; }
  int32_t StartPage() const { return start_page_; }

 private:
  void RequireOpen(const char* operation) const;
  // The page after page in the chain; raises 30388 for a link that leaves
  // the store.
  int32_t NextOf(const TRZPage& page, int32_t page_count) const;
  // Copies stored bytes between the chain and buffer; the bytes copied,
  // fewer than count when the chain ends first. stop_at_damage: a page
  // that cannot be read ends the chain too, instead of raising.
  int32_t CopyAlongChain(int32_t session, uint8_t* buffer, int32_t count, bool write,
                         bool stop_at_damage = false);
  // The contents of a file of that (checked) size.
  std::vector<uint8_t> Restore(int32_t session, const FileSize& size);

  TRZPageManager& manager_;
  int32_t start_page_ = -1;
  uint16_t page_type_;
};

// A fixed-size internal file read and written straight in the database
// file, never through the cache or a cipher, so every process sees the
// others' bytes at once. Its bytes also serve as lock bytes: byte position
// p lies in chain page ceil((p + 10) / data size) - 1 at offset 40 + (p +
// 10) mod data size, the same rule for reads, writes and locks in every
// process. The whole-file lock is the first byte of its first page.
class TRZInternalDBDirectAccessFile {
 public:
  TRZInternalDBDirectAccessFile(TRZDiskPageManager& manager, uint16_t page_type)
      : manager_(manager), page_type_(page_type) {}

  // Adds the pages for size bytes in the system session (unencrypted,
  // written by its commit) and returns the start page; raises 20157 when
  // this object has a file open. The object stays open.
  int32_t CreateFile(int32_t size);
  // Loads the chain. A file of one page has the page's whole capacity as
  // its size. Raises 20155 for a page of another type, 20159 for a chain
  // that leaves the store or is shorter than its stored size.
  void Open(int32_t start_page);
  // Removes the chain's pages in the system session and closes the object.
  void DeleteFile(int32_t start_page = -1);
  void Close();

  // The stored size as the file holds it now.
  int32_t GetSize();
  // The size loaded by Open.
  int32_t LoadedSize() const { return size_; }
  // Raise 20159 for a position past the size; writes raise 20158 past the
  // stored size.
  void DirectReadBuffer(void* buffer, int32_t count, int32_t position);
  void DirectWriteBuffer(const void* buffer, int32_t count, int32_t position);
  bool LockFile();
  bool UnlockFile();
  // Whether anybody holds the lock LockFile takes.
  bool IsFileLocked();
  bool LockByte(int32_t position);
  bool UnlockByte(int32_t position);
  bool IsByteLocked(int32_t position);
  // Locks the count bytes from position in a few calls, one per run of
  // adjacent bytes in a page: all of them, or none and false. What another
  // holder sees is the same as after a LockByte of each; only UnlockRegion
  // of the same bytes frees them, and UnlockByte of one of them fails.
  bool LockRegion(int32_t position, int32_t count);
  // False when some run of the bytes was not held by this object.
  bool UnlockRegion(int32_t position, int32_t count);
  // Whether any byte of count bytes from position is locked; false for
  // count 0 or less.
  bool IsRegionLocked(int32_t position, int32_t count);

  bool Opened() const { return start_page_ >= 0; }
  int32_t StartPage() const { return start_page_; }

 private:
  struct Place {
    int32_t chain_index;
    int32_t offset;
  };
  void RequireOpen(const char* operation) const;
  Place Map(int32_t position) const;
  // Adjacent lock bytes of one chain page.
  struct PageRun {
    int32_t page;
    int32_t offset;
    int32_t count;
  };
  // The places of count bytes from position (count > 0) as the fewest runs:
  // Map lays a page's bytes out in order except the last, which it puts at
  // the start of the data area.
  std::vector<PageRun> RunsOf(int32_t position, int32_t count) const;
  // Reads the page header (without its first byte, which may be locked)
  // and checks the type; returns the next link.
  int32_t ReadNextLink(int32_t page_number);
  void Transfer(uint8_t* buffer, int32_t count, int32_t position, bool write);
  int32_t StoredSizeAt(int32_t start_page);

  TRZDiskPageManager& manager_;
  int32_t start_page_ = -1;
  uint16_t page_type_;
  int32_t size_ = 0;
  std::vector<int32_t> chain_pages_;
};

}  // namespace rz
