/*
 * Turns message text into PDF417 codewords. CheckPDF417Chars vets each character against the mode,
 * and CompactPDF417 then dispatches to text, byte or numeric compaction, appending to the caller's
 * vector. The check has to come first, because the compaction helpers do not validate: a stray
 * character would yield a wrong value rather than an error. Hexadecimal input is converted to
 * bytes and joins the byte path.
 */
#include "barcode/pdf417_compaction.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

namespace barcode {
namespace {

constexpr int kLatchByte = 901;
constexpr int kLatchNumeric = 902;
constexpr int kLatchByteSix = 924;

// Text compaction's sub-modes and their switches.
enum SubMode { kUpper, kLower, kMixed, kPunct };
constexpr int kLatchLower = 27;           // ll, from upper and mixed
constexpr int kShiftUpper = 27;           // as, from lower
constexpr int kLatchMixed = 28;           // ml, from upper and lower
constexpr int kLatchUpperFromMixed = 28;  // al
constexpr int kLatchPunct = 25;           // pl, from mixed
constexpr int kShiftPunct = 29;           // ps
constexpr int kLatchUpperFromPunct = 29;  // al

// The characters of values 0 to 29 in each sub-mode; "\0" marks a switch.
constexpr std::string_view kMixedChars("0123456789&\r\t,:#-.$/+%*=^\0 \0\0\0", 30);
// The explicit length of 30 keeps the "\0" entries; a plain literal would end at the first one,
// which in the mixed table would lose the space at value 26.
constexpr std::string_view kPunctChars(";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'\0", 30);

int UpperValue(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' : c == ' ' ? 26 : -1; }
int LowerValue(char c) { return c >= 'a' && c <= 'z' ? c - 'a' : c == ' ' ? 26 : -1; }

int TableValue(std::string_view table, char c) {
  // Without this a NUL would match a switch slot and come back as a real value, 25 in the mixed
  // table.
  if (c == '\0') return -1;
  const size_t index = table.find(c);
  return index == std::string_view::npos ? -1 : static_cast<int>(index);
}

int ValueIn(SubMode mode, char c) {
  switch (mode) {
    case kUpper:
      return UpperValue(c);
    case kLower:
      return LowerValue(c);
    case kMixed:
      return TableValue(kMixedChars, c);
    case kPunct:
      return TableValue(kPunctChars, c);
  }
  return -1;
}

bool In(SubMode mode, char c) { return ValueIn(mode, c) >= 0; }

// Builds values of 0 to 29 in one greedy pass with one character of lookahead, then packs them in
// pairs. It starts in upper, the sub-mode a reader assumes after the length descriptor.
void CompactText(const std::string& text, std::vector<int>& codewords) {
  std::vector<int> values;
  SubMode mode = kUpper;
  // A latch call passes `mode = ...` as the target, which also updates the current sub-mode; a
  // shift call passes the bare target, so the mode stays for the next character.
  auto emit = [&](std::initializer_list<int> switches, SubMode target, char c) {
    values.insert(values.end(), switches);
    values.push_back(ValueIn(target, c));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool next_punct = i + 1 < text.size() && In(kPunct, text[i + 1]);
    if (In(mode, c)) {
      values.push_back(ValueIn(mode, c));
      continue;
    }
    switch (mode) {
      case kUpper:
        if (In(kMixed, c)) {
          emit({kLatchMixed}, mode = kMixed, c);
        } else if (In(kPunct, c)) {
          if (next_punct) {
            emit({kLatchMixed, kLatchPunct}, mode = kPunct, c);
          } else {
            emit({kShiftPunct}, kPunct, c);
          }
        } else {
          // Only lower-case letters are left here, given that the characters were checked
          // beforehand.
          emit({kLatchLower}, mode = kLower, c);
        }
        break;
      case kLower:
        if (In(kUpper, c)) {
          // Lower has no direct latch to upper, so the way leads through mixed. It is taken when
          // the next character also fits upper, a space included; otherwise a shift does.
          if (i + 1 < text.size() && In(kUpper, text[i + 1])) {
            emit({kLatchMixed, kLatchUpperFromMixed}, mode = kUpper, c);
          } else {
            emit({kShiftUpper}, kUpper, c);
          }
        } else if (In(kMixed, c)) {
          emit({kLatchMixed}, mode = kMixed, c);
        } else if (next_punct) {
          emit({kLatchMixed, kLatchPunct}, mode = kPunct, c);
        } else {
          emit({kShiftPunct}, kPunct, c);
        }
        break;
      case kMixed:
        if (In(kUpper, c)) {
          emit({kLatchUpperFromMixed}, mode = kUpper, c);
        } else if (In(kLower, c)) {
          emit({kLatchLower}, mode = kLower, c);
        } else if (next_punct) {
          emit({kLatchPunct}, mode = kPunct, c);
        } else {
          emit({kShiftPunct}, kPunct, c);
        }
        break;
      case kPunct:
        if (In(kUpper, c)) {
          emit({kLatchUpperFromPunct}, mode = kUpper, c);
        } else if (In(kLower, c)) {
          // Punctuation can only latch back to upper, hence the two steps to reach lower or mixed.
          emit({kLatchUpperFromPunct, kLatchLower}, mode = kLower, c);
        } else {
          emit({kLatchUpperFromPunct, kLatchMixed}, mode = kMixed, c);
        }
        break;
    }
  }
  // Pairs need an even count, and a trailing shift prints nothing. "VADUZ" is 21, 0, 3, 20, 25 and
  // the pad 29, giving 630, 110, 779.
  if (values.size() % 2 != 0) values.push_back(kShiftPunct);
  for (size_t i = 0; i < values.size(); i += 2) codewords.push_back(30 * values[i] + values[i + 1]);
}

void CompactBytes(std::string_view bytes, std::vector<int>& codewords) {
  // The latch tells the reader whether the bytes end in a full group of six or leave a remainder.
  codewords.push_back(bytes.size() % 6 == 0 ? kLatchByteSix : kLatchByte);
  size_t i = 0;
  for (; i + 6 <= bytes.size(); i += 6) {
    uint64_t group = 0;
    // Six bytes make a 48-bit number, which fits five base-900 digits. The unsigned cast keeps
    // bytes from 128 up from being sign-extended into the sum.
    for (size_t j = 0; j < 6; ++j) group = group * 256 + static_cast<unsigned char>(bytes[i + j]);
    std::array<int, 5> digits{};
    for (int j = 4; j >= 0; --j, group /= 900) digits[j] = static_cast<int>(group % 900);
    codewords.insert(codewords.end(), digits.begin(), digits.end());
  }
  for (; i < bytes.size(); ++i) codewords.push_back(static_cast<unsigned char>(bytes[i]));
}

// Assumes a hexadecimal digit; whatever is not 0-9 or A-F is treated as lower case.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

std::string HexToBytes(const std::string& text) {
  const std::string even = text.size() % 2 != 0 ? "0" + text : text;
  std::string bytes;
  for (size_t i = 0; i < even.size(); i += 2)
    bytes += static_cast<char>(16 * HexValue(even[i]) + HexValue(even[i + 1]));
  return bytes;
}

// A decimal digit string written in base 900, most significant first.
std::vector<int> DecimalToBase900(std::string digits) {
  std::vector<int> result;
  while (!digits.empty()) {
    std::string quotient;
    int remainder = 0;
    for (char d : digits) {
      remainder = remainder * 10 + (d - '0');
      const int q = remainder / 900;
      remainder %= 900;
      // Leading zeros are dropped so that the quotient shrinks to an empty string and the outer
      // loop ends. The remainder is below 900 beforehand, so q is a single digit.
      if (!quotient.empty() || q != 0) quotient += static_cast<char>('0' + q);
    }
    result.insert(result.begin(), remainder);
    digits = quotient;
  }
  return result;
}

void CompactNumeric(const std::string& text, std::vector<int>& codewords) {
  codewords.push_back(kLatchNumeric);
  for (size_t i = 0; i < text.size(); i += 44) {
    // The leading 1 preserves leading zeros: "007" becomes 1007, or 1 and 107 in base 900. A full
    // group of 44 digits gives 15 codewords.
    const std::vector<int> group = DecimalToBase900("1" + text.substr(i, 44));
    codewords.insert(codewords.end(), group.begin(), group.end());
  }
}

bool Accepted(char c, psPDF417Mode mode) {
  const auto u = static_cast<unsigned char>(c);
  switch (mode) {
    case psPDF417Alphanumeric:
      return u == 9 || u == 10 || u == 13 || (u >= 32 && u <= 126);
    case psPDF417BinaryHex:
      return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    case psPDF417Numeric:
      return c >= '0' && c <= '9';
    // The byte modes take any value, NUL included.
    default:
      return true;
  }
}

}  // namespace

void CheckPDF417Chars(const std::string& text, psPDF417Mode mode) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!Accepted(text[i], mode)) {
      throw plat::Exception(plat::Format("Bad char in PDF417, position %d, char : %s",
                                         {static_cast<int32_t>(i + 1), std::string(1, text[i])}));
    }
  }
}

void CompactPDF417(const std::string& text, psPDF417Mode mode, std::vector<int>& codewords) {
  switch (mode) {
    case psPDF417Alphanumeric:
      CompactText(text, codewords);
      break;
    case psPDF417BinaryHex:
      CompactBytes(HexToBytes(text), codewords);
      break;
    case psPDF417Numeric:
      CompactNumeric(text, codewords);
      break;
    default:
      CompactBytes(text, codewords);
      break;
  }
}

}  // namespace barcode
