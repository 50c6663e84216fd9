/*
 * Checks the validation rules and check digits with tables of cases, one row per text, so a new
 * rule usually needs only a new row. The rows for ApplyCheckDigit compare the whole resulting
 * text, and those for ValidateBarCode compare the result and all three fields of the error state.
 * Separate tests cover check characters that are not digits, the expansion of UPC-E and the
 * conversion to EAN-13.
 */
#include "barcode/code_validation.h"

#include <gtest/gtest.h>

#include "barcode/check_digits.h"
#include "platform/rtl/exception.h"

namespace barcode {
namespace {

// A row whose `code` and `expected` are equal shows that the text must be left alone, as for
// "12345" as PZN or a Code 128 text.
struct CheckDigitCase {
  TTypBarCode type;
  std::string code;
  std::string expected;
};

// For EAN-13 the rows cover a missing check, a wrong one, and a wrong one before a supplement that
// must survive. The JAN rows show that "49" replaces the first two characters: "1234567" ends as
// "49345674".
TEST(ApplyCheckDigit, CompletesAndCorrectsCodes) {
  for (const CheckDigitCase& c : std::vector<CheckDigitCase>{
           {bcEan13, "123456789012", "1234567890128"},
           {bcEan13, "1234567890120", "1234567890128"},
           {bcEan13, "1234567890120 12", "1234567890128 12"},
           {bcEan8, "1234567", "12345670"},
           {bcJAN8, "1234567", "49345674"},
           {bcJAN13, "001234567890", "4912345678904"},
           {bcUPCA, "01234567890", "012345678905"},
           {bcUPCShipping, "1234567890123", "12345678901231"},
           {bcISBN, "80-7226-102", "80-7226-102-9"},
           {bcISSN, "12-3456-789", "12-3456-789-X"},
           {bcUPCE0, "012345", "00123457"},
           // Number system 1: the first digit is 1 whatever was typed.
           {bcUPCE1, "012345", "10123454"},
           {bcUPCE1, "0123456", "11234562"},
           {bcPZN, "123456", "1234562"},
           {bcPZN, "12345", "12345"},
           {bcITF, "12345", "123457"},
           {bcITF, "0977121010700", "09771210107001"},
           {bcOPC, "123456789", "1234567897"},
           {bcCode128, "VADUZ", "VADUZ"},
       }) {
    // Works on a copy, because ApplyCheckDigit changes its argument and the row is const.
    std::string code = c.code;
    ApplyCheckDigit(c.type, code);
    // The type and input are printed on failure, as the loop alone would not tell which row broke.
    EXPECT_EQ(code, c.expected) << TypBarCodeIdentifier(c.type) << " " << c.code;
  }
}

TEST(CheckDigits, SpecialCheckCharacters) {
  // A remainder of 10 has no digit; the result is the character ten places after '0', which is
  // ':'.
  EXPECT_EQ(PznCheck("500000"), ':');  // 2 * 5 = 10
  // The ISBN sum 1 * 1 + 2 * 2 + ... + 9 * 9 is 285, which leaves 10 modulo 11, written as 'X'.
  EXPECT_EQ(IsbnCheck("123456789"), 'X');
  // The last of the six digits after the number system decides where the zeros go. Ending in 0,
  // "12" is followed by five zeros and "345"; ending in 3, "123" by five zeros and "45".
  EXPECT_EQ(UpcEToUpcA("0123450"), "01200000345");
  EXPECT_EQ(UpcEToUpcA("0123453"), "01230000045");
  EXPECT_EQ(UpcEToUpcA("0123454"), "01234000005");
  // From an ending of 5 on, that digit itself is kept as the last one, after four zeros.
  EXPECT_EQ(UpcEToUpcA("0123455"), "01234500005");
  // Six characters are still too few, while the seven used above are enough.
  for (const char* too_short : {"", "012345"})
    EXPECT_THROW(UpcEToUpcA(too_short), plat::Exception) << too_short;
}

// The first two rows must agree: the number's own check character has no influence on the EAN-13
// check. The last row keeps its supplement behind the 13 digits.
TEST(BooklandToEan13, PrefixesAndReplacesTheCheckDigit) {
  EXPECT_EQ(BooklandToEan13("80-7226-102-9", bcISBN), "9788072261024");
  EXPECT_EQ(BooklandToEan13("80-7226-102", bcISBN), "9788072261024");
  EXPECT_EQ(BooklandToEan13("12-3456-789-X", bcISSN), "9771234567898");
  EXPECT_EQ(BooklandToEan13("80-7226-102-9 12", bcISMN), "9798072261023 12");
}

// `state` is the expected outcome; the valid rows leave it as {}, the state of no error.
struct ValidationCase {
  TTypBarCode type;
  std::string text;
  bool valid;
  PaintErrorState state;
};

// Several rows fix the order of the rules: "12345A" breaks both length and character set for
// EAN-13, and the length must be reported.
TEST(ValidateBarCode, RulesPerType) {
  for (const ValidationCase& c : std::vector<ValidationCase>{
           {bcEan13, "", false, {erEmptyCode, 0, 0}},
           {bcEan13, "123456789012", true, {}},
           {bcEan13, "1234567890128 12345", true, {}},
           {bcEan13, "12345A", false, {erBarcodeLengthInvalid, 0, 0}},
           {bcEan13, "12345678901A", false, {erCharOutOfSet, 12, 'A'}},
           {bcEan13, "1234567890128X12", false, {erCharMustBeSpace, 14, 'X'}},
           {bcEan8, "1234567", true, {}},
           {bcEan8, "12345670 1A", false, {erCharOutOfSet, 11, 'A'}},
           {bcUPCA, "012345678905 1", false, {erBarcodeLengthInvalid, 0, 0}},
           {bcUPCE0, "0012345", false, {erBarcodeLengthInvalid, 0, 0}},
           {bcUPCE0, "10123454", false, {erFirstCharMustBeZero, 0, 0}},
           {bcUPCE1, "00123457", false, {erFirstCharMustBeZero, 0, 0}},
           {bcUPCE1, "11234562 12", true, {}},
           {bcUPCShipping, "123456789012", false, {erBarcodeLengthInvalid, 0, 0}},
           {bcISBN, "80-7226-102-X", true, {}},
           {bcISBN, "80-7226-102-9X12", false, {erCharMustBeSpace, 11, 'X'}},
           {bcISBN, "80-7226-10", false, {erBarcodeLengthInvalid, 0, 0}},
           {bcISBN, "8A-7226-102-9", false, {erCharOutOfSet, 2, 'A'}},
           {bcITF, "12345", false, {erBarcodeLengthInvalid, 0, 0}},
           {bc25Interleaved, "12345", false, {erCountCharMustBeEven, 0, 0}},
           {bc25Interleaved, "12a4", false, {erCharOutOfSet, 3, 'a'}},
           {bcABCCodabar, "A12D", true, {}},
           {bcABCCodabar, "1234", false, {erCharOutOfSet, 1, '1'}},
           {bcABCCodabar, " ", false, {erCharOutOfSet, 1, ' '}},
           {bcABCCodabar, "A12 ", false, {erCharOutOfSet, 4, ' '}},
           // Codabar's A to D stand at both ends or nowhere.
           {bcCodabar, "A0123+-$/:68A", true, {}},
           {bcCodabar, "B12D", true, {}},
           {bcCodabar, "0123+-$/:68", true, {}},
           {bcCodabar, "A123", false, {erCharOutOfSet, 1, 'A'}},
           {bcCodabar, "12B3", false, {erCharOutOfSet, 3, 'B'}},
           {bcCodabar, "A1C2D", false, {erCharOutOfSet, 3, 'C'}},
           {bcCodabar, "D", false, {erCharOutOfSet, 1, 'D'}},
           {bcMSIPlessey, "12345678901234", false, {erBarcodeLengthInvalid, 0, 0}},
           {bcMSIPlessey, "12AF", true, {}},
           {bcPostNet, "1234", false, {erBarcodeLengthInvalid, 0, 0}},
           {bcOPC, "123456789", false, {erBarcodeLengthInvalid, 0, 0}},
           {bcPZN, "12345", false, {erBarcodeLengthInvalid, 0, 0}},
           {bcPZN, "0", false, {erBarcodeLengthInvalid, 0, 0}},
           {bcPZN, "1234562", true, {}},
           {bcCode39Standard, "VADUz", false, {erCharOutOfSet, 5, 'z'}},
           {bcCode128, "caf\xE9", false, {erCharOutOfSet, 4, '\xE9'}},
           {static_cast<TTypBarCode>(kBarCodeTypeCount), "123", false, {erErrorInBarCode, 0, 0}},
       }) {
    // Starts with values that no row expects, so a field that ValidateBarCode fails to set shows
    // up, on success as well.
    PaintErrorState state{erMustBe, 99, '?'};
    EXPECT_EQ(ValidateBarCode(c.type, c.text, state), c.valid)
        << TypBarCodeIdentifier(c.type) << " " << c.text;
    EXPECT_EQ(state.error, c.state.error) << c.text;
    EXPECT_EQ(state.position, c.state.position) << c.text;
    EXPECT_EQ(state.character, c.state.character) << c.text;
  }
}

// Validation of a 12-digit EAN-13 computes the missing check digit internally; this makes sure it
// does not appear in the caller's string.
TEST(ValidateBarCode, LeavesTheTextAlone) {
  const std::string text = "123456789012";
  PaintErrorState state;
  ValidateBarCode(bcEan13, text, state);
  EXPECT_EQ(text, "123456789012");
}

}  // namespace
}  // namespace barcode
