#include "engine/storage/sorted_page_list.h"

#include <algorithm>
#include <cassert>

#include "engine/base/rz_exception.h"

namespace rz {

TRZPage* TRZSortedPageList::Insert(std::unique_ptr<TRZPage> page) {
  TRZPage* inserted = page.get();
  const bool added = pages_.try_emplace(inserted->PageNumber(), std::move(page)).second;
  assert(added);
  (void)added;
  inserted->holder_ = this;
  LinkNewest(*inserted);
  return inserted;
}

void TRZSortedPageList::LinkNewest(TRZPage& page) {
  page.older_ = newest_;
  page.newer_ = nullptr;
  (newest_ != nullptr ? newest_->newer_ : oldest_) = &page;
  newest_ = &page;
}

void TRZSortedPageList::Unlink(TRZPage& page) {
  (page.older_ != nullptr ? page.older_->newer_ : oldest_) = page.newer_;
  (page.newer_ != nullptr ? page.newer_->older_ : newest_) = page.older_;
  page.older_ = page.newer_ = nullptr;
}

std::unique_ptr<TRZPage> TRZSortedPageList::Extract(int32_t page_number) {
  if (pages_.empty()) throw ERZException(20165, "TSortedPageList.Delete - no elements in array!");
  auto it = pages_.find(page_number);
  if (it == pages_.end()) {
    throw ERZException::CreateFmt(20166,
                                  "TSortedPageList.Delete - element not found, key = %d, "
                                  "itemCount = %d",
                                  page_number, Count());
  }
  std::unique_ptr<TRZPage> page = std::move(it->second);
  pages_.erase(it);
  Unlink(*page);
  page->holder_ = nullptr;
  return page;
}

TRZPage* TRZSortedPageList::Find(int32_t page_number) const {
  auto it = pages_.find(page_number);
  return it == pages_.end() ? nullptr : it->second.get();
}

void TRZSortedPageList::Touch(TRZPage& page) {
  if (page.holder_ != this) throw ERZException(20167, "Page not found");
  if (&page == newest_) return;
  Unlink(page);
  LinkNewest(page);
}

std::vector<std::unique_ptr<TRZPage>> TRZSortedPageList::ExtractAll() {
  std::vector<std::unique_ptr<TRZPage>> pages;
  pages.reserve(pages_.size());
  for (auto& [number, page] : pages_) {
    page->holder_ = nullptr;
    page->older_ = page->newer_ = nullptr;
    pages.push_back(std::move(page));
  }
  Clear();
  std::sort(pages.begin(), pages.end(),
            [](const auto& a, const auto& b) { return a->PageNumber() < b->PageNumber(); });
  return pages;
}

void TRZSortedPageList::Clear() {
  std::unordered_map<int32_t, std::unique_ptr<TRZPage>>().swap(pages_);
  oldest_ = newest_ = nullptr;
}

}  // namespace rz
