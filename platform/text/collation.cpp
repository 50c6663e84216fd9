#include "platform/text/collation.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <vector>

#include "platform/text/code_page_874.h"
#include "platform/text/collation_compare.h"
#include "platform/text/collation_icu.h"

namespace plat {
namespace {

// For each byte the smallest byte that collates equal to it as a one-letter
// text: two characters are equal exactly when their classes are.
using CharacterClasses = std::array<unsigned char, 256>;

CharacterClasses MakeCharacterClasses(bool ignore_case) {
  const icu::Collator& collator = SharedCollator(ignore_case);
  std::array<std::vector<uint8_t>, 256> keys;
  CharacterClasses classes{};
  for (int b = 0; b < 256; ++b) {
    char16_t c = Cp874ToChar16(static_cast<unsigned char>(b));
    icu::UnicodeString text(c);
    int32_t length = collator.getSortKey(text, nullptr, 0);
    keys[b].resize(length);
    collator.getSortKey(text, keys[b].data(), length);
    classes[b] = static_cast<unsigned char>(b);
    for (int earlier = 0; earlier < b; ++earlier) {
      if (keys[earlier] == keys[b]) {
        classes[b] = classes[earlier];
        break;
      }
    }
  }
  return classes;
}

const CharacterClasses& Classes(bool ignore_case) {
  static const CharacterClasses classes[2] = {MakeCharacterClasses(false),
                                              MakeCharacterClasses(true)};
  return classes[ignore_case];
}

}  // namespace

int CompareText(std::string_view left, std::string_view right, bool ignore_case) {
  if (left == right) return 0;
  if (const CollationTable* table = CollationTable::Find()) {
    return CompareWithTable(*table, left, right, ignore_case);
  }
  return CompareWithIcu(Cp874ToUtf16(left), Cp874ToUtf16(right), ignore_case);
}

int CompareWideText(std::u16string_view left, std::u16string_view right, bool ignore_case) {
  if (left == right) return 0;
  return CompareWithIcu(left, right, ignore_case);
}

bool SameCharacter(char left, char right, bool ignore_case) {
  const CharacterClasses& classes = Classes(ignore_case);
  return classes[static_cast<unsigned char>(left)] == classes[static_cast<unsigned char>(right)];
}

char UpperCaseChar(char c) {
  // Names are upper-cased on every lookup: the code page's 256 answers are
  // asked of ICU once.
  static const std::array<char, 256> upper = [] {
    std::array<char, 256> table{};
    for (int b = 0; b < 256; ++b) {
      table[b] = static_cast<char>(b);
      const char16_t wide = Cp874ToChar16(static_cast<unsigned char>(b));
      const UChar32 mapped = u_toupper(wide);
      if (mapped == wide || mapped > 0xFFFF) continue;
      const std::string narrowed = Utf16ToCp874(std::u16string(1, static_cast<char16_t>(mapped)));
      if (narrowed[0] != '?') table[b] = narrowed[0];
    }
    return table;
  }();
  return upper[static_cast<unsigned char>(c)];
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCaseChar(c);
  return out;
}

bool SameUpperCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (UpperCaseChar(left[i]) != UpperCaseChar(right[i])) return false;
  }
  return true;
}

}  // namespace plat
