/*
 * Checks LIKE matching through its two public functions. A table of ASCII cases goes through the
 * narrow matcher and then, widened, through the wide one, so both have to give the same answers.
 * Further tests cover Thai text, where a tone mark counts as a character, and a pattern whose cost
 * would explode under naive backtracking.
 */
#include "engine/values/like_match.h"

#include <gtest/gtest.h>

#include "platform/text/code_page_874.h"

namespace rz {
namespace {

struct LikeCase {
  const char* text;
  const char* pattern;
  bool case_insensitive;
  bool match;
};

TEST(LikeMatchTest, Patterns) {
  const LikeCase cases[] = {
      {"", "%", false, true},
      {"", "", false, true},
      {"", "_", false, false},
      {"abc", "a%", false, true},
      {"abc", "%c", false, true},
      {"abc", "a_c", false, true},
      {"abc", "%b%", false, true},
      {"abc", "%b", false, false},
      {"ab", "ab%", false, true},
      // "%" may match nothing wherever it stands, also when more follows.
      {"ab", "ab%%", false, true},
      {"ab", "a%b", false, true},
      {"ab", "%%a%%b%%", false, true},
      {"ABC", "a%", true, true},
      {"ABC", "a%", false, false},
      {"abc", "", false, false},
      {"abc", "abcd", false, false},
      {"abc", "ab", false, false},
      {"mississippi", "m%iss%ppi", false, true},
      {"mississippi", "m%iss%pp", false, false},
      {"a_c", "a_c", false, true},
      {"abcab", "%ab", false, true},
      // A literal after "%" found again after a false start.
      {"aaab", "%ab", false, true},
      {"abacad", "%ad", false, true},
      {"xabxabc", "%abc%", false, true},
      {"xabxab", "%abc%", false, false},
      {"abc", "%_c", false, true},
      {"xAbc", "%ab%", true, true},
  };
  for (const LikeCase& c : cases) {
    EXPECT_EQ(MatchLikePattern(c.text, c.pattern, c.case_insensitive), c.match)
        << "'" << c.text << "' LIKE '" << c.pattern << "'";
    // The row is widened from code page 874, so a case is written once for both matchers and may
    // use only characters which that code page has.
    std::u16string text = plat::Cp874ToUtf16(c.text), pattern = plat::Cp874ToUtf16(c.pattern);
    EXPECT_EQ(MatchLikePatternWide(text, pattern, c.case_insensitive), c.match)
        << "wide '" << c.text << "' LIKE '" << c.pattern << "'";
  }
}

TEST(LikeMatchTest, ThaiText) {
  std::string text = plat::Utf16ToCp874(u"ไก่ชน");
  EXPECT_TRUE(MatchLikePattern(text, plat::Utf16ToCp874(u"ไก%"), false));
  EXPECT_TRUE(MatchLikePattern(text, plat::Utf16ToCp874(u"%ชน"), true));
  // Code page 874 gives each of the five code points one byte, so "_" takes exactly the tone mark,
  // the third of them.
  EXPECT_TRUE(MatchLikePattern(text, plat::Utf16ToCp874(u"ไก_ชน"), false));
  // The tone mark is a character of its own and is not skipped.
  EXPECT_FALSE(MatchLikePattern(text, plat::Utf16ToCp874(u"ไกชน"), true));
  EXPECT_TRUE(MatchLikePatternWide(u"ไก่ชน", u"%่%", false));
  EXPECT_FALSE(MatchLikePatternWide(u"ไก่ชน", u"%้%", true));
}

TEST(LikeMatchTest, ManyPercentsStayFast) {
  // Exponential backtracking would not finish on this.
  std::string text(5000, 'a');
  std::string pattern;
  for (int i = 0; i < 200; ++i) pattern += "%a";
  // The last "%a" first lands on the 200th "a". With no "b" to follow, that one "%" is moved along
  // the other 4,800 characters until the text ends; the 199 before it are never retried.
  EXPECT_FALSE(MatchLikePattern(text, pattern + "b", false));
  EXPECT_TRUE(MatchLikePattern(text, pattern + "%", false));
}

}  // namespace
}  // namespace rz
