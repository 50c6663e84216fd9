/*
 * Checks the cut in bytes and in UTF-16 units, with limits that fall on, inside and beyond a
 * character.
 */
#include "platform/text/text_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace plat {
namespace {

// Three-byte characters under a limit of 20 leave 18, six whole ones. E0 A1 A1 A1 is one
// three-byte sequence and a stray continuation, so it is not UTF-8 and is cut at 2.
TEST(TextCutTest, Utf8IsCutBetweenCharactersAndSingleByteTextAtTheLimit) {
  struct Case {
    const char* what;
    std::string text;
    size_t limit;
    size_t expected;
  } cases[] = {
      {"fits", "สวัสดี", 18, 18},
      {"Thai UTF-8, three bytes a character", "สวัสดีครับ", 20, 18},
      {"the first character does not fit", "สวัสดี", 2, 0},
      {"two-byte characters", "\xC3\xA9\xC3\xA9", 3, 2},
      {"a four-byte character", "a\xF0\x9F\x93\x9A", 4, 1},
      {"code page 874 Thai", "\xCA\xC7\xD1\xCA\xB4\xD5", 4, 4},
      // Valid UTF-8 only up to the limit: the text as a whole decides.
      {"code page 874 with a lead-like byte", "\xE0\xA1\xA1\xA1", 2, 2},
      {"ASCII", "abcdef", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TextCutLength(c.text, c.limit), c.expected);
  }
}

TEST(TextCutTest, Utf16KeepsSurrogatePairsWhole) {
  // The pair fills units 2 and 3: a limit of 3 would split it and gives 2, while 4 keeps it.
  const std::u16string text = u"ab\U0001F4DAc";
  EXPECT_EQ(TextCutLength(text, 3), 2u);
  EXPECT_EQ(TextCutLength(text, 4), 4u);
  EXPECT_EQ(TextCutLength(text, 2), 2u);
  EXPECT_EQ(TextCutLength(std::u16string(u"กขค"), 2), 2u);
}

}  // namespace
}  // namespace plat
