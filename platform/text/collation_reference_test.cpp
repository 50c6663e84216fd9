#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/text/code_page_874.h"
#include "platform/text/collation.h"
#include "platform/text/collation_table.h"

// The table-driven comparison of code page 874 text against ICU itself (the
// wide comparison converts and asks ICU): every pair of a set of texts must
// come out with the same sign, in both the case-sensitive and the
// case-insensitive order. RZ_COLLATION_TEXTS sets how many texts each set
// has (a few hundred by default; thousands for a long run).
namespace plat {
namespace {

using Texts = std::vector<std::string>;

size_t TextsPerSet() {
  const char* count = std::getenv("RZ_COLLATION_TEXTS");
  return count ? std::strtoul(count, nullptr, 10) : 300;
}

std::string Hex(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) out += {kDigits[c >> 4], kDigits[c & 15], ' '};
  return out;
}

int Sign(int value) { return (value > 0) - (value < 0); }

void ExpectSameOrderAsIcu(const Texts& texts) {
  std::vector<std::u16string> wide;
  for (const auto& text : texts) wide.push_back(Cp874ToUtf16(text));
  int failures = 0;
  for (bool ignore_case : {false, true}) {
    for (size_t i = 0; i < texts.size(); ++i) {
      for (size_t j = 0; j < texts.size(); ++j) {
        int expected = CompareWideText(wide[i], wide[j], ignore_case);
        int actual = Sign(CompareText(texts[i], texts[j], ignore_case));
        if (actual == expected) continue;
        ADD_FAILURE() << "[" << Hex(texts[i]) << "] vs [" << Hex(texts[j]) << "] ignore_case "
                      << ignore_case << ": " << actual << ", ICU " << expected;
        if (++failures == 10) return;
      }
    }
  }
}

class Generator {
 public:
  std::string Pick(const std::string& alphabet, size_t max_length) {
    std::string out(Below(max_length + 1), ' ');
    for (char& c : out) c = alphabet[Below(alphabet.size())];
    return out;
  }
  char PickOne(const std::string& alphabet) { return alphabet[Below(alphabet.size())]; }
  bool Chance(int percent) { return Below(100) < static_cast<size_t>(percent); }
  size_t Below(size_t bound) {
    return std::uniform_int_distribution<size_t>(0, bound - 1)(random_);
  }

