#include "barcode/codabar.h"

#include <array>
#include <string>

#include "barcode/element_widths.h"

namespace barcode {
namespace {

constexpr std::string_view kSet = "0123456789-$:/.+ABCD";
// Seven elements, bar first, 1 = wide, in the order of kSet.
constexpr std::array<const char*, 20> kElements = {
    "0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001",
    "0100100", "0110000", "1001000", "0001100", "0011000", "1000101", "1010001",
    "1010100", "0010101", "0011010", "0101001", "0001011", "0001110"};
constexpr const char* kStart = "20220020020";
constexpr const char* kStop = "2022002002";

// The character's modules followed by the gap between characters.
std::string Pattern(char c) {
  const size_t index = kSet.find(c);
  if (index == std::string_view::npos) return "";
  return WideNarrowModules(kElements[index]) + '0';
}

// The character that brings the sum of all values, the start and stop
// characters' included, to a multiple of 16. The fixed "A" start and stop
// add 32 and so drop out.
char CheckCharacter(std::string_view text) {
  int sum = 0;
  for (char c : text) sum += static_cast<int>(kSet.find(c));
  return kSet[(16 - sum % 16) % 16];
}

}  // namespace

void EncodeCodabar(std::string_view text, bool check, LinearSymbol& s) {
  std::string data(text);
  if (check) data += CheckCharacter(text);
  s.Append(kStart);
  s.MarkStart(s.labels.l1);
  for (char c : data) s.Append(Pattern(c));
  s.MarkEnd(s.labels.l2);
  s.Append(kStop);
}

void EncodeAbcCodabar(std::string_view text, LinearSymbol& s) {
  for (char c : text) s.Append(c == ' ' ? "000000000000" : Pattern(c));
  s.labels.l1 = 1;
  s.labels.l2 = s.Length() - 1;
}

}  // namespace barcode
