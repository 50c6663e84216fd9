#include "engine/storage/sorted_page_list.h"

#include <algorithm>
#include <cassert>

#include "engine/base/rz_exception.h"

namespace rz {

int32_t TRZSortedPageList::Search(int32_t page_number, bool& found) const {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), page_number);
  found = it != keys_.end() && *it == page_number;
  return static_cast<int32_t>(it - keys_.begin());
}

void TRZSortedPageList::ReserveFor(int64_t count) {
  int64_t slots = steps_.Allocation(count, Count(), static_cast<int64_t>(keys_.capacity()));
  if (slots > static_cast<int64_t>(keys_.capacity())) {
    keys_.reserve(static_cast<size_t>(slots));
    items_.reserve(static_cast<size_t>(slots));
  } else if (slots < static_cast<int64_t>(keys_.capacity()) && slots >= count) {
    keys_.shrink_to_fit();
    items_.shrink_to_fit();
  }
}

TRZPage* TRZSortedPageList::Insert(std::unique_ptr<TRZPage> page) {
  bool found;
  int32_t index = Search(page->PageNumber(), found);
  assert(!found);
  ReserveFor(int64_t{Count()} + 1);
  TRZPage* inserted = page.get();
  inserted->holder_ = this;
  keys_.insert(keys_.begin() + index, inserted->PageNumber());
  items_.insert(items_.begin() + index, std::move(page));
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
  if (keys_.empty()) throw ERZException(20165, "TSortedPageList.Delete - no elements in array!");
  bool found;
  int32_t index = Search(page_number, found);
  if (!found) {
    throw ERZException::CreateFmt(20166,
                                  "TSortedPageList.Delete - element not found, key = %d, "
                                  "itemCount = %d",
                                  {page_number, Count()});
  }
  std::unique_ptr<TRZPage> page = std::move(items_[static_cast<size_t>(index)]);
  Unlink(*page);
  keys_.erase(keys_.begin() + index);
  items_.erase(items_.begin() + index);
  if (keys_.empty()) {
    Clear();
  } else {
    ReserveFor(Count());
  }
  page->holder_ = nullptr;
  return page;
}

TRZPage* TRZSortedPageList::Find(int32_t page_number) const {
  int32_t index = IndexOf(page_number);
  return index < 0 ? nullptr : At(index);
}

int32_t TRZSortedPageList::IndexOf(int32_t page_number) const {
  bool found;
  int32_t index = Search(page_number, found);
  return found ? index : -1;
}

void TRZSortedPageList::Touch(TRZPage& page) {
  if (page.holder_ != this) throw ERZException(20167, "Page not found");
  if (&page == newest_) return;
  Unlink(page);
  LinkNewest(page);
}

std::vector<std::unique_ptr<TRZPage>> TRZSortedPageList::ExtractAll() {
  std::vector<std::unique_ptr<TRZPage>> pages;
  pages.reserve(items_.size());
  for (std::unique_ptr<TRZPage>& page : items_) {
    page->holder_ = nullptr;
    page->older_ = page->newer_ = nullptr;
    pages.push_back(std::move(page));
  }
  Clear();
  return pages;
}

void TRZSortedPageList::Clear() {
  std::vector<int32_t>().swap(keys_);
  std::vector<std::unique_ptr<TRZPage>>().swap(items_);
  oldest_ = newest_ = nullptr;
}

}  // namespace rz
