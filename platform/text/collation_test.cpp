#include "platform/text/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "platform/text/code_page_874.h"

namespace plat {
namespace {

std::string Thai(std::u16string_view text) { return Utf16ToCp874(text); }

bool Less(const std::string& a, const std::string& b) { return CompareText(a, b, false) < 0; }

TEST(CollationTest, ThaiWordsSortAsAThaiReaderExpects) {
  // Leading vowels sort after the consonant they precede, so byte order
  // (which puts every word beginning with a leading vowel last) is wrong.
  std::vector<std::string> words = {Thai(u"ข"),  Thai(u"ไก่"), Thai(u"เก"),
                                    Thai(u"กา"), Thai(u"แข"), Thai(u"โก")};
  std::vector<std::string> bytes = words;
  std::sort(bytes.begin(), bytes.end());
  std::sort(words.begin(), words.end(), Less);
  EXPECT_EQ(words, (std::vector<std::string>{Thai(u"กา"), Thai(u"เก"), Thai(u"โก"), Thai(u"ไก่"),
                                             Thai(u"ข"), Thai(u"แข")}));
  EXPECT_NE(words, bytes);
}

TEST(CollationTest, CaseAndToneMarks) {
  EXPECT_LT(CompareText("abc", "ABC", false), 0);
  EXPECT_EQ(CompareText("abc", "ABC", true), 0);
  EXPECT_LT(CompareText("abc", "ABD", true), 0);
  // A tone mark is an accent, not a case: it counts in both forms.
  EXPECT_NE(CompareText(Thai(u"ไก"), Thai(u"ไก่"), true), 0);
  EXPECT_EQ(CompareWideText(u"Straße", u"STRAßE", true), 0);
  EXPECT_LT(CompareWideText(u"กา", u"เก", false), 0);
  // Symbols count instead of being skipped.
  EXPECT_NE(CompareText("co-op", "coop", false), 0);
}

TEST(CollationTest, OrderIsAStrictWeakOrder) {
  std::vector<std::string> texts = {"",         "a",        "A",         "ab",        "a-b",
                                    "ab ",      "1",        "10",        "9",         Thai(u"ก"),
                                    Thai(u"ก่"), Thai(u"ก้"), Thai(u"เก"), Thai(u"กเ"), Thai(u"๑"),
                                    Thai(u"ฯ"), "\x81",     "\xDB",      "\xFC"};
  for (bool ignore_case : {false, true}) {
    for (const auto& a : texts) {
      EXPECT_EQ(CompareText(a, a, ignore_case), 0);
      for (const auto& b : texts) {
        int ab = CompareText(a, b, ignore_case);
        ASSERT_EQ(ab, -CompareText(b, a, ignore_case)) << a << " / " << b;
        for (const auto& c : texts) {
          int bc = CompareText(b, c, ignore_case);
          if (ab <= 0 && bc <= 0) {
            ASSERT_LE(CompareText(a, c, ignore_case), std::min(ab, bc)) << a << b << c;
          }
        }
      }
    }
  }
}

// Texts cut at a random length, among them the cuts an index key makes:
// inside a run of marks, after a leading vowel, between letters of two
// cases. Whatever CompareCutText decides of two starts, the whole texts
// must agree with, in both orders; and it decides whole texts' primaries.
TEST(CollationTest, CutTextsAreOrderedAsEveryWholeTextBeginningSo) {
  const std::string alphabet = "aAbBtT -" + Thai(u"กขคเแไุ่้ิัะา์");
  std::mt19937 random(11);
  auto text = [&] {
    std::string made;
    for (int n = static_cast<int>(random() % 9); n > 0; --n) {
      made += alphabet[random() % alphabet.size()];
    }
    return made;
  };
  int decided = 0;
  for (int n = 0; n < 40000; ++n) {
    const std::string shared = text();
    const std::string a = shared + text(), b = shared + text();
    const size_t cut_a = random() % (a.size() + 1), cut_b = random() % (b.size() + 1);
    const bool a_cut = cut_a < a.size() || random() % 2 == 0;
    const bool b_cut = cut_b < b.size() || random() % 2 == 0;
    const int r = CompareCutText(a.substr(0, cut_a), a_cut, b.substr(0, cut_b), b_cut);
    ASSERT_EQ(r, -CompareCutText(b.substr(0, cut_b), b_cut, a.substr(0, cut_a), a_cut));
    if (r == 0) continue;
    ++decided;
    for (bool ignore_case : {false, true}) {
      ASSERT_EQ(r < 0, CompareText(a, b, ignore_case) < 0)
          << a << " cut at " << cut_a << " / " << b << " cut at " << cut_b;
    }
  }
  EXPECT_GT(decided, 5000);
  // A cut prefix's later levels never decide: the case of the last letter
  // kept, or a tone mark kept before more letters, says nothing of the
  // letters cut off.
  EXPECT_EQ(CompareCutText("abcdefghijklmnopqrst", true, "abcdefghijklmnopqrsT", false), 0);
  EXPECT_GT(CompareCutText("abcdefghijklmnopqrst", true, "abcdefghijklmnopqrs", false), 0);
  const std::string tone_last = Thai(u"ก") + std::string(18, Thai(u"ข")[0]) + Thai(u"้");
  const std::string tone_first = Thai(u"ก่") + std::string(18, Thai(u"ข")[0]);
  EXPECT_EQ(CompareCutText(tone_last, true, tone_first, true), 0);
  const std::string other_letter = Thai(u"ก") + std::string(17, Thai(u"ข")[0]) + Thai(u"ค");
  EXPECT_LT(CompareCutText(tone_last, true, other_letter, false), 0);
}

TEST(CollationTest, SameCharacterFollowsTheOrder) {
  EXPECT_TRUE(SameCharacter('a', 'A', true));
  EXPECT_FALSE(SameCharacter('a', 'A', false));
  EXPECT_FALSE(SameCharacter('\xA1', '\xA2', true));
  for (int a = 1; a < 256; ++a) {
    for (int b : {int{'a'}, int{'Z'}, 0xA1, 0xE8, 0x81}) {
      std::string l(1, static_cast<char>(a)), r(1, static_cast<char>(b));
      ASSERT_EQ(SameCharacter(l[0], r[0], true), CompareText(l, r, true) == 0) << a << " " << b;
    }
  }
}

TEST(CollationTest, ThreadsCompareAlike) {
  std::vector<int> results(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&results, t] {
      int sum = 0;
      for (int i = 0; i < 200; ++i) sum += CompareText(Thai(u"เก"), Thai(u"ข"), i % 2);
      results[t] = sum;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(results, std::vector<int>(4, -200));
}

TEST(CollationTest, UpperCase) {
  EXPECT_EQ(UpperCase("cust_no" + Thai(u"กข") + "9z"), "CUST_NO" + Thai(u"กข") + "9Z");
  EXPECT_TRUE(SameUpperCase("Cust_No" + Thai(u"ก"), "CUST_NO" + Thai(u"ก")));
  EXPECT_FALSE(SameUpperCase("CUST_NO", "CUST_NO2"));
  EXPECT_FALSE(SameUpperCase(Thai(u"ก"), Thai(u"ข")));
}

}  // namespace
}  // namespace plat
