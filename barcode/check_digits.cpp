/*
 * Computes check characters for several barcode types and expands UPC-E numbers to UPC-A. The
 * check functions expect plain digits, since a character's value is taken as its distance from '0'
 * without a test.
 */
#include "barcode/check_digits.h"

#include "barcode/barcode_types.h"
#include "platform/rtl/exception.h"

namespace barcode {
namespace {

int DigitValue(char c) { return c - '0'; }

char WeightedMod10(std::string_view digits, int odd_weight, int even_weight) {
  int sum = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    sum += DigitValue(digits[i]) * (i % 2 == 0 ? odd_weight : even_weight);
  }
  // The outer remainder turns 10 into 0: "1234567" weighed 3, 1, 3 and so on sums to 60 and gives
  // '0'.
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

}  // namespace

char Mod10Weight13(std::string_view digits) { return WeightedMod10(digits, 1, 3); }

char Mod10Weight31(std::string_view digits) { return WeightedMod10(digits, 3, 1); }

char IsbnCheck(std::string_view text) {
  int sum = 0;
  int position = 0;
  for (char c : text) {
    // Hyphens do not advance the position: "80-7226-102" sums to 108, and 108 % 11 gives '9'.
    if (c == '-') continue;
    if (++position > 9) break;
    sum += position * DigitValue(c);
  }
  const int check = sum % 11;
  return check == 10 ? 'X' : static_cast<char>('0' + check);
}

char LuhnCheck(std::string_view digits) {
  int sum = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    int value = DigitValue(digits[i]);
    if (i % 2 == 0) {
      value *= 2;
      // Subtracting 9 equals adding the two digits of the product: 7 doubles to 14, which counts
      // as 5.
      if (value > 9) value -= 9;
    }
    sum += value;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

char PznCheck(std::string_view digits) {
  int sum = 0;
  for (size_t i = 0; i < digits.size() && i < 6; ++i)
    sum += static_cast<int>(i + 2) * DigitValue(digits[i]);
  return static_cast<char>('0' + sum % 11);
}

std::string UpcEToUpcA(std::string_view e) {
  if (e.size() < 7) throw plat::Exception(LastPaintErrorText({erBarcodeLengthInvalid, 0, 0}));
  const std::string c(e.substr(0, 7));
  // The last digit tells where the dropped zeros go back. Each branch yields 11 digits, without a
  // check digit: "0123456" becomes "01234500006".
  switch (c[6]) {
    case '0':
    case '1':
    case '2':
      return c.substr(0, 3) + c[6] + "0000" + c.substr(3, 3);
    case '3':
      return c.substr(0, 4) + "00000" + c.substr(4, 2);
    case '4':
      return c.substr(0, 5) + "00000" + c[5];
    default:
      return c.substr(0, 6) + "0000" + c[6];
  }
}

}  // namespace barcode
