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
  items_.insert(items_.begin() + index, Item{std::move(page), ++stamp_counter_});
  return inserted;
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
  std::unique_ptr<TRZPage> page = std::move(items_[static_cast<size_t>(index)].page);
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

void TRZSortedPageList::Touch(const TRZPage& page) {
  int32_t index = IndexOf(page.PageNumber());
  if (index < 0 || At(index) != &page) throw ERZException(20167, "Page not found");
  items_[static_cast<size_t>(index)].stamp = ++stamp_counter_;
}

TRZPage* TRZSortedPageList::FindOldest() const {
  auto oldest = std::min_element(items_.begin(), items_.end(),
                                 [](const Item& a, const Item& b) { return a.stamp < b.stamp; });
  return oldest == items_.end() ? nullptr : oldest->page.get();
}

std::vector<std::unique_ptr<TRZPage>> TRZSortedPageList::ExtractAll() {
  std::vector<std::unique_ptr<TRZPage>> pages;
  pages.reserve(items_.size());
  for (Item& item : items_) {
    item.page->holder_ = nullptr;
    pages.push_back(std::move(item.page));
  }
  Clear();
  return pages;
}

void TRZSortedPageList::Clear() {
  std::vector<int32_t>().swap(keys_);
  std::vector<Item>().swap(items_);
}

}  // namespace rz
