#include "platform/text/collation.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "platform/text/code_page_874.h"
#include "platform/text/collation_compare.h"
#include "platform/text/collation_icu.h"
#include "platform/text/collation_table.h"

namespace plat {
namespace {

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

// Over a table: for each byte that forms one collation element of its
// own, weighted on every level (no mark, no start of a contraction, not
// ignorable), the smallest such byte whose element has the same weights on
// the levels compared; kNotPlain for every other byte. Texts of such bytes
// only have one element per byte, so they are equal exactly when they
// have the same length and the same class at every position.
constexpr int16_t kNotPlain = -1;
using PlainClasses = std::array<int16_t, 256>;

PlainClasses MakePlainClasses(const CollationTable& table, bool ignore_case) {
  const size_t levels = ignore_case ? 2 : 3;
  auto same_weights = [levels](const CollationElement& a, const CollationElement& b) {
    return std::equal(a.begin(), a.begin() + levels, b.begin());
  };
  PlainClasses classes{};
  for (int b = 0; b < 256; ++b) {
    const CollationElement* element = table.PlainElement(static_cast<unsigned char>(b));
    classes[b] = kNotPlain;
    if (element == nullptr) continue;
    classes[b] = static_cast<int16_t>(b);
    for (int earlier = 0; earlier < b; ++earlier) {
      const CollationElement* other = table.Entry(static_cast<unsigned char>(earlier)).only_element;
      if (classes[earlier] == earlier && same_weights(*element, *other)) {
        classes[b] = static_cast<int16_t>(earlier);
        break;
      }
    }
  }
  return classes;
}

// Null when the order has no tables.
const PlainClasses* PlainClassesOf(bool ignore_case) {
  static const auto classes = []() -> std::unique_ptr<std::array<PlainClasses, 2>> {
    const CollationTable* table = CollationTable::Find();
    if (table == nullptr) return nullptr;
    return std::make_unique<std::array<PlainClasses, 2>>(std::array<PlainClasses, 2>{
        MakePlainClasses(*table, false), MakePlainClasses(*table, true)});
  }();
  return classes ? &(*classes)[ignore_case] : nullptr;
}

}  // namespace

bool SameText(std::string_view left, std::string_view right, bool ignore_case) {
  if (left == right) return true;
  const PlainClasses* classes = PlainClassesOf(ignore_case);
  if (classes == nullptr) return CompareText(left, right, ignore_case) == 0;
  auto class_of = [classes](char c) { return (*classes)[static_cast<unsigned char>(c)]; };
  const size_t shorter = std::min(left.size(), right.size());
  // Up to a first difference both texts are one element per byte, so that
  // difference is one of the first element that differs.
  for (size_t i = 0; i < shorter; ++i) {
    const int16_t l = class_of(left[i]), r = class_of(right[i]);
    if (l == kNotPlain || r == kNotPlain) return CompareText(left, right, ignore_case) == 0;
    if (l != r) return false;
  }
  // A longer text of plain bytes has more weights left.
  const std::string_view rest = (left.size() > shorter ? left : right).substr(shorter);
  if (std::ranges::any_of(rest, [&](char c) { return class_of(c) == kNotPlain; })) {
    return CompareText(left, right, ignore_case) == 0;
  }
  return rest.empty();
}

int CompareText(std::string_view left, std::string_view right, bool ignore_case) {
  if (left == right) return 0;
  if (const CollationTable* table = CollationTable::Find()) {
    return CompareWithTable(*table, left, right, ignore_case);
  }
  return CompareWithIcu(Cp874ToUtf16(left), Cp874ToUtf16(right), ignore_case);
}

int CompareCutText(std::string_view left, bool left_cut, std::string_view right, bool right_cut) {
  if (const CollationTable* table = CollationTable::Find()) {
    return ComparePrimariesWithTable(*table, left, left_cut, right, right_cut);
  }
  return 0;
}

int CompareWideText(std::u16string_view left, std::u16string_view right, bool ignore_case) {
  if (left == right) return 0;
  return CompareWithIcu(left, right, ignore_case);
}

const CharacterClasses& CharacterClassesOf(bool ignore_case) {
  static const CharacterClasses classes[2] = {MakeCharacterClasses(false),
                                              MakeCharacterClasses(true)};
  return classes[ignore_case];
}

bool SameCharacter(char left, char right, bool ignore_case) {
  const CharacterClasses& classes = CharacterClassesOf(ignore_case);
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
