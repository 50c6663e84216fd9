/*
 * Pins down the barcode type tables and the texts made from them. The cases read single rows,
 * sizes and ends of the character sets, and the first and last names, so a row or identifier that
 * slips out of enum order is likely to show here. They also fix the two answers to an unknown
 * type: GetBarCodeInfo leaves its output untouched, while the other lookups raise.
 */
#include "barcode/barcode_types.h"

#include <gtest/gtest.h>

#include "platform/rtl/exception.h"

namespace barcode {
namespace {

TEST(BarCodeInfo, FactsOfATypeFillEveryField) {
  TBarCodeInfo info;
  GetBarCodeInfo(bcEan13, info);
  EXPECT_EQ(info.Name, "EAN 13");
  EXPECT_EQ(info.Description, "EAN 13 (2 or 5 digit supplement)");
  EXPECT_EQ(info.Example, "9771210107001");
  EXPECT_EQ(info.CharSet, "0123456789");
  EXPECT_EQ(info.Family, bcEan13);
  EXPECT_EQ(info.Year, 1977);
  EXPECT_EQ(info.Country, "EU");
  EXPECT_TRUE(info.Supplement);
  EXPECT_FALSE(info.AutoCaption);
  EXPECT_EQ(info.Factor, 2.5);

  GetBarCodeInfo(bcCode11, info);  // every field is overwritten
  EXPECT_EQ(info.Name, "Code 11");
  EXPECT_EQ(info.Family, bcEan8);
  EXPECT_EQ(info.Year, 0);
  EXPECT_EQ(info.Country, "");
  EXPECT_FALSE(info.Supplement);
  EXPECT_EQ(info.Factor, 4);
}

TEST(BarCodeInfo, TypeIsTakenModulo128AndUnknownValuesChangeNothing) {
  TBarCodeInfo info;
  // bcPostNet is 26, so 154 is passed and comes back to 26.
  GetBarCodeInfo(128 + bcPostNet, info);
  EXPECT_EQ(info.Name, "PostNet");
  // 33 is the first value past the last type and 127 the largest remainder, so both ends of the
  // unused range are tried; the name left from the call before shows that neither wrote anything.
  GetBarCodeInfo(33, info);
  GetBarCodeInfo(127, info);
  EXPECT_EQ(info.Name, "PostNet");
}

TEST(BarCodeInfo, LookupsOfAnUnknownTypeRaise) {
  // The enum has a fixed one-byte type, so casting 33 or 200 to it is well defined although no
  // enumerator has that value.
  const auto unknown = static_cast<TTypBarCode>(kBarCodeTypeCount);
  EXPECT_THROW(BarCodeInfo(unknown), plat::Exception);
  EXPECT_THROW(CharSetDisplayText(unknown), plat::Exception);
  EXPECT_THROW(TypBarCodeIdentifier(static_cast<TTypBarCode>(200)), plat::Exception);
}

TEST(BarCodeInfo, CharacterSets) {
  // 43 characters of Code 39 plus four of its own make 47, so the tail begins at position 43.
  EXPECT_EQ(BarCodeInfo(bcCode93Standard).CharSet.size(), 47u);
  EXPECT_EQ(BarCodeInfo(bcCode93Standard).CharSet.substr(43), "&\"()");
  // 95 printable characters and one byte more.
  EXPECT_EQ(BarCodeInfo(bcCode39Full).CharSet.size(), 96u);
  EXPECT_EQ(BarCodeInfo(bcCode39Full).CharSet.back(), '\x80');
  EXPECT_EQ(BarCodeInfo(bcCode128).CharSet.size(), 126u);
  EXPECT_EQ(BarCodeInfo(bcEan128).CharSet.substr(95), "\x9A\xE8\x9D\x9E\xFD\xE1\xED\xE9");
  EXPECT_EQ(BarCodeInfo(bcABCCodabar).CharSet.back(), ' ');
  EXPECT_EQ(BarCodeInfo(bcPDF417).CharSet, "");
  // The blank at the end of this name and the double blank in the next text belong to the stored
  // strings.
  EXPECT_EQ(BarCodeInfo(bc25Matrix).Name, "2/5 Matrix ");
  EXPECT_EQ(BarCodeInfo(bcJAN8).Description, "Japanese version of  EAN 8");
  EXPECT_EQ(BarCodeInfo(bcPDF417).Example.substr(0, 7), "VADUZ, ");
}

TEST(BarCodeInfo, CharSetDisplayTextShowsControlCharacters) {
  const std::string text = CharSetDisplayText(bcCode128);
  // The set starts at code 1, and 1 + 65 is 66, the letter B.
  EXPECT_EQ(text.substr(0, 9), "^B ^C ^D ");
  EXPECT_EQ(text.substr(text.size() - 4), "} ~ ");
  EXPECT_EQ(CharSetDisplayText(bcCode11), "0 1 2 3 4 5 6 7 8 9 - ");
}

TEST(BarCodeInfo, TypeNamesAndIdentifiers) {
  // The old entry must vanish: a list that was merely added to would hold 34.
  std::vector<std::string> names = {"stale"};
  FillTypBarCodeNames(names, true);
  ASSERT_EQ(names.size(), 33u);
  EXPECT_EQ(names.front(), "EAN 8");
  EXPECT_EQ(names.back(), "PDF417");
  FillTypBarCodeNames(names, false);
  ASSERT_EQ(names.size(), 33u);
  EXPECT_EQ(names.front(), "bcEan8");
  EXPECT_EQ(names[bc25Invert], "bc25Invert");
  EXPECT_EQ(names.back(), "bcPDF417");
  EXPECT_EQ(TypBarCodeIdentifier(bcUPCE1), "bcUPCE1");
}

TEST(BarCodeInfo, LastPaintErrorTexts) {
  EXPECT_EQ(LastPaintErrorText({erCharOutOfSet, 3, 'a'}),
            "Unvailable char for this type of barcode.(3.char - a)");
  EXPECT_EQ(LastPaintErrorText({erCharMustBeSpace, 14, 0}), "14. char must be space.");
  EXPECT_EQ(LastPaintErrorText({erOK, 0, 0}), "O.K");
  EXPECT_EQ(LastPaintErrorText({erEmptyCode, 0, 0}), "Empty code.");
  EXPECT_EQ(LastPaintErrorText({erCountCharMustBeEven, 0, 0}),
            "2of5 Interleaved/ITF - count of digits must be even.");
}

}  // namespace
}  // namespace barcode
