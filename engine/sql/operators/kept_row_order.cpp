/*
 * Sorts rows by values copied out of them, without going back to the table. Values are packed into
 * one byte buffer as rows are added; sorting first turns each key into whole-number ranks and then
 * rearranges only a list of row numbers, through which sorted reads find the packed bytes again.
 * Addresses and packed values stay in adding order throughout. Rows must all be added before the
 * sort, since a later one would simply stand at the end.
 */
#include "engine/sql/operators/kept_row_order.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "engine/values/value_buffer.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

// Type byte, NULL byte and a four-byte size make 6 bytes, so a value of 3 bytes takes 9.
constexpr size_t kHeaderSize = 2 + sizeof(int32_t);

bool IsNarrowText(BaseFieldType type) {
  return type == BaseFieldType::kChar || type == BaseFieldType::kString;
}

}  // namespace

// The number of listed fields sets the number of sort keys, and width must not be smaller. A
// direction or case option that is missing or has another text means ascending and case-sensitive.
TRZKeptRowOrder::TRZKeptRowOrder(const TRZIndexColumnLists& lists, size_t width)
    : width_(width) {
  for (size_t i = 0; i < lists.field_names.size(); ++i) {
    descending_.push_back(i < lists.directions.size() && lists.directions[i] == "DESC");
    no_case_.push_back(i < lists.case_options.size() && lists.case_options[i] == "NO_CASE");
  }
}

// values must hold at least width_ entries. Until Sort runs, order_ simply counts the rows as they
// come.
void TRZKeptRowOrder::Add(const TRZRecordAddress& address, const std::vector<TRZVariant>& values) {
  order_.push_back(static_cast<uint32_t>(addresses_.size()));
  addresses_.push_back(address);
  row_starts_.push_back(packed_.size());
  for (size_t k = 0; k < width_; ++k) {
    const TRZVariant& value = values[k];
    const bool null = value.IsNull();
    // A NULL stores no bytes but still gets a header, so that ValueAt can step over it.
    const int32_t size = null ? 0 : value.Size();
    const size_t at = packed_.size();
    packed_.resize(at + kHeaderSize + static_cast<size_t>(size));
    packed_[at] = static_cast<uint8_t>(value.DataType());
    packed_[at + 1] = null ? 1 : 0;
    std::memcpy(&packed_[at + 2], &size, sizeof(size));
    if (size > 0) std::memcpy(&packed_[at + kHeaderSize], value.Data(), static_cast<size_t>(size));
  }
}

// Walks from the row's first header over k values. With sizes 3 and 4 in a row starting at 0,
// value 1 begins at 9 and value 2 at 19. The returned pointer leads into packed_ and holds only
// until the next Add, which may move the buffer.
TRZKeptRowOrder::Stored TRZKeptRowOrder::ValueAt(size_t row, size_t k) const {
  size_t at = row_starts_[row];
  for (;;) {
    int32_t size = 0;
    std::memcpy(&size, &packed_[at + 2], sizeof(size));
    if (k == 0) {
      return {static_cast<BaseFieldType>(packed_[at]), packed_[at + 1] != 0, size,
              packed_.data() + at + kHeaderSize};
    }
    at += kHeaderSize + static_cast<size_t>(size);
    --k;
  }
}

TRZKeptRowOrder::Key TRZKeptRowOrder::KeyOf(size_t row, size_t k) const {
  const Stored value = ValueAt(row, k);
  if (value.null || !IsNarrowText(value.type)) return {value, {}, false};
  const char* text = reinterpret_cast<const char*>(value.data);
  // Only the characters within the text's length form the key, so stored bytes after them cannot
  // make two equal texts differ.
  return {value, std::string_view(text, TextLength(text, false, value.size)), true};
}

int TRZKeptRowOrder::CompareKeys(const Key& a, const Key& b, bool no_case) {
  // Two NULLs are equal and a NULL precedes any value; DESC is not applied here but in Sort.
  if (a.value.null || b.value.null) return a.value.null == b.value.null ? 0 : a.value.null ? -1 : 1;
  if (a.is_text && b.is_text && a.value.type == b.value.type) {
    return plat::CompareText(a.text, b.text, no_case);
  }
  const ValueRef left{a.value.data, a.value.type, false, a.value.size};
  const ValueRef right{b.value.data, b.value.type, false, b.value.size};
  return CompareValues(left, right, -1, no_case);
}

