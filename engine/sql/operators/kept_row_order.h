#pragma once

// The order an index over ORDER BY lists gives, for rows already found:
// keys compared as an index compares them (NULL first, DESC reversing the
// whole comparison, NO_CASE ignoring case), ties by record address (signed
// page, then slot), as an index settles equal keys. Sorting the rows a
// condition keeps costs what the result costs; an index over the whole
// table costs what the table costs.

#include <vector>

#include "engine/storage/record_manager.h"
#include "engine/storage/table_managers.h"
#include "engine/values/rz_variant.h"

namespace rz {

class TRZKeptRowOrder {
 public:
  explicit TRZKeptRowOrder(const TRZIndexColumnLists& lists);

  // Adds a row: its address and its values of the lists' columns, in order.
  void Add(const TRZRecordAddress& address, std::vector<TRZVariant> keys);
  // The addresses added, in the lists' order.
  std::vector<TRZRecordAddress> Sorted() const;

 private:
  std::vector<bool> descending_;
  std::vector<bool> no_case_;
  std::vector<TRZRecordAddress> addresses_;
  // The rows' keys one after another, descending_.size() per row.
  std::vector<TRZVariant> keys_;
};

}  // namespace rz
