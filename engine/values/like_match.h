#pragma once

#include <string_view>

namespace rz {

// SQL LIKE: "%" matches any run of characters, the empty run included, and
// "_" any one character; there is no escape character. Other characters
// match when the locale's collation finds them equal (optionally ignoring
// case). Runs in time proportional to text length times pattern length.
bool MatchLikePattern(std::string_view text, std::string_view pattern, bool case_insensitive);
bool MatchLikePatternWide(std::u16string_view text, std::u16string_view pattern,
                          bool case_insensitive);

}  // namespace rz
