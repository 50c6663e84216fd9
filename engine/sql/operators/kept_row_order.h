#pragma once

// The order an index over ORDER BY lists gives, for rows already found:
// keys compared as an index compares them (NULL first, DESC reversing the
// whole comparison, NO_CASE ignoring case), ties by record address (signed
// page, then slot), as an index settles equal keys. Sorting the rows a
// condition keeps costs what the result costs; an index over the whole
// table costs what the table costs.
//
// Each row's values are kept packed (the keys first, then any further
// values the reader asks for), so that reading the sorted rows needs no
// visit to their pages: a table larger than the page cache is then read
// once in page order instead of one random page per row.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/storage/record_manager.h"
#include "engine/storage/table_managers.h"
#include "engine/values/rz_variant.h"

namespace rz {

class TRZKeptRowOrder {
 public:
  // width: the values each row brings, the lists' keys first.
  TRZKeptRowOrder(const TRZIndexColumnLists& lists, size_t width);

  // Adds a row: its address and its width values, in order.
  void Add(const TRZRecordAddress& address, const std::vector<TRZVariant>& values);
  // Puts the rows added into the lists' order.
  void Sort();

  size_t Count() const { return addresses_.size(); }
  // The row at the position of the order (after Sort; before it, of the
  // adding).
  const TRZRecordAddress& Address(size_t position) const { return addresses_[order_[position]]; }
  // A copy of the row's value number k (0 .. width - 1).
  void ReadValue(size_t position, size_t k, TRZVariant& value) const;

 private:
  // A stored value: its type, whether NULL, and its bytes.
  struct Stored {
    BaseFieldType type;
    bool null;
    int32_t size;
    const uint8_t* data;
  };
  // A key made ready for comparison: a narrow text's characters with their
  // length found once, else the stored value.
  struct Key {
    Stored value;
    std::string_view text;
    bool is_text;
  };

  Stored ValueAt(size_t row, size_t k) const;
  Key KeyOf(size_t row, size_t k) const;
  static int CompareKeys(const Key& a, const Key& b, bool no_case);
  // Each row's rank of key k among the key's distinct values, in the
  // key's ascending order (equal values, equal ranks).
  std::vector<uint32_t> Ranks(size_t k) const;

  size_t width_;
  std::vector<bool> descending_;
  std::vector<bool> no_case_;
  std::vector<TRZRecordAddress> addresses_;
  // Each row's values packed one after another: type byte, NULL byte, size
  // (int32), bytes; row_starts_ has each row's first byte.
  std::vector<uint8_t> packed_;
  std::vector<size_t> row_starts_;
  // Row numbers in the lists' order.
  std::vector<uint32_t> order_;
};

}  // namespace rz
