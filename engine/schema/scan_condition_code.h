#pragma once

#include <cstdint>

namespace rz {

// How an index-scan condition restricts a record's key against the
// condition's key value, in index order. The B-trees find entries by these
// codes and the scan planner derives them from expressions; both read this
// one definition.
enum class TRZScanConditionCode : uint8_t {
  kNone = 0,            // no restriction
  kEqual = 1,           // key = value
  kLess = 2,            // key < value
  kGreater = 3,         // key > value
  kLessOrEqual = 4,     // key <= value
  kGreaterOrEqual = 5,  // key >= value
};

}  // namespace rz
