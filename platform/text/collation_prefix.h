#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Two keys that enclose, in the order CompareText(.., order_ignore_case)
// gives, every code page 874 text whose first characters match the prefix
// one by one as SameCharacter(.., like_ignore_case) matches them:
// CompareText(low, text) <= 0 and CompareText(text, high) < 0. A search for
// LIKE 'prefix%' can thus walk an index from low to high.
struct PrefixBounds {
  std::string low;
  std::string high;
};

// Nothing when the prefix is empty, or holds a character whose place in the
// order depends on its neighbours (combining marks, leading vowels) or that
// has no primary weight of its own: texts beginning with it need not lie
// together. Nothing either when the order has no tables (see
// collation_table.h).
std::optional<PrefixBounds> BoundsOfPrefix(std::string_view prefix, bool like_ignore_case,
                                           bool order_ignore_case);

}  // namespace plat
