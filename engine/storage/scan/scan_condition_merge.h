#pragma once

#include <cstdint>

#include "engine/schema/scan_condition_code.h"

namespace rz {

// What two key conditions A (kept) and B (new) on one index come to.
enum class TRZConditionMerge : uint8_t {
  kEmpty,    // no key satisfies both: the scan finds nothing
  kKeepA,    // A implies B
  kKeepB,    // B implies A
  kShorter,  // the one with fewer key fields implies the other
  kLonger,   // the one with more key fields implies the other
  kEqual,    // together they mean "=": the longer one with code 1
  kBoth,     // neither implies the other: both stay
};

// c is the sign of A's key compared with B's over the smaller field count.
TRZConditionMerge MergeTwoConditions(TRZScanConditionCode a, int32_t a_fields,
                                     TRZScanConditionCode b, int32_t b_fields, int32_t c);

}  // namespace rz
