/*
 * Keeps the buffer of one page and the header fields stored in its bytes. A new page has no
 * buffer; it gets one from the manager, borrows a store's or takes over another page's, and each
 * way first lets go of the old one. The pointer and the ownership flag change together, as the
 * flag decides whether the buffer is given back or just forgotten. The header accessors read the
 * buffer unchecked, so one must be in place before they are called.
 */
#include "engine/storage/page.h"

#include <cstring>
#include <optional>

#include "engine/base/byte_order.h"
#include "engine/base/memory_manager.h"
#include "engine/base/rz_exception.h"
#include "engine/storage/page_manager.h"

namespace rz {

TRZPage::TRZPage(TRZPageManager& manager, int32_t page_number, int32_t session_id)
    : manager_(manager),
      header_size_(manager.HeaderSize()),
      page_number_(page_number),
      session_id_(session_id) {}

TRZPage::~TRZPage() { FreeBuffer(); }

uint16_t TRZPage::GetDataSize() const { return manager_.DataSize(); }
uint16_t TRZPage::PageSize() const { return manager_.PageSize(); }
uint16_t TRZPage::HeaderSize() const { return manager_.HeaderSize(); }

void TRZPage::InitHeader() {
  // Without a header these offsets lie in the data area and must not be written.
  if (manager_.HeaderSize() == 0) return;
  std::memcpy(buffer_ + kPageSignatureOffset, "ABSP", 4);
  StoreValue<int32_t>(0, buffer_ + kPageVersionOffset);
  StoreValue<uint16_t>(0, buffer_ + kPageTypeOffset);
  StoreValue<int32_t>(-1, buffer_ + kPageNextOffset);
  StoreValue<uint32_t>(0, buffer_ + kPageChecksumOffset);
  // The checksum takes bytes 14 to 17, so this clears 18 to 21, up to the owner field at 22.
  std::memset(buffer_ + kPageChecksumOffset + 4, 0, 4);  // reserved and crypto code
  StoreValue<int32_t>(-1, buffer_ + kPageOwnerOffset);
  StoreValue<int32_t>(-1, buffer_ + kPageReservedIntOffset);
  StoreValue<int16_t>(0, buffer_ + kPageReservedShortOffset);
}

void TRZPage::AllocBuffer() {
  AllocReadBuffer();
  std::memset(buffer_, 0, manager_.PageSize());
  InitHeader();
}

void TRZPage::AllocReadBuffer() {
  FreeBuffer();
  buffer_ = manager_.TakeSpareBuffer();
  owns_buffer_ = true;
}

void TRZPage::FreeBuffer() {
  if (owns_buffer_ && buffer_ != nullptr) manager_.KeepSpareBuffer(buffer_);
  buffer_ = nullptr;
  owns_buffer_ = true;
}

void TRZPage::UseBorrowedBuffer(uint8_t* buffer) {
  FreeBuffer();
  buffer_ = buffer;
  owns_buffer_ = false;
}

void TRZPage::TakeBufferOf(TRZPage& other) {
  FreeBuffer();
  buffer_ = other.buffer_;
  owns_buffer_ = other.owns_buffer_;
  // The other page must forget the buffer, or its destructor would give back memory this page now
  // uses.
  other.buffer_ = nullptr;
  other.owns_buffer_ = true;
}

void TRZPage::SetBufferSize(int32_t size) {
  if (buffer_ == nullptr) throw ERZException(20038, "Invalid page buffer. Buffer is Nil");
  if (size < manager_.PageSize()) throw ERZException(20039, "Invalid page modification");
  if (owns_buffer_) {
    EngineMemoryManager().ReallocMem(buffer_, size, false);
    return;
  }
  // From here on writes go to the copy and no longer reach the store.
  auto* own = static_cast<uint8_t*>(EngineMemoryManager().AllocMem(size));
  std::memcpy(own, buffer_, manager_.PageSize());
  buffer_ = own;
  owns_buffer_ = true;
}

void TRZPage::FitBuffer() {
  if (!owns_buffer_ || buffer_ == nullptr ||
      EngineMemoryManager().GetMemSize(buffer_) <= manager_.PageSize()) {
    return;
  }
  // Bytes past the page size are lost: a buffer grown from 4096 to 6000 bytes keeps its first
  // 4096.
  EngineMemoryManager().ReallocMem(buffer_, manager_.PageSize(), false);
}

void TRZPage::RevalidateVersion() {
  if (!manager_.MultiUser()) return;
  std::optional<int32_t> stored = manager_.ReadStoredVersion(page_number_);
  if (stored && *stored == Version()) return;
  manager_.InternalReadPage(*this);
}

uint16_t TRZPage::PageType() const { return LoadValue<uint16_t>(buffer_ + kPageTypeOffset); }
void TRZPage::SetPageType(uint16_t type) { StoreValue(type, buffer_ + kPageTypeOffset); }
int32_t TRZPage::Version() const { return LoadValue<int32_t>(buffer_ + kPageVersionOffset); }
void TRZPage::SetVersion(int32_t version) { StoreValue(version, buffer_ + kPageVersionOffset); }

}  // namespace rz
