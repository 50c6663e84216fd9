/*
 * Turns digits into the module strings of the 2 of 5 family, where 1 and 2 stand for bars and 0
 * for a space. EncodeInterleaved25 joins two digits in each group, one in the bars and one in the
 * spaces, and EncodeUpcShipping uses it to set an add-on beside the main symbol. EncodeTwoOfFive
 * writes the other variants digit by digit from a table of patterns. Each appends to the caller's
 * symbol, so the order of the steps fixes where the label positions fall. A character serves as a
 * table index, so callers must pass digits 0 to 9 only.
 */
#include "barcode/two_of_five.h"

#include <array>

namespace barcode {
namespace {

// Five elements per digit, 1 = wide.
constexpr std::array<const char*, 10> kInterleavedElements = {
    "00110", "10001", "01001", "11000", "00101", "10100", "01100", "00011", "10010", "01010"};
constexpr const char* kQuietZone = "          ";

// A variant's digits 0 to 9, then its start and stop.
struct TwoOfFiveTable {
  std::array<const char*, 12> patterns;
};

constexpr TwoOfFiveTable kDatalogic = {{"10110010", "11010110", "10010110", "11001010", "10110110",
                                        "11011010", "10011010", "10100110", "11010010", "10010010",
                                        "2020", "2202"}};
// The digits are the same as in kDatalogic; only start and stop tell the two apart.
constexpr TwoOfFiveTable kMatrix = {{"10110010", "11010110", "10010110", "11001010", "10110110",
                                     "11011010", "10011010", "10100110", "11010010", "10010010",
                                     "22202020", "2220202"}};
constexpr TwoOfFiveTable kCoop = {{"11001010", "10100110", "10110110", "10110010", "10010110",
                                   "10010010", "10011010", "11010110", "11010010", "11011010",
                                   "220220", "20022"}};
constexpr TwoOfFiveTable kIndustrial = {
    {"101011011010", "110101010110", "101101010110", "110110101010", "101011010110", "110101101010",
     "101101101010", "101010110110", "110101011010", "101101011010", "22022020", "2202022"}};
constexpr TwoOfFiveTable kIata = {{"10101110111010", "11101010101110", "10111010101110",
                                   "11101110101010", "10101110101110", "11101011101010",
                                   "10111011101010", "10101011101110", "11101010111010",
                                   "10111010111010", "2020", "22202"}};
// The digits are those of kIata with bars and spaces exchanged: 0 is 10101110111010 there and
// 01010001000101 here.
constexpr TwoOfFiveTable kInverted = {{"01010001000101", "00010101010001", "01000101010001",
                                       "00010001010101", "01010001010001", "00010100010101",
                                       "01000100010101", "01010100010001", "00010101000101",
                                       "01000101000101", "20002000202", "0002020002"}};

const TwoOfFiveTable& TableOf(TTypBarCode type) {
  switch (type) {
    case bc25Matrix:
      return kMatrix;
    case bc25Coop:
      return kCoop;
    case bc25Industrial:
      return kIndustrial;
    case bc25IATA:
      return kIata;
    case bc25Invert:
      return kInverted;
    default:
      return kDatalogic;
  }
}

}  // namespace

void EncodeInterleaved25(std::string_view digits, LinearSymbol& s) {
  s.Append(kQuietZone);
  s.Append("1010");
  s.MarkStart(s.labels.l1);
  // The pair 12 takes its bars from 10001 and its spaces from 01001, giving 110 100 10 10 1100, 14
  // modules. A last digit without a partner is not encoded, so the count has to be even.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    const char* bars = kInterleavedElements[digits[i] - '0'];
    const char* spaces = kInterleavedElements[digits[i + 1] - '0'];
    for (int e = 0; e < 5; ++e) {
      s.Append(bars[e] == '1' ? "11" : "1");
      s.Append(spaces[e] == '1' ? "00" : "0");
    }
  }
  s.MarkEnd(s.labels.l2);
  s.Append("1101");
  s.Append(kQuietZone);
}

void EncodeUpcShipping(const std::string& code, LinearSymbol& s) {
  std::string add_on;
  // Characters 0 to 13 are the main code, character 14 is skipped and the add-on starts at 15.
  if (code.size() >= 16) {
    LinearSymbol part;
    EncodeInterleaved25(std::string_view(code).substr(15), part);
    add_on = part.modules;
    // Replaces the first quiet module, so the add-on's length stays as it was.
    add_on[0] = 'X';
  }
  EncodeInterleaved25(std::string_view(code).substr(0, 14), s);
  if (add_on.empty()) return;
  s.Append("         ");
  s.Append(add_on);
  // Points 20 modules into the add-on. With s empty at the start and two add-on digits, the main
  // symbol's 126 modules, the gap of 9 and the add-on's 42 make 177, so l5 is 155.
  s.labels.l5 = s.Length() - static_cast<int>(add_on.size()) + 20;
}

void EncodeTwoOfFive(TTypBarCode type, std::string_view digits, LinearSymbol& s) {
  const TwoOfFiveTable& table = TableOf(type);
  s.Append(table.patterns[10]);
  s.MarkStart(s.labels.l1);
  for (char d : digits) s.Append(table.patterns[d - '0']);
  s.MarkEnd(s.labels.l2);
  s.Append(table.patterns[11]);
}

}  // namespace barcode
