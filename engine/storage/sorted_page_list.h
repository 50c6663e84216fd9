#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/storage/page.h"

namespace rz {

// Pages found by page number and chained in the order of their use, so
// that adding, finding and taking out a page, marking it used and finding
// the one to evict take no search, however many pages a cache holds; they
// are handed over sorted by page number. The list owns its pages; a page
// knows the list that holds it. One page number appears at most once.
//
// Scan resistance: a page read into a cache comes in on probation, and
// only a use of it after kProbationDistance other pages came in moves it
// to the protected chain. Eviction takes the least recently used page on
// probation first, so a walk over more pages than the cache holds (a scan,
// whose pages are used only while it stands on them) replaces pages on
// probation and leaves the pages other statements use again. The protected
// chain holds at most its limit: past it, its least recently used page goes
// back on probation. A page passing through a big scan's ring
// (page_manager.h) is never protected by its use.
class TRZSortedPageList {
 public:
  TRZSortedPageList() = default;
  TRZSortedPageList(const TRZSortedPageList&) = delete;
  TRZSortedPageList& operator=(const TRZSortedPageList&) = delete;

  static constexpr int64_t kProbationDistance = 8;

  // Takes the page as the most recently used, on probation or protected,
  // and becomes its holder. The number must not be in the list yet.
  TRZPage* Insert(std::unique_ptr<TRZPage> page, bool on_probation = false);
  // Takes the page out and hands it over. Raises 20165 on an empty list and
  // 20166 for a number that is not there.
  std::unique_ptr<TRZPage> Extract(int32_t page_number);
  // Extract, and the page is freed.
  void Delete(int32_t page_number) { Extract(page_number); }
  TRZPage* Find(int32_t page_number) const;
  // Marks the page the most recently used of its chain, protecting a page
  // on probation that came in long enough ago; raises 20167 for a page not
  // in the list.
  void Touch(TRZPage& page);
  // The page eviction takes next: the least recently used on probation,
  // else the least recently used protected one; null when empty.
  TRZPage* FindOldest() const {
    return probation_.oldest != nullptr ? probation_.oldest : protected_.oldest;
  }
  // The most pages the protected chain keeps (no limit at first).
  void SetProtectedLimit(int32_t limit);
  // Hands every page over in ascending page-number order and leaves the
  // list empty.
  std::vector<std::unique_ptr<TRZPage>> ExtractAll();
  // Frees every page.
  void Clear();

  int32_t Count() const { return static_cast<int32_t>(pages_.size()); }
  // Visits every page, in no particular order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const auto& [number, page] : pages_) visit(static_cast<const TRZPage&>(*page));
  }

 private:
  struct Chain {
    TRZPage* oldest = nullptr;
    TRZPage* newest = nullptr;
    int32_t count = 0;
  };

  Chain& ChainOf(const TRZPage& page) { return page.on_probation_ ? probation_ : protected_; }
  void LinkNewest(TRZPage& page, bool on_probation);
  void Unlink(TRZPage& page);
  // Puts protected pages past the limit back on probation.
  void KeepProtectedLimit();

  std::unordered_map<int32_t, std::unique_ptr<TRZPage>> pages_;
  Chain probation_;
  Chain protected_;
  int32_t protected_limit_ = INT32_MAX;
  // Pages inserted so far: the clock of kProbationDistance.
  int64_t arrivals_ = 0;
};

}  // namespace rz
