#include "platform/text/code_page_874.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(CodePage874Test, KnownCharacters) {
  EXPECT_EQ(Cp874ToUtf16("A\xA1\xDA\xDF\xFB\x80\x85\x91\x97\xA0"),
            u"A\u0E01\u0E3A\u0E3F\u0E5B\u20AC\u2026\u2018\u2014\u00A0");
  EXPECT_EQ(Utf16ToCp874(u"ไก่ 5€"), "\xE4\xA1\xE8 5\x80");
}

TEST(CodePage874Test, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf16ToCp874(Cp874ToUtf16(all)), all);
}

TEST(CodePage874Test, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  // U+0E3B..U+0E3E lie inside the Thai block but have no byte; a surrogate
  // pair is one character.
  EXPECT_EQ(Utf16ToCp874(u"\u0E3B\u00E9x\U0001F600y"), "??x?y");
}

}  // namespace
}  // namespace plat
