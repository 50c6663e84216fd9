#include "engine/sql/row_matching.h"

#include <unordered_map>

namespace rz {

namespace {

// For each text, the indexes of the rows after that have it, in order.
using RowsByValue = std::unordered_map<std::string, std::vector<int64_t>>;

// The first unused row after with the value whose index exceeds floor.
int64_t TakeRow(RowsByValue& rows, const std::string& value, int64_t floor,
                std::vector<bool>& used) {
  auto found = rows.find(value);
  if (found == rows.end()) return -1;
  for (int64_t index : found->second) {
    if (index > floor && !used[index]) {
      used[index] = true;
      return index;
    }
  }
  return -1;
}

}  // namespace

std::vector<int64_t> MatchRows(const std::vector<std::string>& before,
                               const std::vector<std::string>& after) {
  const int64_t after_count = static_cast<int64_t>(after.size());
  std::vector<int64_t> match(before.size(), -1);
  std::vector<bool> used(after.size(), false);
  RowsByValue rows;
  for (int64_t j = 0; j < after_count; ++j) rows[after[j]].push_back(j);
  int64_t last = -1;
  for (size_t i = 0; i < before.size(); ++i) {
    match[i] = TakeRow(rows, before[i], last, used);
    if (match[i] >= 0) last = match[i];
  }
  const std::vector<int64_t> in_order = match;
  // Rows that moved against the order.
  for (size_t i = 0; i < before.size(); ++i) {
    if (match[i] < 0) match[i] = TakeRow(rows, before[i], -1, used);
  }
  // For each row before, where the next in-order pair stands after.
  std::vector<int64_t> bound(before.size() + 1, after_count);
  for (size_t i = before.size(); i-- > 0;) {
    bound[i] = in_order[i] >= 0 ? in_order[i] : bound[i + 1];
  }
  // Changed rows: unpaired rows between the same two in-order pairs.
  int64_t low = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (in_order[i] >= 0) {
      low = in_order[i] + 1;
      continue;
    }
    if (match[i] >= 0) continue;
    while (low < bound[i] && used[low]) ++low;
    if (low < bound[i]) {
      match[i] = low;
      used[low] = true;
      ++low;
    }
  }
  return match;
}

}  // namespace rz
