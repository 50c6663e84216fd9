#include "engine/storage/scan/scan_condition_merge.h"

namespace rz {

TRZConditionMerge MergeTwoConditions(TRZScanConditionCode a_code, int32_t a_fields,
                                     TRZScanConditionCode b_code, int32_t b_fields, int32_t c) {
  using M = TRZConditionMerge;
  const int a = static_cast<int>(a_code);
  const int b = static_cast<int>(b_code);
  if (a == 0 || b == 0) return M::kBoth;
  const bool a_longest = a_fields >= b_fields;  // A has the larger count
  const bool b_longest = b_fields >= a_fields;
  const bool a_shortest = a_fields <= b_fields;  // A has the smaller count
  const bool b_shortest = b_fields <= a_fields;
  const bool same = a_fields == b_fields;
  // Key conditions on equal prefixes: the outcome when the m compared
  // fields are equal and the longer key decides.
  auto at_equal = [](bool decides, M outcome) { return decides ? outcome : M::kBoth; };
  // An equality meeting a strict bound on equal prefixes leaves nothing
  // only when it fixes every field the bound compares; a shorter equality
  // still holds keys on the bound's open side (= (8) and > (8, 'a') keep
  // (8, 'b')).
  auto strict_at_equal = [](bool equality_shorter) {
    return equality_shorter ? M::kBoth : M::kEmpty;
  };
  switch (a * 10 + b) {
    case 11:
      return c == 0 ? M::kLonger : M::kEmpty;
    case 12:
      return c < 0 ? M::kKeepA : c == 0 ? strict_at_equal(a_fields < b_fields) : M::kEmpty;
    case 13:
      return c > 0 ? M::kKeepA : c == 0 ? strict_at_equal(a_fields < b_fields) : M::kEmpty;
    case 14:
      return c < 0 ? M::kKeepA : c == 0 ? at_equal(a_longest, M::kKeepA) : M::kEmpty;
    case 15:
      return c > 0 ? M::kKeepA : c == 0 ? at_equal(a_longest, M::kKeepA) : M::kEmpty;
    case 21:
      return c > 0 ? M::kKeepB : c == 0 ? strict_at_equal(b_fields < a_fields) : M::kEmpty;
    case 22:
      return c < 0 ? M::kKeepA : c == 0 ? M::kShorter : M::kKeepB;
    case 23:
      return c > 0 ? M::kBoth : M::kEmpty;
    case 24:
      return c <= 0 ? M::kKeepA : M::kKeepB;
    case 25:
      return c < 0 ? M::kEmpty : c == 0 ? (a_shortest ? M::kEmpty : M::kBoth) : M::kBoth;
    case 31:
      return c < 0 ? M::kKeepB : c == 0 ? strict_at_equal(b_fields < a_fields) : M::kEmpty;
    case 32:
      return c < 0 ? M::kBoth : M::kEmpty;
    case 33:
      return c > 0 ? M::kKeepA : c == 0 ? M::kShorter : M::kKeepB;
    case 34:
      return c > 0 ? M::kEmpty : c == 0 ? (a_shortest ? M::kEmpty : M::kBoth) : M::kBoth;
    case 35:
      return c >= 0 ? M::kKeepA : M::kKeepB;
    case 41:
      return c < 0 ? M::kEmpty : c > 0 ? M::kKeepB : at_equal(b_longest, M::kKeepB);
    case 42:
      return c < 0 ? M::kKeepA : c > 0 ? M::kKeepB : M::kBoth;
    case 43:
      return c < 0 ? M::kEmpty : c == 0 ? (b_shortest ? M::kEmpty : M::kBoth) : M::kBoth;
    case 44:
      return c < 0 ? M::kKeepA : c == 0 ? M::kLonger : M::kKeepB;
    case 45:
      return c < 0 ? M::kEmpty : c == 0 ? at_equal(same, M::kEqual) : M::kBoth;
    case 51:
      return c > 0 ? M::kEmpty : c < 0 ? M::kKeepB : at_equal(b_longest, M::kKeepB);
    case 52:
      return c > 0 ? M::kEmpty : c == 0 ? (b_shortest ? M::kEmpty : M::kBoth) : M::kBoth;
    case 53:
      return c <= 0 ? M::kKeepB : M::kKeepA;
    case 54:
      return c > 0 ? M::kEmpty : c == 0 ? at_equal(same, M::kEqual) : M::kBoth;
    case 55:
      return c > 0 ? M::kKeepA : c < 0 ? M::kKeepB : M::kLonger;
    default:
      return M::kBoth;
  }
}

}  // namespace rz
