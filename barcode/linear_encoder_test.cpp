/*
 * Compares the encoders' module strings, lengths, check characters and label positions with
 * literal expectations. Drawn symbols come from the Encode helper, which runs EncodeBarCode and
 * expects no error, while refused codes go to EncodeBarCode directly so that the error state can
 * be examined. Functions that compute values or checks, such as Code128Values and MsiWithChecks,
 * are also called on their own, which tells a wrong value from a wrong pattern.
 */
#include "barcode/linear_encoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "barcode/code11_msi_postnet.h"
#include "barcode/code128.h"
#include "barcode/code39_93.h"
#include "platform/rtl/exception.h"

namespace barcode {
namespace {

using ::testing::ElementsAre;

// EXPECT_EQ does not stop the test, so a refused code is reported with its text and the caller
// still gets the empty symbol.
LinearSymbol Encode(TTypBarCode type, const std::string& code, bool show_labels = true,
                    bool check = true) {
  PaintErrorState state;
  LinearSymbol symbol = EncodeBarCode({type, code, show_labels, check}, state);
  EXPECT_EQ(state.error, erOK) << code;
  return symbol;
}

TEST(EanUpcEncoder, LengthsAndLabelRoom) {
  const LinearSymbol ean13 = Encode(bcEan13, "9771210107001");
  // Eight blanks of label room come before the symbol's 95 modules: guards of 3, 5 and 3 and
  // twelve digits of 7.
  EXPECT_EQ(ean13.modules.size(), 8u + 95);
  EXPECT_EQ(ean13.modules.substr(0, 11), "        202");
  // Starts count from 1 and ends from 0. The left digits follow 8 + 3 modules, so they start at 12
  // and end at 8 + 3 + 42 - 1 = 52. The centre guard of 5 puts the next start at 59.
  EXPECT_EQ(ean13.labels.l1, 12);
  EXPECT_EQ(ean13.labels.l2, 52);
  EXPECT_EQ(ean13.labels.l3, 59);
  EXPECT_EQ(ean13.labels.l4, 99);

  const LinearSymbol with_two = Encode(bcEan13, "9771210107001 12");
  // The 30 modules are a gap of 9, the "X", a guard of 4, two digits of 7 and a separator of 2
  // between them.
  EXPECT_EQ(with_two.modules.size(), 8u + 95 + 30);
  EXPECT_EQ(with_two.modules.substr(103, 14), "000000000X1011");
  EXPECT_EQ(with_two.labels.l5, 113);  // the "X"
  EXPECT_EQ(with_two.modules[with_two.labels.l5 - 1], 'X');
  // Five digits have four separators of 2 modules between them.
  EXPECT_EQ(Encode(bcEan13, "9771210107001 12345").modules.size(),
            8u + 95 + 9 + 1 + 4 + 5 * 7 + 4 * 2);

  EXPECT_EQ(Encode(bcEan13, "9771210107001", false).modules.size(), 95u);
  EXPECT_EQ(Encode(bcEan8, "12345670").modules.size(), 67u);  // no label room for EAN-8
  EXPECT_EQ(Encode(bcISBN, "80-7226-102-9").modules, Encode(bcEan13, "9788072261024").modules);
}

TEST(EanUpcEncoder, UpcLabelsAndLongBars) {
  const LinearSymbol upca = Encode(bcUPCA, "012345678905", false);
  ASSERT_EQ(upca.modules.size(), 95u);
  // The first digit is drawn with long bars and left out of the label group, which therefore
  // starts after 3 + 7 modules. In the same way the group on the right ends at 95 - 3 - 7 - 1 =
  // 84.
  EXPECT_EQ(upca.labels.l1, 11);
  EXPECT_EQ(upca.labels.l4, 84);
  EXPECT_EQ(upca.labels.l6, 96);
  // First and last digits reach down like the guards: "0" is 0001101 in
  // set A, "5" 1001110 in set C.
  EXPECT_EQ(upca.modules.substr(0, 10), "2020002202");
  EXPECT_EQ(upca.modules.substr(85), "2002220202");
  // The 9 modules of room on the right are not added to a supplement's own gap of 9: with two
  // digits the total is 8 + 95 + 30.
  EXPECT_EQ(Encode(bcUPCA, "012345678905").modules.size(), 8u + 95 + 9);
  EXPECT_EQ(Encode(bcUPCA, "012345678905 12").modules.size(), 8u + 95 + 30);

  const LinearSymbol upce = Encode(bcUPCE0, "00123457", false);
  // UPC-E has a start guard of 3, six digits of 7 and an end guard of 6, which begins at index 45.
  EXPECT_EQ(upce.modules.size(), 51u);
  EXPECT_EQ(upce.modules.substr(45), "020202");
  EXPECT_EQ(upce.labels.l6, 52);
  EXPECT_EQ(Encode(bcUPCE0, "00123457").modules.size(), 8u + 51 + 5);
  // Number system 1 draws the opposite parity of number system 0.
  const LinearSymbol upce1 = Encode(bcUPCE1, "10123457", false);
  EXPECT_EQ(upce1.modules.substr(3, 7), "0001101");  // "0" in set A where system 0 uses set B
}

TEST(EanUpcEncoder, IncompleteMainNumberDrawsNothing) {
  PaintErrorState state;
  // The thirteenth character is a blank, so the length of the string alone would not reveal the
  // missing digit.
  EXPECT_EQ(EncodeBarCode({bcEan13, "123456789012 ", true, true}, state).modules, "");
  EXPECT_EQ(state.error, erBarcodeLengthInvalid);
  EXPECT_EQ(EncodeBarCode({bcEan13, "12345A", true, true}, state).modules, "");
  EXPECT_EQ(state.error, erBarcodeLengthInvalid);
  EXPECT_EQ(EncodeBarCode({bcPDF417, "VADUZ", true, true}, state).modules, "");
  // The switch in EncodeBarCode never sets erErrorInBarCode, so this refusal has to come from
  // ValidateBarCode, ahead of the switch.
  EXPECT_EQ(EncodeBarCode({static_cast<TTypBarCode>(kBarCodeTypeCount), "123", true, true}, state)
                .modules,
            "");
  EXPECT_EQ(state.error, erErrorInBarCode);
}

TEST(EanUpcEncoder, SupplementOfOtherThanDigits) {
  LabelPositions labels;
  // Called directly, so no validation of the whole code stands in front of it. A single digit
  // yields the gap, the "X" and the guard, with no digit pattern.
  EXPECT_EQ(EncodeSupplement("1", 0, labels), "000000000X1011");
  // "/" and ":" are the neighbours of "0" and "9" in ASCII and test both ends of the digit range.
  for (const char* digits : {"AB", "/0", "1234:"})
    EXPECT_THROW(EncodeSupplement(digits, 0, labels), plat::Exception) << digits;
}

TEST(Code128Encoder, CodeSetSwitching) {
  // Values 103, 104 and 105 start sets A, B and C. In set B a value is the ASCII code less 32, so
  // "V" (86) gives 54.
  EXPECT_THAT(Code128Values("VADUZ", false), ElementsAre(104, 54, 33, 36, 53, 58));
  EXPECT_THAT(Code128Values("123456", false), ElementsAre(105, 12, 34, 56));
  // Set C takes digits in pairs. The odd "5" is left over, so 100 switches to set B, where it is
  // 21.
  EXPECT_THAT(Code128Values("12345", false), ElementsAre(105, 12, 34, 100, 21));
  EXPECT_THAT(Code128Values("AB1234CD", false), ElementsAre(104, 33, 34, 99, 12, 34, 100, 35, 36));
  // The start value counts once and each later value times its position: 104 + 33 + 68 + 297 + 48
  // + 170 + 600 + 245 + 288 = 1853, and 1853 mod 103 = 102.
  EXPECT_EQ(Code128Check(Code128Values("AB1234CD", false)), 102);
  // An odd run inside the text sends its first digit in the current set.
  EXPECT_THAT(Code128Values("x12345y", false), ElementsAre(104, 88, 17, 99, 23, 45, 100, 89));
  // A run of three digits does not bring in set C.
  EXPECT_THAT(Code128Values("123", false), ElementsAre(104, 17, 18, 19));
  // Control characters: start A when a lower-case letter follows, shifts
  // for one letter between two controls.
  EXPECT_THAT(Code128Values("\x01"
                            "a\x02",
                            false),
              ElementsAre(103, 65, 100, 65, 101, 66));
  // Value 98 shifts the next value only, so "b" is back in set B without a switch. The set matters
  // for reading the numbers: 65 is the control character 1 in set A but "a" in set B.
  EXPECT_THAT(Code128Values("A\x01"
                            "b\x02",
                            false),
              ElementsAre(104, 33, 98, 65, 66, 98, 66));
  EXPECT_THAT(Code128Values("1234\x01"
                            "a",
                            false),
              ElementsAre(105, 12, 34, 101, 65, 98, 65));
  // For EAN-128 the value 102 (FNC1) follows the start and takes position 1 in the check sum.
  EXPECT_THAT(Code128Values("EAN 128", true), ElementsAre(104, 102, 37, 33, 46, 0, 17, 18, 24));
}

TEST(Code128Encoder, CheckOfTextsWhoseWeightedSumPasses32Bits) {
  // n letters "A" (33) in code set B: the weighted sum is the start value,
  // FNC1 at position 1 for EAN-128, and 33 times the positions of the letters.
  // The reference reader sums in 32 bits too and cannot read these, so the
  // drawn check is compared with the character of the same value drawn as data.
  for (const TTypBarCode type : {bcCode128, bcEan128}) {
    // With 12000 letters the sum is about 2.4 billion, past the signed 32-bit limit but not the
    // unsigned one. With 50000 it is about 41 billion and passes both.
    for (const int64_t n : {12000, 50000}) {
      const bool ean128 = type == bcEan128;
      const int64_t first = ean128 ? 2 : 1;
      const int64_t last = first + n - 1;
      // The triangular number adds the positions 1 to `last`; taking off `first` - 1 removes
      // position 1 for EAN-128, where FNC1 holds it.
      const int64_t check =
          (104 + (ean128 ? 102 : 0) + 33 * (last * (last + 1) / 2 - first + 1)) % 103;
      ASSERT_LE(check, 94) << "no data character has the value " << check;
      const std::string text(n, 'A');
      const std::vector<int> values = Code128Values(text, ean128);
      EXPECT_EQ(Code128Check(values), check) << n;

      const LinearSymbol symbol = Encode(type, text);
      // Each value and the check take 11 modules, the stop 13.
      ASSERT_EQ(symbol.modules.size(), 11 * (values.size() + 1) + 13) << n;
      const std::string same_value(1, static_cast<char>(check + 32));
      // The check is the last character before the stop, and the comparison symbol has its only
      // data character right after the start.
      EXPECT_EQ(symbol.modules.substr(symbol.modules.size() - 13 - 11, 11),
                Encode(bcCode128, same_value).modules.substr(11, 11))
          << n;
    }
  }
}

TEST(Code128Encoder, ModulesAndLabels) {
  const LinearSymbol vaduz = Encode(bcCode128, "VADUZ");
  EXPECT_EQ(vaduz.modules.size(), 7u * 11 + 13);
  EXPECT_EQ(vaduz.modules.substr(0, 11), "22020020000");  // Start B with long bars
  EXPECT_EQ(vaduz.modules.substr(77), "2200022202022");
  EXPECT_EQ(vaduz.labels.l1, 12);
  // Six characters of 11 modules, the start and "VADUZ", end at index 65, so the check is outside
  // the label group.
  EXPECT_EQ(vaduz.labels.l2, 65);
  PaintErrorState state;
  EXPECT_EQ(EncodeBarCode({bcEan128, "AB\xE8", true, true}, state).modules, "");
  EXPECT_EQ(state.error, erCharOutOfSet);
  EXPECT_EQ(state.position, 3);
}

TEST(Code39Encoder, FullAsciiAndLayout) {
  EXPECT_EQ(FullAsciiText("a:"), "+A/Z");
  // The length must be given because the text begins with a zero byte, which would otherwise end
  // it at once. The hyphen, full stop, blank, digit and capital at its end stay single characters.
  EXPECT_EQ(FullAsciiText(std::string("\0\x01\x1b !,/;?@[_`{~\x7f-. 9Z", 21)),
            "%U$A%A /A/L/O%F%J%V%K%O%W%P%S%T-. 9Z");
  const LinearSymbol symbol = Encode(bcCode39Standard, "A");
  // Start, "A" (wide-narrow-narrow-narrow-narrow-wide-narrow-narrow-wide) and its gap, stop.
  EXPECT_EQ(symbol.modules,
            "2002022022020"
            "110101001011"
            "0"
            "200202202202");
  EXPECT_EQ(symbol.labels.l1, 14);
  // Index 25 is the gap behind the "A", whose own modules are 13 to 24.
  EXPECT_EQ(symbol.labels.l2, 25);
  EXPECT_EQ(Encode(bcPZN, "1234562").modules, Encode(bcCode39Standard, "-1234562").modules);
}

TEST(Code39Encoder, FullAsciiRefusesBytesPastAscii) {
  // The set admits the byte 128, but full ASCII has no pair for it.
  for (const std::string code : {"AB\x80", "\x80"}) {
    PaintErrorState state;
    EXPECT_EQ(EncodeBarCode({bcCode39Full, code, true, true}, state).modules, "");
    EXPECT_EQ(state.error, erCharOutOfSet);
    // The refused byte is the last one in both texts, so its 1-based position equals the size.
    EXPECT_EQ(state.position, static_cast<int>(code.size()));
  }
}

TEST(Code93Encoder, CheckCharacters) {
  // "A" is 10; C = 10, K = (10 * 2 + 10) mod 47 = 30 ("U").
  const LinearSymbol with_c = Encode(bcCode93Standard, "A");
  // The letter and its C check both have the value 10, so the same pattern appears twice before
  // the K check.
  EXPECT_EQ(with_c.modules,
            "202022220"
            "110101000"
            "110101000"
            "110010110"
            "2020222202");
  // Without the C check only K follows: K = 10 ("A").
  const LinearSymbol without_c = Encode(bcCode93Standard, "A", true, false);
  EXPECT_EQ(without_c.modules,
            "202022220"
            "110101000"
            "110101000"
            "2020222202");
  // Full ASCII: "a" is (+)A, with both checks.
  EXPECT_EQ(Encode(bcCode93Full, "a").modules.size(), 9u + 4 * 9 + 10);
}

TEST(TwoOfFiveEncoders, Layouts) {
  const LinearSymbol itf = Encode(bc25Interleaved, "1234");
  // A pair shares 14 modules, the first digit in the bars and the second in the spaces. In "12"
  // the bars 11, 1, 1, 1, 11 draw "1" and the spaces 0, 00, 0, 0, 00 draw "2".
  EXPECT_EQ(itf.modules, std::string(10, ' ') + "1010" + "11010010101100" + "11011010010100" +
                             "1101" + std::string(10, ' '));
  EXPECT_EQ(itf.labels.l1, 15);
  EXPECT_EQ(itf.labels.l2, 41);

  struct Case {
    TTypBarCode type;
    std::string modules;
  };
  // Each expectation lists the start, the digits "1" and "2", then the stop. The digits of
  // bc25Invert are those of bc25IATA with bars and spaces exchanged.
  for (const Case& c : std::vector<Case>{
           {bc25Datalogic,
            "2020"
            "11010110"
            "10010110"
            "2202"},
           {bc25Matrix,
            "22202020"
            "11010110"
            "10010110"
            "2220202"},
           {bc25Coop,
            "220220"
            "10100110"
            "10110110"
            "20022"},
           {bc25Industrial,
            "22022020"
            "110101010110"
            "101101010110"
            "2202022"},
           {bc25IATA,
            "2020"
            "11101010101110"
            "10111010101110"
            "22202"},
           {bc25Invert,
            "20002000202"
            "00010101010001"
            "01000101010001"
            "0002020002"},
       }) {
    const LinearSymbol symbol = Encode(c.type, "12");
    EXPECT_EQ(symbol.modules, c.modules) << TypBarCodeIdentifier(c.type);
    // The group runs from index l1 - 1 to index l2 inclusive, hence l2 - l1 + 2 modules.
    EXPECT_EQ(symbol.modules.substr(symbol.labels.l1 - 1, symbol.labels.l2 - symbol.labels.l1 + 2),
              c.modules.substr(symbol.labels.l1 - 1, symbol.labels.l2 - symbol.labels.l1 + 2));
  }
}

TEST(TwoOfFiveEncoders, ShippingCodeWithAddOn) {
  const LinearSymbol main = Encode(bcUPCShipping, "12345678901231");
  const LinearSymbol with_add_on = Encode(bcUPCShipping, "12345678901231 123456");
  const size_t add_on_length = 10 + 4 + 3 * 14 + 4 + 10;
  // The gap accounts for 9 modules, so the "X" is counted within the add-on's first ten.
  ASSERT_EQ(with_add_on.modules.size(), main.modules.size() + 9 + add_on_length);
  EXPECT_EQ(with_add_on.modules.substr(main.modules.size(), 10), "         X");
  EXPECT_EQ(with_add_on.labels.l5, static_cast<int>(main.modules.size()) + 9 + 20);
  EXPECT_EQ(with_add_on.labels.l1, main.labels.l1);
}

TEST(CodabarEncoder, StartStopGapsAndCheck) {
  const LinearSymbol symbol = Encode(bcCodabar, "1", true, false);
  EXPECT_EQ(symbol.modules,
            "20220020020"
            "1010110010"
            "2022002002");
  // The check brings the sum of values to a multiple of 16: "12345" sums to
  // 15, so "1" follows.
  EXPECT_EQ(Encode(bcCodabar, "12345").modules, Encode(bcCodabar, "123451", true, false).modules);
  // A text that carries its own start and stop is not framed again, and
  // they count towards the check.
  EXPECT_EQ(Encode(bcCodabar, "A1A", true, false).modules, symbol.modules);
  // Each "A" counts 16, so the sum is 32 + 15 = 47 and the check "1" makes 48.
  EXPECT_EQ(Encode(bcCodabar, "A12345A").modules, Encode(bcCodabar, "12345").modules);
  const LinearSymbol own = Encode(bcCodabar, "B1D", true, false);
  EXPECT_EQ(own.modules,
            "20020020220"
            "1010110010"
            "2020022002");
  EXPECT_EQ(own.labels.l1, 12);
  EXPECT_EQ(own.labels.l2, 20);
  const LinearSymbol abc = Encode(bcABCCodabar, "A1 B");
  EXPECT_EQ(abc.modules,
            "10110010010"
            "1010110010"
            "000000000000"
            "10010010110");
  // The label group spans the whole symbol, start and stop letters included.
  EXPECT_EQ(abc.labels.l1, 1);
  EXPECT_EQ(abc.labels.l2, abc.Length() - 1);
}

TEST(Code11Encoder, ChecksAndPatterns) {
  // C: 2*1 + 1*2 = 4; K over "124": 4*1 + 2*2 + 1*3 = 11, so 0.
  EXPECT_EQ(Code11WithChecks("12"), "1240");
  EXPECT_EQ(Encode(bcCode11, "12").modules,
            "20220020"
            "11010110"
            "10010110"
            "10110110"
            "1010110"
            "2022002");
  // Weights start again after 10 (C) and 9 (K).
  EXPECT_EQ(Code11WithChecks("11111111111"), "1111111111117");
  EXPECT_EQ(Code11WithChecks("-"), "--8");
}

TEST(MsiEncoder, ChecksAndElements) {
  // From the right, 4 doubles to 8, 3 stays, 2 doubles to 4 and 1 stays. The sum 16 needs 4 to
  // reach 20.
  EXPECT_EQ(MsiWithChecks("1234"), "12344");
  // Doubling runs from the rightmost digit, also for odd lengths.
  EXPECT_EQ(MsiWithChecks("123"), "1230");
  EXPECT_EQ(MsiWithChecks("1"), "1");
  // Thirteen digits get two checks, the second computed over the first as well: the sums 53 and 60
  // give "7" and "0".
  EXPECT_EQ(MsiWithChecks("1234567890123"), "123456789012370");
  const LinearSymbol one = Encode(bcMSIPlessey, "1");
  // The first row is the start and the last two are the stop. Between them are the four bits of
  // the digit, 0001, with "11100" for a one.
  EXPECT_EQ(one.modules,
            "11100"
            "10000"
            "10000"
            "10000"
            "11100"
            "10000"
            "10000");
  EXPECT_EQ(one.labels.l1, 8);
  EXPECT_EQ(one.labels.l2, 27);
}

TEST(PostNetEncoder, BarsAndCheck) {
  // Every digit has two full and three half bars. The digits sum to 15, so the check is 5 and the
  // last two groups are equal.
  EXPECT_EQ(Encode(bcPostNet, "12345").modules,
            "10"
            "M0M0M01010"
            "M0M010M010"
            "M0M01010M0"
            "M010M0M010"
            "M010M010M0"
            "M010M010M0"
            "1");
  EXPECT_EQ(Encode(bcPostNet, "12345", true, false).modules.size(), 2u + 50 + 1);
  PaintErrorState state;
  EXPECT_EQ(EncodeBarCode({bcPostNet, "1234A", true, true}, state).modules, "");
  EXPECT_EQ(state.error, erCharOutOfSet);
  EXPECT_EQ(state.position, 5);
}

}  // namespace
}  // namespace barcode
