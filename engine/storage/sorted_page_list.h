#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/storage/page.h"

namespace rz {

// Pages found by page number and chained in the order of their use, so
// that adding, finding and taking out a page, marking it used and finding
// the least recently used one take no search, however many pages a cache
// holds; they are handed over sorted by page number. The list owns its
// pages; a page knows the list that holds it. One page number appears at
// most once.
class TRZSortedPageList {
 public:
  TRZSortedPageList() = default;
  TRZSortedPageList(const TRZSortedPageList&) = delete;
  TRZSortedPageList& operator=(const TRZSortedPageList&) = delete;

  // Takes the page as the most recently used and becomes its holder. The
  // number must not be in the list yet.
  TRZPage* Insert(std::unique_ptr<TRZPage> page);
  // Takes the page out and hands it over. Raises 20165 on an empty list and
  // 20166 for a number that is not there.
  std::unique_ptr<TRZPage> Extract(int32_t page_number);
  // Extract, and the page is freed.
  void Delete(int32_t page_number) { Extract(page_number); }
  TRZPage* Find(int32_t page_number) const;
  // Marks the page the most recently used; raises 20167 for a page not in
  // the list.
  void Touch(TRZPage& page);
  // The least recently used page; null when empty.
  TRZPage* FindOldest() const { return oldest_; }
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
  void LinkNewest(TRZPage& page);
  void Unlink(TRZPage& page);

  std::unordered_map<int32_t, std::unique_ptr<TRZPage>> pages_;
  TRZPage* oldest_ = nullptr;
  TRZPage* newest_ = nullptr;
};

}  // namespace rz
