#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/containers.h"
#include "engine/storage/page.h"

namespace rz {

// Pages kept sorted by page number and chained in the order of their use,
// so that marking a page used and finding the least recently used one take
// no search. The list owns its pages; a page knows the list that holds it.
// One page number appears at most once.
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
  // Position of the number, -1 when absent.
  int32_t IndexOf(int32_t page_number) const;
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

  int32_t Count() const { return static_cast<int32_t>(keys_.size()); }
  // Pages in ascending page-number order.
  TRZPage* At(int32_t index) const { return items_[static_cast<size_t>(index)].get(); }

 private:
  // Index of an equal key, or where the key keeps the order.
  int32_t Search(int32_t page_number, bool& found) const;
  void ReserveFor(int64_t count);
  void LinkNewest(TRZPage& page);
  void Unlink(TRZPage& page);

  std::vector<int32_t> keys_;  // ascending, parallel to items_
  std::vector<std::unique_ptr<TRZPage>> items_;
  TRZPage* oldest_ = nullptr;
  TRZPage* newest_ = nullptr;
  TRZGrowthSteps steps_{1000, 1000, 10000};
};

}  // namespace rz
