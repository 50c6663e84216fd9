#include "platform/text/collation_prefix.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text/code_page_874.h"
#include "platform/text/collation.h"

namespace plat {
namespace {

std::string Thai(std::u16string_view text) { return Utf16ToCp874(text); }

// Random texts that LIKE 'prefix%' matches: each prefix character replaced
// by any character LIKE takes for it, then a tail of any bytes, marks and
// leading vowels included.
std::vector<std::string> MatchingTexts(const std::string& prefix, bool like_ignore_case) {
  std::mt19937 random(7);
  std::vector<std::string> texts;
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    for (const char c : prefix) {
      std::vector<char> choices;
      for (int b = 1; b < 256; ++b) {
        if (SameCharacter(static_cast<char>(b), c, like_ignore_case)) {
          choices.push_back(static_cast<char>(b));
        }
      }
      text += choices[random() % choices.size()];
    }
    for (int tail = static_cast<int>(random() % 4); tail > 0; --tail) {
      text += static_cast<char>(1 + random() % 255);
    }
    texts.push_back(text);
  }
  return texts;
}

TEST(CollationPrefixTest, EveryMatchingTextLiesBetweenTheBounds) {
  const std::vector<std::string> prefixes = {"R6901", "abc",      "A",          "z",   "9",
                                             "~",     Thai(u"ก"), Thai(u"กข๑"), "a b-"};
  for (const std::string& prefix : prefixes) {
    for (const bool like_ignore_case : {false, true}) {
      for (const bool order_ignore_case : {false, true}) {
        const auto bounds = BoundsOfPrefix(prefix, like_ignore_case, order_ignore_case);
        ASSERT_TRUE(bounds) << prefix;
        const std::u16string low = Cp874ToUtf16(bounds->low), high = Cp874ToUtf16(bounds->high);
        for (const std::string& text : MatchingTexts(prefix, like_ignore_case)) {
          SCOPED_TRACE(prefix + " / " + text + " " + std::to_string(like_ignore_case) +
                       std::to_string(order_ignore_case));
          ASSERT_LE(CompareText(bounds->low, text, order_ignore_case), 0);
          ASSERT_LT(CompareText(text, bounds->high, order_ignore_case), 0);
          // ICU itself agrees.
          const std::u16string wide = Cp874ToUtf16(text);
          ASSERT_LE(CompareWideText(low, wide, order_ignore_case), 0);
          ASSERT_LT(CompareWideText(wide, high, order_ignore_case), 0);
        }
      }
    }
  }
}

TEST(CollationPrefixTest, NoBoundsWhereNeighboursDecideTheOrder) {
  // A leading vowel sorts after the consonant that follows it, a tone mark
  // is reordered with its neighbours: texts starting with them are spread.
  for (const std::string& prefix : {std::string(), Thai(u"เ"), Thai(u"กเ"), Thai(u"ก่"),
                                    std::string("a\x01", 2), std::string(1, '\0')}) {
    EXPECT_FALSE(BoundsOfPrefix(prefix, false, false)) << prefix;
  }
}

TEST(CollationPrefixTest, BoundsAreTight) {
  const auto bounds = BoundsOfPrefix("R6901", false, false);
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->low, "R6901");
  EXPECT_EQ(bounds->high, "R6902");
  // Case-insensitive matching starts at the least case form.
  EXPECT_EQ(BoundsOfPrefix("R69", true, false)->low, "r69");
}

}  // namespace
}  // namespace plat
