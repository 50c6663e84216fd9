#include "engine/values/like_match.h"

#include "platform/text/collation.h"

namespace rz {
namespace {

// Greedy matching that, on a mismatch, lets the last "%" seen swallow one
// more character and retries from there. Earlier "%"s never need to be
// revisited, so no state beyond that one restart point is kept.
template <typename Char, typename Same>
bool Match(std::basic_string_view<Char> text, std::basic_string_view<Char> pattern, Same same) {
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t t = 0, p = 0;
  size_t star = kNone, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == Char('%')) {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && (pattern[p] == Char('_') || same(pattern[p], text[t]))) {
      ++p;
      ++t;
    } else if (star != kNone) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == Char('%')) ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchLikePattern(std::string_view text, std::string_view pattern, bool case_insensitive) {
  return Match(text, pattern, [case_insensitive](char a, char b) {
    return plat::SameCharacter(a, b, case_insensitive);
  });
}

bool MatchLikePatternWide(std::u16string_view text, std::u16string_view pattern,
                          bool case_insensitive) {
  return Match(text, pattern, [case_insensitive](char16_t a, char16_t b) {
    return a == b || plat::CompareWideText({&a, 1}, {&b, 1}, case_insensitive) == 0;
  });
}

}  // namespace rz
