/*
 * Keeps owned pages findable by number and ordered by use. The map owns the pages, while two
 * chains run through link fields inside the pages themselves, so moving a page between chains
 * allocates nothing. A page's on_probation_ flag names the chain it hangs in; it may change only
 * while the page is unlinked, or the ends and counts of both chains go wrong.
 */
#include "engine/storage/sorted_page_list.h"

#include <algorithm>
#include <cassert>

#include "engine/base/rz_exception.h"

namespace rz {

TRZPage* TRZSortedPageList::Insert(std::unique_ptr<TRZPage> page, bool on_probation) {
  TRZPage* inserted = page.get();
  const bool added = pages_.try_emplace(inserted->PageNumber(), std::move(page)).second;
  assert(added);
  (void)added;
  inserted->holder_ = this;
  inserted->arrival_ = ++arrivals_;
  LinkNewest(*inserted, on_probation);
  KeepProtectedLimit();
  return inserted;
}

void TRZSortedPageList::LinkNewest(TRZPage& page, bool on_probation) {
  // Set first, because ChainOf reads the flag to pick the chain.
  page.on_probation_ = on_probation;
  Chain& chain = ChainOf(page);
  page.older_ = chain.newest;
  page.newer_ = nullptr;
  (chain.newest != nullptr ? chain.newest->newer_ : chain.oldest) = &page;
  chain.newest = &page;
  ++chain.count;
}

void TRZSortedPageList::Unlink(TRZPage& page) {
  Chain& chain = ChainOf(page);
  (page.older_ != nullptr ? page.older_->newer_ : chain.oldest) = page.newer_;
  (page.newer_ != nullptr ? page.newer_->older_ : chain.newest) = page.older_;
  page.older_ = page.newer_ = nullptr;
  --chain.count;
}

void TRZSortedPageList::KeepProtectedLimit() {
  while (protected_.count > protected_limit_) {
    TRZPage& oldest = *protected_.oldest;
    Unlink(oldest);
    // A page sent back counts as just arrived, so eight more pages must come in before a use
    // protects it again.
    oldest.arrival_ = arrivals_;
    LinkNewest(oldest, true);
  }
}

void TRZSortedPageList::SetProtectedLimit(int32_t limit) {
  // A negative limit becomes 0, which keeps every page on probation.
  protected_limit_ = std::max(limit, 0);
  KeepProtectedLimit();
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
  // A page with arrival 1 stays on probation while arrivals_ is at most 8; at 9 the difference is
  // 8 and a use protects it. A protected page stays protected here.
  const bool on_probation =
      page.on_probation_ && (page.passing_ || arrivals_ - page.arrival_ < kProbationDistance);
  if (on_probation == page.on_probation_ && &page == ChainOf(page).newest) return;
  Unlink(page);
  LinkNewest(page, on_probation);
  KeepProtectedLimit();
}

std::vector<std::unique_ptr<TRZPage>> TRZSortedPageList::ExtractAll() {
  std::vector<std::unique_ptr<TRZPage>> pages;
  pages.reserve(pages_.size());
  for (auto& [number, page] : pages_) {
    page->holder_ = nullptr;
    page->older_ = page->newer_ = nullptr;
    pages.push_back(std::move(page));
  }
  // The map now holds only null pointers and the chain ends still point at pages handed over, so
  // both are reset. The arrival clock and the limit carry on.
  Clear();
  std::sort(pages.begin(), pages.end(),
            [](const auto& a, const auto& b) { return a->PageNumber() < b->PageNumber(); });
  return pages;
}

void TRZSortedPageList::Clear() {
  std::unordered_map<int32_t, std::unique_ptr<TRZPage>>().swap(pages_);
  probation_ = Chain();
  protected_ = Chain();
}

}  // namespace rz
