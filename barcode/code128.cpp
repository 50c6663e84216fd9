/*
 * Turns text into a Code 128 symbol in two stages: the text becomes a list of symbol values, then
 * each value becomes eleven modules of bars and spaces. Code128Values walks the text once, holding
 * the current code set and adding a switch or a one-character shift when the next character does
 * not fit it. EncodeCode128 sets the label span from that list before it adds the check value,
 * then draws start, data, check and stop in that order.
 */
#include "barcode/code128.h"

#include <array>

namespace barcode {
namespace {

constexpr int kShift = 98;
constexpr int kCodeC = 99;
constexpr int kCodeB = 100;
constexpr int kCodeA = 101;
constexpr int kFnc1 = 102;
constexpr int kStartA = 103;
constexpr int kStartB = 104;
constexpr int kStartC = 105;

// Bar and space widths of values 0 to 105.
constexpr std::array<const char*, 106> kWidths = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr const char* kStop = "2200022202022";

enum class CodeSet { kA, kB, kC };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The cast matters: where char is signed, a byte of 128 or more is negative and would pass as a
// control character.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 32; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// Printable characters count from 0 at the blank, so 'A' (65) is 33. Control characters follow
// from 64, so a tab (9) is 73; that holds in set A only, as set B reads 73 as 'i'.
int Value(char c) {
  const int x = static_cast<unsigned char>(c);
  return x >= 32 ? x - 32 : x + 64;
}

// A run of one to three digits counts as 0, so it stays in the current set and causes no switch to
// set C.
size_t DigitRun(const std::string& text, size_t p) {
  size_t end = p;
  while (end < text.size() && IsDigit(text[end])) ++end;
  const size_t run = end - p;
  return run >= 4 ? run : 0;
}

// Appends the run's digits as code set C pairs.
void AppendPairs(const std::string& text, size_t p, size_t run, std::vector<int>& values) {
  for (size_t i = 0; i + 1 < run; i += 2)
    values.push_back((text[p + i] - '0') * 10 + (text[p + i + 1] - '0'));
}

// True when text[p..] holds the classes a, b, c (each a character test).
bool Followed(const std::string& text, size_t p, bool (*a)(char), bool (*b)(char),
              bool (*c)(char) = nullptr) {
  const size_t needed = c ? 3 : 2;
  return p + needed <= text.size() && a(text[p]) && b(text[p + 1]) && (!c || c(text[p + 2]));
}

std::string Pattern(int value, bool long_bars) {
  std::string modules;
  const char bar = long_bars ? '2' : '1';
  for (int i = 0; i < 6; ++i) modules.append(kWidths[value][i] - '0', i % 2 == 0 ? bar : '0');
  return modules;
}

}  // namespace

std::vector<int> Code128Values(const std::string& text, bool ean128) {
  std::vector<int> values;
  CodeSet set = CodeSet::kB;
  size_t p = 0;
  if (const size_t run = DigitRun(text, 0); run > 0) {
    values.push_back(kStartC);
    AppendPairs(text, 0, run, values);
    set = CodeSet::kC;
    p = run;
    // AppendPairs leaves an odd last digit out, so it follows in set B: "12345" gives start C, 12,
    // 34, code B, 21.
    if (run % 2 != 0) {
      values.push_back(kCodeB);
      values.push_back(Value(text[run - 1]));
      set = CodeSet::kB;
    }
  } else if (Followed(text, 0, IsControl, IsLower)) {
    values = {kStartA, Value(text[0]), kCodeB, Value(text[1])};
    p = 2;
  } else {
    values.push_back(kStartB);
  }

  while (p < text.size()) {
    const char c = text[p];
    if (const size_t run = DigitRun(text, p); run > 0) {
      size_t first = p;
      if (set != CodeSet::kC) {
        // The odd digit goes out before the switch so that the rest pairs up: after "AB", "12345"
        // becomes 17, code C, 23, 45.
        if (run % 2 != 0) values.push_back(Value(text[first++]));
        values.push_back(kCodeC);
        set = CodeSet::kC;
      }
      AppendPairs(text, first, p + run - first, values);
      p += run;
    } else if (set == CodeSet::kB && IsControl(c)) {
      // A shift covers one character only, so two shifts carry both control characters while the
      // letter between them stays in set B.
      if (Followed(text, p, IsControl, IsLower, IsControl)) {
        values.insert(values.end(),
                      {kShift, Value(c), Value(text[p + 1]), kShift, Value(text[p + 2])});
        p += 3;
      } else {
        values.insert(values.end(), {kCodeA, Value(c)});
        set = CodeSet::kA;
        ++p;
      }
    } else if (set == CodeSet::kA && IsLower(c)) {
      if (Followed(text, p, IsLower, IsControl, IsLower)) {
        values.insert(values.end(),
                      {kShift, Value(c), Value(text[p + 1]), kShift, Value(text[p + 2])});
        p += 3;
      } else {
        values.insert(values.end(), {kShift, Value(c)});
        ++p;
      }
    } else if (set == CodeSet::kC && !IsDigit(c)) {
      if (Followed(text, p, IsControl, IsLower)) {
        values.insert(values.end(), {kCodeA, Value(c), kShift, Value(text[p + 1])});
        set = CodeSet::kA;
        p += 2;
      } else {
        // No character is consumed here: the next pass handles it in set B, and may then switch to
        // set A for a control character.
        values.push_back(kCodeB);
        set = CodeSet::kB;
      }
    } else {
      // The shift branch above has taken the lower-case letters, so this switch serves the other
      // characters from 96 on, such as '`' and '{', which set A lacks.
      if (set == CodeSet::kA && static_cast<unsigned char>(c) >= 96) {
        values.push_back(kCodeB);
        set = CodeSet::kB;
      }
      values.push_back(Value(c));
      ++p;
    }
  }
  // The list holds a start value even for empty text, so there is a place after it. The check is
  // computed later and so covers FNC1.
  if (ean128) values.insert(values.begin() + 1, kFnc1);
  return values;
}

int Code128Check(const std::vector<int>& values) {
  // Reduced at every step: the plain weighted sum passes 2^31 after some
  // eleven thousand values.
  constexpr size_t kModulus = 103;
  // The start value has weight 1, and so has the value after it. "1234" gives 105, 12, 34, so the
  // check is 2 + 12 + 68 = 82.
  size_t sum = static_cast<size_t>(values.front()) % kModulus;
  for (size_t i = 1; i < values.size(); ++i)
    sum = (sum + i % kModulus * static_cast<size_t>(values[i])) % kModulus;
  return static_cast<int>(sum);
}

void EncodeCode128(const std::string& text, bool ean128, LinearSymbol& s) {
  std::vector<int> values = Code128Values(text, ean128);
  s.labels.l1 = 12;
  // Computed before the check is pushed, so the label span leaves the check out; each value takes
  // 11 modules.
  s.labels.l2 = 11 * static_cast<int>(values.size()) - 1;
  values.push_back(Code128Check(values));
  for (size_t i = 0; i < values.size(); ++i) s.Append(Pattern(values[i], i == 0));
  s.Append(kStop);
}

}  // namespace barcode
