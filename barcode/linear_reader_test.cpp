// Every linear type a real reader knows must decode to the expected text.

#include <gtest/gtest.h>

#include "barcode/code_validation.h"
#include "barcode/linear_encoder.h"
#include "barcode/reference_reader.h"

namespace barcode {
namespace {

using ZXing::BarcodeFormat;

// One code with the text a reader should return. `expected` differs from `code` where a check
// digit, a prefix or start and stop letters are added on the way. `auto_check_digit` goes to the
// encoder only and does not turn off ApplyCheckDigit.
struct ReaderCase {
  TTypBarCode type;
  std::string code;  // as entered; the check digit is applied as the control does
  BarcodeFormat format;
  std::string expected;
  bool auto_check_digit = true;
};

// Takes a code through the whole path: the check digit is applied, the symbol encoded, and its
// modules handed to the reader as a single row. An encoding error is reported without stopping, so
// the read is still attempted and the comparison of texts then fails too.
std::string EncodeAndRead(const ReaderCase& c) {
  LinearSymbolOptions options;
  options.type = c.type;
  options.code = c.code;
  options.auto_check_digit = c.auto_check_digit;
  // Changes the code in place and has to come before encoding, since EncodeBarCode refuses an EAN
  // or UPC number without its check digit: "123456789012" becomes "1234567890128".
  ApplyCheckDigit(c.type, options.code);
  PaintErrorState state;
  const LinearSymbol symbol = EncodeBarCode(options, state);
  EXPECT_EQ(state.error, erOK) << options.code;
  ZXing::DecodeHints hints;
  // Lets the supplement appear in the result, after a blank, as in "5901234123457 12".
  hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Read);
  // Extended mode turns pairs such as "%X" into one ASCII character. It must stay off for standard
  // Code 39, where one case contains just that pair as plain text.
  hints.setTryCode39ExtendedMode(c.type == bcCode39Full);
  // The start and stop letters are part of the expected texts, which shows that a code without
  // them is framed by "A" and that "B0123D" keeps its own.
  hints.setReturnCodabarStartEnd(true);
  return testing::ReadSymbol({symbol.modules}, c.format, 10, hints);
}

// The fixture holds no state, so the cases are independent of each other.
class LinearReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(LinearReaderTest, DecodesToExpectedText) {
  EXPECT_EQ(EncodeAndRead(GetParam()), GetParam().expected);
}

// Several expected texts show what is changed before encoding. The JAN types begin with "49":
// "1234567" becomes 4934567, whose weighted sum 76 gives the check 4. For bcUPCE1 a leading "0" is
// replaced by "1". The two-of-five types differ in their checks: bcITF weighs "12345" by 3 and 1
// from the right, 33 in all, so "7" follows, while bcOPC doubles alternate digits and adds the
// digits of each product, 43 for "123456789", so "7" follows there too. bc25Interleaved gets no
// check digit in these cases.
INSTANTIATE_TEST_SUITE_P(
    Types, LinearReaderTest,
    ::testing::Values(
        ReaderCase{bcEan8, "1234567", BarcodeFormat::EAN8, "12345670"},
        ReaderCase{bcEan8, "40123455 12", BarcodeFormat::EAN8, "40123455 12"},
        ReaderCase{bcJAN8, "1234567", BarcodeFormat::EAN8, "49345674"},
        ReaderCase{bcEan13, "9771210107001", BarcodeFormat::EAN13, "9771210107001"},
        ReaderCase{bcEan13, "123456789012", BarcodeFormat::EAN13, "1234567890128"},
        ReaderCase{bcEan13, "5901234123457 12", BarcodeFormat::EAN13, "5901234123457 12"},
        ReaderCase{bcEan13, "5901234123457 86104", BarcodeFormat::EAN13, "5901234123457 86104"},
        ReaderCase{bcJAN13, "001234567890", BarcodeFormat::EAN13, "4912345678904"},
        ReaderCase{bcISBN, "80-7226-102", BarcodeFormat::EAN13, "9788072261024"},
        ReaderCase{bcISSN, "12-3456-789", BarcodeFormat::EAN13, "9771234567898"},
        ReaderCase{bcISMN, "0-2306-7118", BarcodeFormat::EAN13, "9790230671187"},
        ReaderCase{bcUPCA, "01234567890", BarcodeFormat::UPCA, "012345678905"},
        ReaderCase{bcUPCA, "036000291452 12", BarcodeFormat::UPCA, "036000291452 12"},
        ReaderCase{bcUPCE0, "012345", BarcodeFormat::UPCE, "00123457"},
        ReaderCase{bcUPCE0, "0654321", BarcodeFormat::UPCE, "06543217"},
        ReaderCase{bcUPCE1, "123456", BarcodeFormat::UPCE, "11234562"},
        ReaderCase{bcUPCE1, "0123456", BarcodeFormat::UPCE, "11234562"},
        ReaderCase{bcCode39Standard, "VADUZ", BarcodeFormat::Code39, "VADUZ"},
        ReaderCase{bcCode39Standard, "0123456789-. $/+%XYZ", BarcodeFormat::Code39,
                   "0123456789-. $/+%XYZ"},
        ReaderCase{bcCode39Full, "a:Hello, World! {~}@`", BarcodeFormat::Code39,
                   "a:Hello, World! {~}@`"},
        ReaderCase{bcPZN, "123456", BarcodeFormat::Code39, "-1234562"},
        ReaderCase{bcCode93Standard, "VADUZ", BarcodeFormat::Code93, "VADUZ"},
        ReaderCase{bcCode93Standard, "TEST93-. $/+%", BarcodeFormat::Code93, "TEST93-. $/+%"},
        ReaderCase{bcCode93Full, "VADUZ", BarcodeFormat::Code93, "VADUZ"},
        ReaderCase{bcCode93Full, "a:Hello, World! {~}@`", BarcodeFormat::Code93,
                   "a:Hello, World! {~}@`"},
        ReaderCase{bcCode128, "VADUZ", BarcodeFormat::Code128, "VADUZ"},
        ReaderCase{bcCode128, "AB1234CD", BarcodeFormat::Code128, "AB1234CD"},
        ReaderCase{bcCode128, "12345", BarcodeFormat::Code128, "12345"},
        ReaderCase{bcCode128, "123456", BarcodeFormat::Code128, "123456"},
        ReaderCase{bcCode128, "x12345y", BarcodeFormat::Code128, "x12345y"},
        ReaderCase{bcCode128,
                   "\x01"
                   "a\x02",
                   BarcodeFormat::Code128,
                   "\x01"
                   "a\x02"},
        ReaderCase{bcCode128,
                   "\x01"
                   "ab\x02"
                   "c",
                   BarcodeFormat::Code128,
                   "\x01"
                   "ab\x02"
                   "c"},
        ReaderCase{bcCode128, "AB\x03x\x04yz{|}~`", BarcodeFormat::Code128, "AB\x03x\x04yz{|}~`"},
        ReaderCase{bcCode128,
                   "1234\x05"
                   "abc",
                   BarcodeFormat::Code128,
                   "1234\x05"
                   "abc"},
        ReaderCase{bcCode128,
                   "\x06"
                   "1234567",
                   BarcodeFormat::Code128,
                   "\x06"
                   "1234567"},
        ReaderCase{bcEan128, "0101234567890128", BarcodeFormat::Code128, "0101234567890128"},
        ReaderCase{bcCodabar, "0123456789-$:/.+", BarcodeFormat::Codabar, "A0123456789-$:/.+A",
                   false},
        ReaderCase{bcCodabar, "31117013206375", BarcodeFormat::Codabar, "A311170132063758A"},
        ReaderCase{bcCodabar, "A0123+-$/:68A", BarcodeFormat::Codabar, "A0123+-$/:68A", false},
        // B, 0 to 3 and D sum to 42: the check "6" brings it to 48.
        ReaderCase{bcCodabar, "B0123D", BarcodeFormat::Codabar, "B01236D"},
        ReaderCase{bc25Interleaved, "123456", BarcodeFormat::ITF, "123456"},
        ReaderCase{bc25Interleaved, "00123456789012", BarcodeFormat::ITF, "00123456789012"},
        ReaderCase{bcITF, "0977121010700", BarcodeFormat::ITF, "09771210107001"},
        ReaderCase{bcITF, "12345", BarcodeFormat::ITF, "123457"},
        ReaderCase{bcOPC, "123456789", BarcodeFormat::ITF, "1234567897"},
        ReaderCase{bcUPCShipping, "1234567890123", BarcodeFormat::ITF, "12345678901231"}));

}  // namespace
}  // namespace barcode
