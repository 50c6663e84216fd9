/*
 * Tests PDF417 encoding from compaction to finished rows, and the options class. The Prepare and
 * Data helpers expose codewords and shape without drawing, so most expectations are hand-worked
 * numbers. The correction codewords are checked algebraically, and the parameterized cases pass
 * whole symbols through a ZXing reader and compare the text that comes back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "barcode/pdf417_encoder.h"
#include "barcode/pdf417_error_correction.h"
#include "barcode/reference_reader.h"
#include "platform/rtl/exception.h"

namespace barcode {
namespace {

using ::testing::ElementsAre;

// Gathers the output parameters of PreparePDF417Codewords; columns and rows carry the request in
// and the settled shape out.
struct Prepared {
  int columns = 0;
  int rows = 0;
  int level = 0;
  int error_count = 0;
  std::vector<int> codewords;
};

// The defaults match those of TpsPDF417: 10 columns, rows left open, automatic level.
Prepared Prepare(const std::string& text, psPDF417Mode mode, int columns = 10, int rows = 0,
                 psPDF417ErrorCorrection security = psPDF417AutoEC) {
  Prepared p;
  p.columns = columns;
  p.rows = rows;
  PreparePDF417Codewords(text, p.columns, p.rows, p.level, p.error_count, p.codewords, mode,
                         security);
  return p;
}

// The data codewords after the length descriptor, padding left out.
std::vector<int> Data(const Prepared& p) {
  // Stripping trailing 900s cannot eat data: a text pair reaches 899 at most, and byte and numeric
  // digits stay below 900.
  std::vector<int> data(p.codewords.begin() + 1, p.codewords.end());
  while (!data.empty() && data.back() == 900) data.pop_back();
  return data;
}

TEST(PDF417Compaction, TextModeSwitchesSubModes) {
  // V A D U Z in upper, padded with ps.
  EXPECT_THAT(Data(Prepare("VADUZ", psPDF417Alphanumeric)), ElementsAre(630, 110, 779));
  // A, ll, b, then the pad.
  EXPECT_THAT(Data(Prepare("Ab", psPDF417Alphanumeric)), ElementsAre(27, 59));
  // A, ml, 1, 2, al, B, then ps pads: 0*30+28, 1*30+2, 28*30+1.
  EXPECT_THAT(Data(Prepare("A12B", psPDF417Alphanumeric)), ElementsAre(28, 32, 841));
  // A lone punctuation character is shifted, a run of them is latched.
  EXPECT_THAT(Data(Prepare("A;B", psPDF417Alphanumeric)), ElementsAre(29, 1));
}

TEST(PDF417Compaction, NumericAndByteModes) {
  // 902, then 112345 in base 900: 124 * 900 + 745.
  EXPECT_THAT(Data(Prepare("12345", psPDF417Numeric)), ElementsAre(902, 124, 745));
  // Six bytes are a whole group and take 924; a seventh forces 901.
  EXPECT_EQ(Data(Prepare("abcdef", psPDF417Binary))[0], 924);
  EXPECT_EQ(Data(Prepare("abcdefg", psPDF417Binary))[0], 901);
  EXPECT_EQ(Data(Prepare("abcdefg", psPDF417AutoCode))[0], 901);
  // Seven bytes: one group of six as five codewords, then the last byte itself.
  EXPECT_EQ(Data(Prepare("abcdefg", psPDF417Binary)).size(), 1u + 5 + 1);
  EXPECT_EQ(Data(Prepare("abcdefg", psPDF417Binary)).back(), 'g');
  // Hexadecimal text is its bytes; an odd length gets a leading zero.
  EXPECT_EQ(Data(Prepare("616263646566", psPDF417BinaryHex)),
            Data(Prepare("abcdef", psPDF417Binary)));
  // "fFf" is read as 0F FF, in mixed case.
  EXPECT_THAT(Data(Prepare("fFf", psPDF417BinaryHex)), ElementsAre(901, 15, 255));
}

// Positions in the messages count from 1, and the first offending character is the one reported.
TEST(PDF417Compaction, RejectsCharactersTheModeCannotTake) {
  struct Case {
    std::string text;
    psPDF417Mode mode;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {"12a4", psPDF417Numeric, "Bad char in PDF417, position 3, char : a"},
           {"0G", psPDF417BinaryHex, "Bad char in PDF417, position 2, char : G"},
           {"AB\x01", psPDF417Alphanumeric, "Bad char in PDF417, position 3, char : \x01"},
       }) {
    try {
      Prepare(c.text, c.mode);
      // Reached only when nothing was thrown, which would otherwise pass unnoticed.
      ADD_FAILURE() << c.text;
    } catch (const plat::Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // Tab, CR and LF are the control characters text mode takes, and ~ is the top of its range.
  EXPECT_NO_THROW(Prepare("a\tb\r\nc~", psPDF417Alphanumeric));
  // The length is given because the literal starts with a NUL, which would otherwise make an empty
  // string.
  EXPECT_NO_THROW(Prepare(std::string("\0\xff", 2), psPDF417Binary));
}

TEST(PDF417Shape, LevelPaddingAndLimits) {
  // "VADUZ": 4 codewords, level 2 with 8 error codewords; 10 columns would
  // give 2 rows, so 3 rows of 10 are padded out.
  const Prepared vaduz = Prepare("VADUZ", psPDF417Alphanumeric);
  EXPECT_EQ(vaduz.level, 2);
  EXPECT_EQ(vaduz.error_count, 8);
  EXPECT_EQ(vaduz.columns, 10);
  EXPECT_EQ(vaduz.rows, 3);
  EXPECT_EQ(vaduz.codewords.size(), 22u);
  EXPECT_EQ(vaduz.codewords[0], 22);

  // 200 letters pair into 100 codewords, plus the descriptor. With neither columns nor rows asked,
  // 20 columns apply.
  const Prepared default_shape = Prepare(std::string(200, 'A'), psPDF417Alphanumeric, 0, 0);
  EXPECT_EQ(default_shape.columns, 20);
  EXPECT_EQ(default_shape.level, 3);  // 101 codewords

  const Prepared five_rows = Prepare(std::string(200, 'A'), psPDF417Alphanumeric, 0, 5);
  EXPECT_EQ(five_rows.rows, 5);
  EXPECT_EQ(five_rows.columns, 24);  // 101 + 16 codewords in 5 rows

  // Asked shapes are kept within 1 to 30 columns and 3 to 90 rows.
  EXPECT_EQ(Prepare("VADUZ", psPDF417Alphanumeric, 50).columns, 30);
  // The descriptor, latch and 205 digit codewords with 32 for correction make 239. One column
  // would need 239 rows and two 120, so the search settles on 3 columns by 80 rows.
  const Prepared narrow = Prepare(std::string(600, '7'), psPDF417Numeric, 1);
  EXPECT_LE(narrow.rows, 90);
  EXPECT_GE(narrow.rows * narrow.columns,
            static_cast<int>(narrow.codewords.size()) + narrow.error_count);
  // 12 codewords fit a single column here, and the padding fills the other rows.
  EXPECT_EQ(Prepare("VADUZ", psPDF417Alphanumeric, 0, 200).rows, 90);

  // Levels 0 and 8 are the ends of the range, 2^1 and 2^9 correction codewords.
  EXPECT_EQ(Prepare("VADUZ", psPDF417Alphanumeric, 10, 0, psPDF417Error0).error_count, 2);
  EXPECT_EQ(Prepare("VADUZ", psPDF417Alphanumeric, 10, 0, psPDF417Error8).error_count, 512);
}

// 1200 bytes give 1000 codewords before any correction. 500 bytes give only 419 with descriptor
// and latch, but level 8 adds 512 for 931. 1104 bytes come to 924 at level 0: 30 columns would
// make 930 cells, so the shape moves to 29 by 32.
TEST(PDF417Shape, RefusesDataBeyondOneSymbol) {
  EXPECT_THROW(Prepare(std::string(1200, 'x'), psPDF417Binary), plat::Exception);
  EXPECT_THROW(Prepare(std::string(500, 'x'), psPDF417Binary, 10, 0, psPDF417Error8),
               plat::Exception);
  // The largest byte message that fits at level 0 still makes a symbol.
  EXPECT_NO_THROW(Prepare(std::string(1104, 'x'), psPDF417Binary, 30, 0, psPDF417Error0));
}

TEST(PDF417Shape, RefusesEmptyTextAndUnknownSecurityLevel) {
  // One past the last level, the smallest value to be refused.
  EXPECT_THROW(Prepare("VADUZ", psPDF417Alphanumeric, 10, 0,
                       static_cast<psPDF417ErrorCorrection>(psPDF417Error8 + 1)),
               plat::Exception);
  EXPECT_THROW(
      Prepare("VADUZ", psPDF417Alphanumeric, 10, 0, static_cast<psPDF417ErrorCorrection>(200)),
      plat::Exception);
  std::vector<std::string> lines;
  int columns = 10;
  int rows = 0;
  try {
    EncodePDF417Rows("", columns, rows, lines, false, psPDF417Alphanumeric, psPDF417AutoEC);
    ADD_FAILURE() << "an empty text made a symbol";
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.Message(), "Empty code.");
  }
  // The refusal comes before any row is appended, so the caller's vector is untouched.
  EXPECT_TRUE(lines.empty());
  // The least width of a control whose code is empty (the MSI example) is
  // still that of a symbol with no data.
  EXPECT_EQ(PDF417SymbolWidth("", 10, 0, false, psPDF417Alphanumeric, psPDF417AutoEC), 239);
}

TEST(PDF417ErrorCorrection, MakesTheCodewordDivisibleByTheGenerator) {
  // Evaluated at each root 3^i of the generator, data followed by its
  // correction codewords gives zero.
  const std::vector<int> data = {5, 453, 178, 121, 239};
  // Level 1 yields four check symbols, hence the roots 3, 9, 27 and 81 below.
  const std::vector<int> correction = PDF417ErrorCorrection(data, 1);
  ASSERT_EQ(correction.size(), 4u);
  std::vector<int> all = data;
  all.insert(all.end(), correction.begin(), correction.end());
  int root = 1;
  for (int i = 1; i <= 4; ++i) {
    root = root * 3 % 929;
    long long value = 0;
    // Horner's scheme, highest power first, which is why the correction has to follow the data.
    for (int c : all) value = (value * root + c) % 929;
    EXPECT_EQ(value, 0) << i;
  }
}

// At 10 columns a full row has 17 * 10 + 69 = 239 modules, its 18-module stop pattern starting at
// 221; a truncated row has 170 + 35 = 205.
TEST(PDF417Rows, RowLengthsAndWidth) {
  std::vector<std::string> lines;
  int columns = 10;
  int rows = 0;
  EncodePDF417Rows("VADUZ", columns, rows, lines, false, psPDF417Alphanumeric, psPDF417AutoEC);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 239u);
  EXPECT_EQ(lines[0].substr(0, 17), "11111111010101000");
  EXPECT_EQ(lines[0].substr(221), "111111101000101001");

  std::vector<std::string> truncated;
  // The first call wrote the shape it used into both variables, so the request is set again.
  columns = 10;
  rows = 0;
  EncodePDF417Rows("VADUZ", columns, rows, truncated, true, psPDF417Alphanumeric, psPDF417AutoEC);
  EXPECT_EQ(truncated[0].size(), 205u);
  EXPECT_EQ(truncated[0].back(), '1');

  EXPECT_EQ(PDF417SymbolWidth("VADUZ", 10, 0, false, psPDF417Alphanumeric, psPDF417AutoEC), 239);
  EXPECT_EQ(PDF417SymbolWidth("VADUZ", 10, 0, true, psPDF417Alphanumeric, psPDF417AutoEC), 205);
  // No shape asked means 20 columns, and the width must reflect that.
  EXPECT_EQ(PDF417SymbolWidth("VADUZ", 0, 0, false, psPDF417Alphanumeric, psPDF417AutoEC),
            17 * 20 + 69);
}

// `expected` is separate from `text` because hexadecimal input reads back as the bytes it spells.
struct ReaderCase {
  std::string text;
  psPDF417Mode mode;
  int columns;
  int rows;
  psPDF417ErrorCorrection security;
  std::string expected;
};

class PDF417ReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(PDF417ReaderTest, DecodesToExpectedText) {
  const ReaderCase& c = GetParam();
  std::vector<std::string> lines;
  // Copies, since the encoder writes to both and the parameter is const.
  int columns = c.columns;
  int rows = c.rows;
  EncodePDF417Rows(c.text, columns, rows, lines, false, c.mode, c.security);
  EXPECT_EQ(testing::ReadSymbol(lines, ZXing::BarcodeFormat::PDF417, 3), c.expected);
}

// Bytes above 127 must survive the round trip, which fails if they are sign-extended anywhere. The
// 19 bytes cover three groups of six and one left over.
TEST(PDF417Reader, ByteModeKeepsCodePage874Text) {
  const std::string thai = "\xA1\xD2\xC3\xE0\xAA\xE8\xD2 VADUZ \xB9\xD4\xC2\xD2\xC2";
  std::vector<std::string> lines;
  int columns = 4;
  int rows = 0;
  EncodePDF417Rows(thai, columns, rows, lines, false, psPDF417Binary, psPDF417AutoEC);
  EXPECT_EQ(testing::ReadSymbol(lines, ZXing::BarcodeFormat::PDF417, 3, {}, true), thai);
}

// Steps of 7 modulo 10 run through all ten digits: 3, 0, 7, 4, 1, 8, 5, 2, 9, 6. A count of 100
// spans numeric groups of 44, 44 and 12.
std::string Digits(int count) {
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + (i * 7 + 3) % 10);
  return digits;
}

// The cases cover each mode, requests by columns, by rows and by neither, and fixed and automatic
// levels. The mixed text forces shifts and latches between sub-modes, and the 400 letters asked
// for in one column are widened to three to stay within 90 rows.
INSTANTIATE_TEST_SUITE_P(
    Modes, PDF417ReaderTest,
    ::testing::Values(
        ReaderCase{"VADUZ", psPDF417Alphanumeric, 10, 0, psPDF417AutoEC, "VADUZ"},
        ReaderCase{"VADUZ, www.vaduz-barcode.example, email: info@vaduz-barcode.example",
                   psPDF417Alphanumeric, 10, 0, psPDF417AutoEC,
                   "VADUZ, www.vaduz-barcode.example, email: info@vaduz-barcode.example"},
        ReaderCase{"Ab;c:d!!e#F\tG\r\nh~{}'\"(x) 123 ZZ", psPDF417Alphanumeric, 4, 0,
                   psPDF417Error3, "Ab;c:d!!e#F\tG\r\nh~{}'\"(x) 123 ZZ"},
        ReaderCase{"Hello World 2024", psPDF417Binary, 0, 0, psPDF417Error0, "Hello World 2024"},
        ReaderCase{"Hello!", psPDF417AutoCode, 3, 0, psPDF417Error1, "Hello!"},
        ReaderCase{"48656c6c6f2C20776f726c64", psPDF417BinaryHex, 0, 6, psPDF417AutoEC,
                   "Hello, world"},
        ReaderCase{"12345", psPDF417Numeric, 2, 0, psPDF417AutoEC, "12345"},
        ReaderCase{Digits(100), psPDF417Numeric, 5, 0, psPDF417Error5, Digits(100)},
        ReaderCase{std::string(400, 'Q'), psPDF417Alphanumeric, 1, 0, psPDF417AutoEC,
                   std::string(400, 'Q')}));

}  // namespace
}  // namespace barcode

namespace barcode {
namespace {

// A setter given the current value must stay silent, so three calls make only two repaints and two
// notifications, each passing the options object itself.
TEST(TpsPDF417, NewValuesAndChangeNotification) {
  int repaints = 0;
  std::vector<TpsPDF417*> senders;
  TpsPDF417 options([&] { ++repaints; });
  options.OnChange = [&](TpsPDF417* sender) { senders.push_back(sender); };
  EXPECT_EQ(options.Mode(), psPDF417Alphanumeric);
  EXPECT_EQ(options.Rows(), 0);
  EXPECT_EQ(options.Cols(), 10);
  EXPECT_EQ(options.SecurityLevel(), psPDF417AutoEC);
  EXPECT_FALSE(options.Truncated());
  EXPECT_TRUE(options.PaintIfSmall());

  options.SetCols(10);  // unchanged: nothing happens
  options.SetCols(12);
  options.SetTruncated(true);
  EXPECT_EQ(options.Cols(), 12);
  EXPECT_TRUE(options.Truncated());
  EXPECT_EQ(repaints, 2);
  EXPECT_EQ(senders, (std::vector<TpsPDF417*>{&options, &options}));
}

}  // namespace
}  // namespace barcode
