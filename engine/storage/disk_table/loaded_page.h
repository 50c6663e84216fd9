#pragma once

#include <cstdint>

#include "engine/storage/page.h"
#include "engine/storage/page_manager.h"

namespace rz {

// One page got from a store for a session, given back when the object goes
// out of scope (also when an exception passes).
class TRZLoadedPage {
 public:
  explicit TRZLoadedPage(TRZPageManager& store) : store_(store) {}
  ~TRZLoadedPage() { Release(); }
  TRZLoadedPage(const TRZLoadedPage&) = delete;
  TRZLoadedPage& operator=(const TRZLoadedPage&) = delete;

  // GetPage with any type: the callers test the header themselves.
  TRZPage& Load(int32_t session_id, int32_t page_no) {
    Release();
    page_ = store_.GetPage(session_id, page_no, kAnyPageType);
    return *page_;
  }
  TRZPage& Add(int32_t session_id, uint8_t page_type) {
    Release();
    page_ = store_.AddPage(session_id, page_type);
    return *page_;
  }
  void Release() {
    if (page_ == nullptr) return;
    TRZPage* page = page_;
    page_ = nullptr;
    store_.PutPage(page);
  }
  bool Holds(int32_t page_no) const { return page_ != nullptr && page_->PageNumber() == page_no; }
  TRZPage& operator*() const { return *page_; }
  TRZPage* operator->() const { return page_; }

 private:
  TRZPageManager& store_;
  TRZPage* page_ = nullptr;
};

}  // namespace rz
