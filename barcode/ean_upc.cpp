/*
 * Draws the EAN and UPC symbols with their optional supplements as strings of modules, where '2'
 * marks a bar that reaches down like the guards. The encoders index their tables by the digits
 * directly, so the code must be complete and numeric, check digit included. Each one appends
 * guards and digits from left to right and records label positions on the way. Room for a label
 * left of the symbol is inserted last, because that moves everything already placed.
 */
#include "barcode/ean_upc.h"

#include <array>

#include "platform/rtl/exception.h"

namespace barcode {
namespace {

// Set A (odd parity, left), set B (even parity, left), set C (right).
constexpr std::array<const char*, 10> kSetA = {"0001101", "0011001", "0010011", "0111101",
                                               "0100011", "0110001", "0101111", "0111011",
                                               "0110111", "0001011"};
// Each entry is the set C pattern of the same digit read backwards.
constexpr std::array<const char*, 10> kSetB = {"0100111", "0110011", "0011011", "0100001",
                                               "0011101", "0111001", "0000101", "0010001",
                                               "0001001", "0010111"};
// Each entry is the set A pattern of the same digit with bars and spaces exchanged.
constexpr std::array<const char*, 10> kSetC = {"1110010", "1100110", "1101100", "1000010",
                                               "1011100", "1001110", "1010000", "1000100",
                                               "1001000", "1110100"};

// Parity of EAN-13's digits 2 to 7 by its first digit.
constexpr std::array<const char*, 10> kEan13Parity = {"AAAAAA", "AABABB", "AABBAB", "AABBBA",
                                                      "ABAABB", "ABBAAB", "ABBBAA", "ABABAB",
                                                      "ABABBA", "ABBABA"};
// Parity of UPC-E's six digits by its check digit, number system 0; number
// system 1 uses the opposite parity throughout.
constexpr std::array<const char*, 10> kUpcEParity = {"BBBAAA", "BBABAA", "BBAABA", "BBAAAB",
                                                     "BABBAA", "BAABBA", "BAAABB", "BABABA",
                                                     "BABAAB", "BAABAB"};
constexpr std::array<const char*, 4> kTwoDigitParity = {"AA", "AB", "BA", "BB"};
constexpr std::array<const char*, 10> kFiveDigitParity = {
    "BBAAA", "BABAA", "BAABA", "BAAAB", "ABBAA", "AABBA", "AAABB", "ABABA", "ABAAB", "AABAB"};

constexpr const char* kGuard = "202";
constexpr const char* kCentre = "02020";
constexpr const char* kUpcEEnd = "020202";
constexpr int kLabelRoom = 8;

int Digit(char c) { return c - '0'; }

// The digit is used as an index unchecked, so callers must pass '0' to '9'. A set other than 'A'
// or 'B' means set C.
const char* DigitPattern(char digit, char set) {
  const int d = Digit(digit);
  return set == 'A' ? kSetA[d] : set == 'B' ? kSetB[d] : kSetC[d];
}

// Appends code[first..last] (1-based), digit i in set `sets[i - first]`.
void AppendDigits(const std::string& code, size_t first, size_t last, std::string_view sets,
                  LinearSymbol& s) {
  for (size_t i = first; i <= last; ++i) s.Append(DigitPattern(code[i - 1], sets[i - first]));
}

// The characters from 1-based `first` to the end.
std::string Tail(const std::string& code, size_t first) {
  return code.size() >= first ? code.substr(first - 1) : "";
}

// Guard, the left half in `left_sets` from digit `first`, centre, the right
// half in set C, guard; each half is a label group.
void AppendEanHalves(const std::string& code, size_t first, std::string_view left_sets,
                     LinearSymbol& s) {
  // The number of sets gives the size of both halves: EAN-13 passes six from digit 2, so the
  // halves are digits 2 to 7 and 8 to 13; EAN-8 passes four from digit 1.
  const size_t half = left_sets.size();
  s.Append(kGuard);
  s.MarkStart(s.labels.l1);
  AppendDigits(code, first, first + half - 1, left_sets, s);
  s.MarkEnd(s.labels.l2);
  s.Append(kCentre);
  s.MarkStart(s.labels.l3);
  AppendDigits(code, first + half, first + 2 * half - 1, std::string(half, 'C'), s);
  s.MarkEnd(s.labels.l4);
  s.Append(kGuard);
}

void AppendSupplement(const std::string& code, size_t main_length, LinearSymbol& s) {
  // Starting at main_length + 2 skips the blank. The supplement is built before it is appended, so
  // s.Length() is still the end of the main symbol.
  if (code.size() > main_length)
    s.Append(EncodeSupplement(Tail(code, main_length + 2), s.Length(), s.labels));
}

// Must run after all labels are set: the blanks go in at the front, so every label has to move by
// the same amount.
void MakeRoomForFirstLabel(bool show_labels, LinearSymbol& s) {
  if (!show_labels) return;
  s.modules.insert(0, kLabelRoom, ' ');
  for (int* label :
       {&s.labels.l1, &s.labels.l2, &s.labels.l3, &s.labels.l4, &s.labels.l5, &s.labels.l6}) {
    *label += kLabelRoom;
  }
}

// The main symbol's first and last bars reach down like the guards.
void LengthenBars(LinearSymbol& s, int from, int to) {
  for (int i = from; i < to; ++i) {
    if (s.modules[i] == '1') s.modules[i] = '2';
  }
}

}  // namespace

std::string EncodeSupplement(std::string_view digits, int position, LabelPositions& labels) {
  // Tested before anything is built, since the digits index the tables below. The reported
  // position counts within the supplement, not the whole code.
  for (size_t i = 0; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') {
      throw plat::Exception(
          LastPaintErrorText({erCharOutOfSet, static_cast<int>(i + 1), digits[i]}));
    }
  }
  std::string modules = "000000000X1011";
  labels.l5 = position + 10;
  std::string_view parity;
  if (digits.size() == 2) {
    // Two digits carry their value modulo 4 in the parity: "12" gives 0, "AA", and "13" gives 1,
    // "AB".
    parity = kTwoDigitParity[(Digit(digits[0]) * 10 + Digit(digits[1])) % 4];
  } else if (digits.size() == 5) {
    // "12345" gives 3 * (1 + 3 + 5) + 9 * (2 + 4) = 81, so c is 1 and the parity "BABAA".
    const int c = (3 * (Digit(digits[0]) + Digit(digits[2]) + Digit(digits[4])) +
                   9 * (Digit(digits[1]) + Digit(digits[3]))) %
                  10;
    parity = kFiveDigitParity[c];
  }
  // For a length other than 2 or 5 the parity is empty, and only the lead-in is returned. The "01"
  // separates neighbouring digits.
  for (size_t i = 0; i < parity.size(); ++i) {
    if (i > 0) modules += "01";
    modules += DigitPattern(digits[i], parity[i]);
  }
  return modules;
}

