#include "barcode/codabar.h"

#include <algorithm>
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

// The character's modules followed by the gap between characters.
std::string Pattern(char c) {
  const size_t index = kSet.find(c);
  if (index == std::string_view::npos) return "";
  return WideNarrowModules(kElements[index]) + '0';
}

// Start and stop characters reach down into the text area.
std::string WithLongBars(std::string modules) {
  std::replace(modules.begin(), modules.end(), '1', '2');
  return modules;
}

// The character that brings the sum of all values, the start and stop
// characters' included, to a multiple of 16.
char CheckCharacter(std::string_view symbol) {
  int sum = 0;
  for (char c : symbol) sum = (sum + static_cast<int>(kSet.find(c))) % 16;
  return kSet[(16 - sum) % 16];
}

}  // namespace

bool IsCodabarStartStop(char c) { return c >= 'A' && c <= 'D'; }

bool CarriesCodabarStartStop(std::string_view text) {
  return text.size() >= 2 && IsCodabarStartStop(text.front()) && IsCodabarStartStop(text.back());
}

void EncodeCodabar(std::string_view text, bool check, LinearSymbol& s) {
  std::string symbol =
      CarriesCodabarStartStop(text) ? std::string(text) : "A" + std::string(text) + "A";
  if (check) symbol.insert(symbol.size() - 1, 1, CheckCharacter(symbol));
  s.Append(WithLongBars(Pattern(symbol.front())));
  s.MarkStart(s.labels.l1);
  for (size_t i = 1; i + 1 < symbol.size(); ++i) s.Append(Pattern(symbol[i]));
  s.MarkEnd(s.labels.l2);
  std::string stop = WithLongBars(Pattern(symbol.back()));
  stop.pop_back();  // no gap after the last character
  s.Append(stop);
}

void EncodeAbcCodabar(std::string_view text, LinearSymbol& s) {
  for (char c : text) s.Append(c == ' ' ? "000000000000" : Pattern(c));
  s.labels.l1 = 1;
  s.labels.l2 = s.Length() - 1;
}

}  // namespace barcode
