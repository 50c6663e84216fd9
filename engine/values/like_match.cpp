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
  // After a "%", a literal character can only match where the text has
  // it: the positions before that are passed in one tight loop.
  const auto skip_to_candidate = [&] {
    if (p == pattern.size() || pattern[p] == Char('%') || pattern[p] == Char('_')) return;
    while (t < text.size() && !same(pattern[p], text[t])) ++t;
    star_text = t;
  };
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == Char('%')) {
      star = p++;
      star_text = t;
      skip_to_candidate();
    } else if (p < pattern.size() && (pattern[p] == Char('_') || same(pattern[p], text[t]))) {
      ++p;
      ++t;
    } else if (star != kNone) {
      p = star + 1;
      t = ++star_text;
      skip_to_candidate();
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == Char('%')) ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchLikePattern(std::string_view text, std::string_view pattern, bool case_insensitive) {
  // Asked for every character of every row a scan tests: the classes are
  // looked up here rather than through a call per character.
  const plat::CharacterClasses& classes = plat::CharacterClassesOf(case_insensitive);
  return Match(text, pattern, [&classes](char a, char b) {
    return classes[static_cast<unsigned char>(a)] == classes[static_cast<unsigned char>(b)];
  });
}

bool MatchLikePatternWide(std::u16string_view text, std::u16string_view pattern,
                          bool case_insensitive) {
  return Match(text, pattern, [case_insensitive](char16_t a, char16_t b) {
    return a == b || plat::CompareWideText({&a, 1}, {&b, 1}, case_insensitive) == 0;
  });
}

}  // namespace rz