 private:
  std::mt19937 random_{874};
};

std::string AllBytes() {
  std::string out;
  for (int b = 0; b < 256; ++b) out += static_cast<char>(b);
  return out;
}

const std::string kConsonants = Utf16ToCp874(u"กขฃคฅฆงจฉชซฌญฎฏฐฑฒณดตถทธนบปผฝพฟภมยรฤลฦวศษสหฬอฮ");
const std::string kLeadingVowels = Utf16ToCp874(u"เแโใไ");
const std::string kUpperAndLowerVowels = Utf16ToCp874(u"ัิีึืฺุู็");
const std::string kToneMarks = Utf16ToCp874(u"่้๊๋์ํ๎");
const std::string kFollowingVowels = Utf16ToCp874(u"ะาำๅๆฯ");

// Syllables as Thai is written: leading vowel, consonant, vowel above or
// below, tone mark, following vowel, final consonant; with typing slips
// (marks in the wrong order) now and then.
std::string ThaiWord(Generator& g) {
  std::string word;
  for (size_t syllables = 1 + g.Below(3); syllables > 0; --syllables) {
    if (g.Chance(30)) word += g.PickOne(kLeadingVowels);
    word += g.PickOne(kConsonants);
    std::string marks;
    if (g.Chance(40)) marks += g.PickOne(kUpperAndLowerVowels);
    if (g.Chance(40)) marks += g.PickOne(kToneMarks);
    if (g.Chance(15)) std::swap(marks.front(), marks.back());
    word += marks;
    if (g.Chance(30)) word += g.PickOne(kFollowingVowels);
    if (g.Chance(40)) word += g.PickOne(kConsonants);
  }
  return word;
}

// Texts grown from seeds by small edits, so that many pairs differ only in
// case, a mark, the order of two marks, an ignorable character or length.
Texts WithNeighbours(Generator& g, Texts texts, size_t count) {
  const std::string kEdits = Utf16ToCp874(u"่้๊๋็ุู aA\x01-.") + std::string(1, '\0');
  const size_t seeds = texts.size();
  while (texts.size() < count) {
    std::string text = texts[g.Below(texts.size())];
    size_t at = g.Below(text.size() + 1);
    switch (g.Below(6)) {
      case 0:
        for (char& c : text) c = g.Chance(50) ? UpperCase(std::string(1, c))[0] : c;
        break;
      case 1:
        text.insert(at, 1, g.PickOne(kEdits));
        break;
      case 2:
        if (at < text.size()) text[at] = g.PickOne(kEdits);
        break;
      case 3:
        if (at + 1 < text.size()) std::swap(text[at], text[at + 1]);
        break;
      case 4:
        text.resize(at);
        break;
      default:
        text += " " + texts[g.Below(seeds)];
    }
    texts.push_back(text);
  }
  return texts;
}

TEST(CollationReferenceTest, TablesAreInUse) {
  // Without them every comparison would still be right, but through ICU.
  EXPECT_NE(CollationTable::Find(), nullptr);
}

TEST(CollationReferenceTest, RandomBytesIncludingUndefinedOnes) {
  Generator g;
  const std::string bytes = AllBytes();
  Texts texts;
  while (texts.size() < TextsPerSet()) texts.push_back(g.Pick(bytes, 6));
  ExpectSameOrderAsIcu(texts);
}

TEST(CollationReferenceTest, CharactersThatTieOnTheFirstLevel) {
  // Few distinct primaries, so most pairs are decided by accents, case,
  // ignorable characters, expansions (ำ, …) or mark order.
  Generator g;
  const std::string alphabet =
      std::string("aAbB0- .\0\x01\x7F\xA0\x85\x81\xFF", 16) + Utf16ToCp874(u"กขเไาำๅํฺุู็่้๋์๐ั");
  Texts texts;
  while (texts.size() < TextsPerSet()) texts.push_back(g.Pick(alphabet, 6));
  ExpectSameOrderAsIcu(texts);
}

TEST(CollationReferenceTest, RunsOfMarksInEveryOrder) {
  // Spellings that differ only in the order of marks of different combining
  // classes are equal; marks of one class keep their order.
  const std::string marks = Utf16ToCp874(u"ฺุู่้็ั");
  Texts runs = {""};
  Texts texts;
  for (int length = 1; length <= 3; ++length) {
    Texts longer;
    for (const auto& run : runs) {
      for (char mark : marks) longer.push_back(run + mark);
    }
    runs = longer;
    for (const auto& run : runs)
      texts.push_back(Utf16ToCp874(u"ก") + run + (length == 2 ? "a" : ""));
  }
  ExpectSameOrderAsIcu(texts);
}

TEST(CollationReferenceTest, RandomThaiWords) {
  Generator g;
  Texts words;
  while (words.size() < TextsPerSet() / 3) words.push_back(ThaiWord(g));
  ExpectSameOrderAsIcu(WithNeighbours(g, words, TextsPerSet()));
}

TEST(CollationReferenceTest, RealAndMixedTexts) {
  const std::u16string kSeeds[] = {u"หนังสือ",
                                   u"หนังสือการ์ตูน",
                                   u"ร้านเช่าหนังสือ",
                                   u"เช่า",
                                   u"เช้า",
                                   u"ใหม่",
                                   u"ไม้",
                                   u"ไหม",
                                   u"ไม่",
                                   u"น้ำ",
                                   u"นำ",
                                   u"กรุงเทพฯ",
                                   u"เรื่องสั้น",
                                   u"ค่าปรับ",
                                   u"สมาชิก",
                                   u"ลูกค้า ๑๒",
                                   u"Harry Potter",
                                   u"harry potter",
                                   u"CUST_NO 0012",
                                   u"cust-no 12",
                                   u"ราคา 120.50฿",
                                   u"บัตร #007",
                                   u"e-mail: a@b.c",
                                   u"ฤๅษี",
                                   u"ฦๅ",
                                   u"แก้ไข",
                                   u"โทรศัพท์",
                                   u"ก่อน",
                                   u"ก้อน",
                                   u"ก๋วยเตี๋ยว",
                                   u"เก่ง",
                                   u"เกง",
                                   u"ABC",
                                   u"abc",
                                   u"aBc",
                                   u"…",
                                   u"...",
                                   u"–—",
                                   u"“คำ”",
                                   u"‘a’"};
  Texts texts;
  for (const auto& seed : kSeeds) texts.push_back(Utf16ToCp874(seed));
  Generator g;
  ExpectSameOrderAsIcu(WithNeighbours(g, texts, TextsPerSet()));
}

}  // namespace
}  // namespace plat