std::vector<uint32_t> TRZKeptRowOrder::Ranks(size_t k) const {
  // The distinct values first: equal bytes are equal values, so each is
  // compared in the collation once per value, not once per row.
  std::vector<Key> distinct;
  std::vector<uint32_t> distinct_of_row(addresses_.size());
  std::unordered_map<std::string_view, uint32_t> by_bytes;
  uint32_t null_value = UINT32_MAX;
  for (size_t row = 0; row < addresses_.size(); ++row) {
    const Key key = KeyOf(row, k);
    uint32_t& index = distinct_of_row[row];
    if (key.value.null) {
      if (null_value == UINT32_MAX) {
        null_value = static_cast<uint32_t>(distinct.size());
        distinct.push_back(key);
      }
      index = null_value;
      continue;
    }
    const std::string_view bytes =
        key.is_text ? key.text
                    : std::string_view(reinterpret_cast<const char*>(key.value.data),
                                       static_cast<size_t>(key.value.size));
    // The map remembers one entry for each byte sequence. The same bytes under another type may
    // mean another value, so such a row gets its own entry in distinct, and the comparison below
    // decides whether the ranks agree.
    const auto [found, added] = by_bytes.try_emplace(bytes, static_cast<uint32_t>(distinct.size()));
    if (!added && distinct[found->second].value.type == key.value.type) {
      index = found->second;
      continue;
    }
    index = static_cast<uint32_t>(distinct.size());
    distinct.push_back(key);
  }
  std::vector<uint32_t> sorted(distinct.size());
  std::iota(sorted.begin(), sorted.end(), uint32_t{0});
  const bool no_case = no_case_[k];
  std::sort(sorted.begin(), sorted.end(), [&](uint32_t a, uint32_t b) {
    return CompareKeys(distinct[a], distinct[b], no_case) < 0;
  });
  // Values that compare equal (other bytes, the same order) share a rank.
  std::vector<uint32_t> rank_of(distinct.size());
  uint32_t rank = 0;
  for (size_t i = 0; i < sorted.size(); ++i) {
    // The rank rises only where neighbours differ. With NO_CASE, rows "b", "A", "a" have three
    // distinct values but get ranks 1, 0, 0.
    if (i > 0 && CompareKeys(distinct[sorted[i - 1]], distinct[sorted[i]], no_case) != 0) ++rank;
    rank_of[sorted[i]] = rank;
  }
  std::vector<uint32_t> ranks(addresses_.size());
  for (size_t row = 0; row < addresses_.size(); ++row) ranks[row] = rank_of[distinct_of_row[row]];
  return ranks;
}

void TRZKeptRowOrder::Sort() {
  // Rows are sorted by their keys' ranks among the distinct values: whole
  // numbers, whatever the keys' types.
  const size_t keys = descending_.size();
  std::vector<std::vector<uint32_t>> ranks;
  for (size_t k = 0; k < keys; ++k) ranks.push_back(Ranks(k));
  std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
    for (size_t k = 0; k < keys; ++k) {
      const uint32_t x = ranks[k][a], y = ranks[k][b];
      // For ranks 0 and 2 the first row goes ahead when ascending and behind when descending,
      // which also puts NULLs last under DESC.
      if (x != y) return (x < y) != descending_[k];
    }
    // The address breaks ties in ascending order even under DESC, and it makes the result definite
    // although std::sort does not keep equal elements in place.
    const TRZRecordAddress& p = addresses_[a];
    const TRZRecordAddress& q = addresses_[b];
    return p.page_no != q.page_no ? p.page_no < q.page_no : p.slot < q.slot;
  });
}

void TRZKeptRowOrder::ReadValue(size_t position, size_t k, TRZVariant& value) const {
  const Stored stored = ValueAt(order_[position], k);
  if (stored.null) {
    // A NULL keeps the type it was added with.
    value.Clear(stored.type);
    return;
  }
  value.SetDataBuffer(stored.data, stored.size, true, stored.type);
}

}  // namespace rz
