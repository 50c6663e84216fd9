#include "engine/sql/operators/kept_row_order.h"

#include <algorithm>
#include <numeric>

namespace rz {

TRZKeptRowOrder::TRZKeptRowOrder(const TRZIndexColumnLists& lists) {
  for (size_t i = 0; i < lists.field_names.size(); ++i) {
    descending_.push_back(i < lists.directions.size() && lists.directions[i] == "DESC");
    no_case_.push_back(i < lists.case_options.size() && lists.case_options[i] == "NO_CASE");
  }
}

void TRZKeptRowOrder::Add(const TRZRecordAddress& address, std::vector<TRZVariant> keys) {
  addresses_.push_back(address);
  for (TRZVariant& key : keys) keys_.push_back(std::move(key));
}

std::vector<TRZRecordAddress> TRZKeptRowOrder::Sorted() const {
  const size_t width = descending_.size();
  auto compare = [&](size_t a, size_t b) {
    for (size_t k = 0; k < width; ++k) {
      const CompareCode code =
          keys_[a * width + k].Compare(keys_[b * width + k], false, no_case_[k], false);
      if (code == CompareCode::kEqual) continue;
      return (code == CompareCode::kLess) != descending_[k];
    }
    const TRZRecordAddress& x = addresses_[a];
    const TRZRecordAddress& y = addresses_[b];
    return x.page_no != y.page_no ? x.page_no < y.page_no : x.slot < y.slot;
  };
  std::vector<size_t> order(addresses_.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), compare);
  std::vector<TRZRecordAddress> sorted;
  sorted.reserve(order.size());
  for (size_t i : order) sorted.push_back(addresses_[i]);
  return sorted;
}

}  // namespace rz
