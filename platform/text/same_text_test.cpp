#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/code_page_874.h"
#include "platform/text/collation.h"

namespace plat {
namespace {

std::string Thai(std::u16string_view text) { return Utf16ToCp874(text); }

// SameText must answer exactly as CompareText == 0, on its fast path and
// off it.
void ExpectAgrees(const std::string& left, const std::string& right) {
  for (bool ignore_case : {false, true}) {
    EXPECT_EQ(SameText(left, right, ignore_case), CompareText(left, right, ignore_case) == 0)
        << "'" << left << "' '" << right << "' ignore_case " << ignore_case;
  }
}

TEST(SameTextTest, AnswersAsTheOrderDoes) {
  struct Case {
    std::string left, right;
    bool same, same_ignoring_case;
  };
  const std::vector<Case> cases = {
      {"PRO_NAME", "PRO_NAME", true, true},
      {"PRO_NAME", "pro_name", false, true},
      {"PRO_NAME", "PRO_NAM", false, false},
      {"PRO_NAME", "PRO-NAME", false, false},
      {"", "", true, true},
      {"", "A", false, false},
      // A tone mark counts in both forms.
      {Thai(u"ไก"), Thai(u"ไก่"), false, false},
      {Thai(u"กา"), Thai(u"กา"), true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameText(c.left, c.right, false), c.same) << c.left << " " << c.right;
    EXPECT_EQ(SameText(c.left, c.right, true), c.same_ignoring_case) << c.left << " " << c.right;
    ExpectAgrees(c.left, c.right);
  }
}

// Every pair of texts of up to two characters from letters of both cases,
// digits, symbols, Thai consonants, leading vowels, vowel and tone marks,
// control characters and bytes the code page leaves unassigned.
TEST(SameTextTest, AgreesWithCompareTextOnShortTexts) {
  const std::string alphabet = "aAzZ0_ \x01\x7f" + Thai(u"กขเไัิุ่้") + "\xdb\xfc";
  std::vector<std::string> texts = {""};
  for (char a : alphabet) {
    texts.emplace_back(1, a);
    for (char b : alphabet) texts.push_back(std::string{a, b});
  }
  for (const std::string& left : texts) {
    for (const std::string& right : texts) ExpectAgrees(left, right);
  }
  // A longer text whose tail alone is not plain.
  ExpectAgrees("AB", "AB\x01");
  ExpectAgrees("ab", "AB" + Thai(u"่"));
  // Marks of different classes in either order.
  ExpectAgrees(Thai(u"\u0E01\u0E38\u0E48"), Thai(u"\u0E01\u0E48\u0E38"));
}

}  // namespace
}  // namespace plat