void EncodeEan8(const std::string& code, LinearSymbol& s) {
  // Without its check digit the code draws nothing at all.
  if (code.size() <= 7) return;
  AppendEanHalves(code, 1, "AAAA", s);
  AppendSupplement(code, 8, s);
}

void EncodeEan13(const std::string& code, bool show_labels, LinearSymbol& s) {
  // The first digit has no bars of its own; it shows only in the choice of sets A and B for digits
  // 2 to 7. A 4 selects "ABAABB".
  AppendEanHalves(code, 2, kEan13Parity[Digit(code[0])], s);
  AppendSupplement(code, 13, s);
  MakeRoomForFirstLabel(show_labels, s);
}

void EncodeUpcA(const std::string& code, bool show_labels, LinearSymbol& s) {
  s.Append(kGuard);
  AppendDigits(code, 1, 1, "A", s);
  // Starts at 3, just past the guard, so this lengthens the bars of the first digit, which stays
  // outside the label group started next.
  LengthenBars(s, 3, s.Length());
  s.MarkStart(s.labels.l1);
  AppendDigits(code, 2, 6, "AAAAA", s);
  s.MarkEnd(s.labels.l2);
  s.Append(kCentre);
  s.MarkStart(s.labels.l3);
  AppendDigits(code, 7, 12, "CCCCCC", s);
  LengthenBars(s, s.Length() - 7, s.Length());
  // Counted back past the last digit's seven modules, so the second label group holds digits 7 to
  // 11 only.
  s.labels.l4 = s.Length() - 8;
  s.Append(kGuard);
  s.labels.l6 = s.Length() + 1;
  // The blanks make room on the right for a label after the symbol; with a supplement, its lead-in
  // follows instead.
  if (show_labels && code.size() <= 12) s.Append("         ");
  AppendSupplement(code, 12, s);
  MakeRoomForFirstLabel(show_labels, s);
}

void EncodeUpcE(const std::string& code, TTypBarCode type, bool show_labels, LinearSymbol& s) {
  // The check digit is not drawn either but selects the parity: "00123457" ends in 7, so digits 2
  // to 7 use "BABABA", and with UPC-E1 the reverse, "ABABAB".
  std::string parity = kUpcEParity[Digit(code[7])];
  if (type == bcUPCE1) {
    for (char& p : parity) p = p == 'A' ? 'B' : 'A';
  }
  s.Append(kGuard);
  s.MarkStart(s.labels.l1);
  AppendDigits(code, 2, 7, parity, s);
  s.MarkEnd(s.labels.l2);
  s.Append(kUpcEEnd);
  // Set after the end guard but before blanks or a supplement are added, so it refers to the end
  // of the main symbol.
  s.labels.l6 = s.Length() + 1;
  if (show_labels && code.size() <= 8) s.Append("     ");
  AppendSupplement(code, 8, s);
  MakeRoomForFirstLabel(show_labels, s);
}

}  // namespace barcode
