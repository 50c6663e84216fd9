#pragma once

#include <cstdint>

namespace rz {

class TRZPageManager;
class TRZSortedPageList;

// The page header of the database file (the first kDiskPageHeaderSize
// bytes of a page there); stores with header size 0 have none.
inline constexpr uint16_t kDiskPageHeaderSize = 40;
inline constexpr int32_t kPageSignatureOffset = 0;
inline constexpr int32_t kPageVersionOffset = 4;
inline constexpr int32_t kPageTypeOffset = 8;
inline constexpr int32_t kPageNextOffset = 10;
inline constexpr int32_t kPageChecksumOffset = 14;
inline constexpr int32_t kPageCryptoOffset = 20;
inline constexpr int32_t kPageOwnerOffset = 22;
inline constexpr int32_t kPageReservedIntOffset = 26;
inline constexpr int32_t kPageReservedShortOffset = 30;

// One page in memory, borrowed from its page manager with GetPage or AddPage
// and given back with PutPage. Its buffer is either its own (an
// EngineMemoryManager block freed with the page) or borrowed from an
// in-memory store, in which case writes reach the store at once. Own
// buffers of page size come from and go back to the manager's spares.
class TRZPage {
 public:
  TRZPage(TRZPageManager& manager, int32_t page_number, int32_t session_id);
  ~TRZPage();
  TRZPage(const TRZPage&) = delete;
  TRZPage& operator=(const TRZPage&) = delete;

  uint8_t* GetBuffer() const { return buffer_; }
  // The data area: the buffer after the header.
  uint8_t* GetData() const { return buffer_ + header_size_; }
  uint16_t GetDataSize() const;
  uint16_t PageSize() const;
  uint16_t HeaderSize() const;

  // The default header: "ABSP", version 0, type 0, next page -1, checksum
  // 0, crypto 0, owner -1, reserved -1 and 0.
  void InitHeader();
  // A zero-filled own buffer of page size with the default header.
  void AllocBuffer();
  // An own buffer of page size whose bytes are to be read over: one a
  // freed page left to its manager when there is one, and not cleared.
  void AllocReadBuffer();
  // Gives an own buffer back (to the manager's spare buffers when it is of
  // page size); forgets a borrowed one.
  void FreeBuffer();
  // Makes the page use a store's buffer without copying; an own buffer is
  // freed first.
  void UseBorrowedBuffer(uint8_t* buffer);
  // Takes over the other page's own buffer, whose bytes are to be read
  // over; the other page is left without one.
  void TakeBufferOf(TRZPage& other);
  // Grows the buffer to size bytes; a borrowed buffer is copied into an own
  // one. Raises 20038 without a buffer and 20039 below the page size.
  void SetBufferSize(int32_t size);
  // Gives back what SetBufferSize grew an own buffer by, once the contents
  // fit in a page again: only a page-size buffer can wait in its session's
  // spill file, so a grown one would stay in memory outside the bound.
  void FitBuffer();
  // On a multi-user store, reads the page again unless the store's version
  // equals the cached one. A version the store cannot read counts as
  // changed, so stale contents are never handed out; a failed re-read
  // raises.
  void RevalidateVersion();

  // Header fields; meaningful only when the header size is above 0.
  uint16_t PageType() const;
  void SetPageType(uint16_t type);
  int32_t Version() const;
  void SetVersion(int32_t version);

  TRZPageManager& Manager() const { return manager_; }
  int32_t PageNumber() const { return page_number_; }
  void SetPageNumber(int32_t page_number) { page_number_ = page_number; }
  bool OwnsBuffer() const { return owns_buffer_; }
  bool Dirty() const { return dirty_; }
  void SetDirty(bool dirty) { dirty_ = dirty; }
  int32_t UseCount() const { return use_count_; }
  int32_t SessionId() const { return session_id_; }
  bool EncryptOnWrite() const { return encrypt_on_write_; }
  void SetEncryptOnWrite(bool encrypt) { encrypt_on_write_ = encrypt; }

 private:
  friend class TRZPageManager;
  friend class TRZSortedPageList;

  TRZPageManager& manager_;
  // The manager's, read on every access to the data area.
  uint16_t header_size_;
  int32_t page_number_;
  uint8_t* buffer_ = nullptr;
  bool owns_buffer_ = true;
  bool dirty_ = false;
  int32_t use_count_ = 0;
  // The list that holds the page; null while it is detached (see
  // page_manager.h).
  TRZSortedPageList* holder_ = nullptr;
  // The holder's use order within the page's chain, least recently used
  // first, and when the page came in (see sorted_page_list.h).
  TRZPage* older_ = nullptr;
  TRZPage* newer_ = nullptr;
  bool on_probation_ = false;
  int64_t arrival_ = 0;
  // A big scan's page in the manager's ring: it stays on probation however
  // it is used, and leaves the cache as the ring moves on (page_manager.h).
  bool passing_ = false;
  int32_t session_id_;
  bool encrypt_on_write_ = true;
};

// The base of objects that work on one page, such as a B-tree node.
class TRZPageController {
 public:
  explicit TRZPageController(TRZPage* page = nullptr) : page_(page) {}
  virtual ~TRZPageController() = default;

  TRZPage* Page() const { return page_; }
  void SetPage(TRZPage* page) { page_ = page; }
  int32_t GetPageNumber() const { return page_->PageNumber(); }
  void SetPageNumber(int32_t page_number) { page_->SetPageNumber(page_number); }
  uint16_t PageSize() const { return page_->PageSize(); }
  void SetDirty(bool dirty) { page_->SetDirty(dirty); }
  uint8_t* GetData() const { return page_->GetData(); }
  uint16_t GetDataSize() const { return page_->GetDataSize(); }
  void SetBufferSize(int32_t size) { page_->SetBufferSize(size); }
  void FitBuffer() { page_->FitBuffer(); }

 private:
  TRZPage* page_;
};

}  // namespace rz
