/*
 * Encodes Code 11, MSI and PostNet texts into the modules of a linear symbol. Each encoder frames
 * the characters with start and stop patterns and works out check characters on the way; Code 11
 * and MSI do so through functions that can also be called alone. Characters are looked up in
 * tables without a test, so the text must already be limited to the type's set.
 */
#include "barcode/code11_msi_postnet.h"

#include <array>

namespace barcode {
namespace {

constexpr std::string_view kCode11Set = "0123456789-";
// Each character's modules and the gap after it.
constexpr std::array<const char*, 11> kCode11Patterns = {
    "1010110",  "11010110", "10010110", "11001010", "10110110", "11011010",
    "10011010", "10100110", "11010010", "1101010",  "1011010"};
constexpr std::string_view kHex = "0123456789ABCDEF";
// Five bars per digit, 1 = full bar.
constexpr std::array<const char*, 10> kPostNetBars = {"11000", "00011", "00101", "00110", "01001",
                                                      "01010", "01100", "10001", "10010", "10100"};

// The Code 11 check over `text`: weights from 1 at the right, starting
// again after `max_weight`.
char Code11Check(std::string_view text, int max_weight) {
  int sum = 0;
  int weight = 1;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    sum += static_cast<int>(kCode11Set.find(*it)) * weight;
    weight = weight == max_weight ? 1 : weight + 1;
  }
  return kCode11Set[sum % 11];
}

// MSI's modulo 10: from the right, every other digit doubled (the
// rightmost included) and the digits of the products summed with the rest.
char MsiCheck(std::string_view text) {
  int sum = 0;
  bool doubled = true;
  for (auto it = text.rbegin(); it != text.rend(); ++it, doubled = !doubled) {
    const int value = static_cast<int>(kHex.find(*it));
    if (!doubled) {
      sum += value;
      continue;
    }
    // Adds the decimal digits of the doubled value: 9 becomes 18 and counts 1 + 8 = 9.
    for (int product = 2 * value; product > 0; product /= 10) sum += product % 10;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

}  // namespace

std::string Code11WithChecks(std::string_view text) {
  std::string result(text);
  // The second check covers the first one too, so the order matters: "123456" sums to 56 and gains
  // '1', then "1234561" sums to 78 and gains another '1'.
  result += Code11Check(result, 10);
  result += Code11Check(result, 9);
  return result;
}

std::string MsiWithChecks(std::string_view text) {
  std::string result(text);
  if (result.size() > 1) result += MsiCheck(result);
  // The length tested includes the first check, so a text of 13 characters gets two checks and one
  // of 14 gets one.
  if (result.size() == 14) result += MsiCheck(result);
  return result;
}

void EncodeCode11(std::string_view text, LinearSymbol& s) {
  s.Append("20220020");
  s.MarkStart(s.labels.l1);
  const std::string with_checks = Code11WithChecks(text);
  for (size_t i = 0; i < with_checks.size(); ++i) {
    s.Append(kCode11Patterns[kCode11Set.find(with_checks[i])]);
    // The label area closes after the text's last character, which leaves the check characters'
    // bars outside it.
    if (i + 1 == text.size()) s.MarkEnd(s.labels.l2);
  }
  s.Append("2022002");
}

void EncodeMsi(std::string_view text, LinearSymbol& s) {
  std::string elements = "1";
  for (char c : MsiWithChecks(text)) {
    const size_t value = kHex.find(c);
    // Four bits per character, highest first: '5' gives 0101.
    for (int bit = 3; bit >= 0; --bit) elements += (value >> bit) & 1 ? '1' : '0';
  }
  elements += "00";
  for (char e : elements) s.Append(e == '1' ? "11100" : "10000");
  // The label area is the middle half of the symbol; a length of 75 gives 18 and 57.
  s.labels.l1 = s.Length() / 4;
  s.labels.l2 = s.Length() - s.labels.l1;
}

void EncodePostNet(std::string_view digits, bool check, LinearSymbol& s) {
  std::string bars = "1";
  int sum = 0;
  for (char d : digits) {
    bars += kPostNetBars[d - '0'];
    sum += d - '0';
  }
  // The check brings the digit sum to a multiple of ten: "123456789" sums to 45, so the bars of 5
  // are added.
  if (check) bars += kPostNetBars[(10 - sum % 10) % 10];
  bars += '1';
  for (char bar : bars) s.Append(bar == '1' ? "10" : "M0");
  // Each bar was added with a gap behind it; dropping the last gap makes the symbol end on its
  // closing bar.
  s.modules.pop_back();
}

}  // namespace barcode
