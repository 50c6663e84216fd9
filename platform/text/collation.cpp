#include "platform/text/collation.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/rtl/exception.h"
#include "platform/text/code_page_874.h"

namespace plat {
namespace {

std::unique_ptr<icu::Collator> MakeCollator(bool ignore_case) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("th"), status));
  if (U_FAILURE(status) || !collator) throw Exception("Thai collation is not available");
  // Secondary strength drops case differences only; tone marks are
  // secondary differences and so still count.
  collator->setStrength(ignore_case ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
  collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
  collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
  if (U_FAILURE(status)) throw Exception("Thai collation is not available");
  return collator;
}

const icu::Collator& SharedCollator(bool ignore_case) {
  static const std::unique_ptr<icu::Collator> collators[2] = {MakeCollator(false),
                                                              MakeCollator(true)};
  return *collators[ignore_case];
}

// Comparing is const in ICU, but a clone per thread keeps each thread off
// the shared object's internal caches altogether.
const icu::Collator& ThreadCollator(bool ignore_case) {
  thread_local std::unique_ptr<icu::Collator> clones[2];
  auto& clone = clones[ignore_case];
  if (!clone) {
    clone.reset(SharedCollator(ignore_case).clone());
    if (!clone) throw Exception("Thai collation is not available");
  }
  return *clone;
}

int ToThreeWay(UCollationResult result) {
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

int CompareUnits(const char16_t* left, int32_t left_length, const char16_t* right,
                 int32_t right_length, bool ignore_case) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult result =
      ThreadCollator(ignore_case).compare(left, left_length, right, right_length, status);
  if (U_FAILURE(status)) throw Exception("Text comparison failed");
  return ToThreeWay(result);
}

// Code page 874 text widened into a stack buffer when it is short, as keys
// and field values nearly always are.
class WideBuffer {
 public:
  explicit WideBuffer(std::string_view text) {
    char16_t* out = inline_.data();
    if (text.size() > inline_.size()) {
      heap_.resize(text.size());
      out = heap_.data();
    }
    for (size_t i = 0; i < text.size(); ++i)
      out[i] = Cp874ToChar16(static_cast<unsigned char>(text[i]));
    data_ = out;
    length_ = static_cast<int32_t>(text.size());
  }
  const char16_t* Data() const { return data_; }
  int32_t Length() const { return length_; }

 private:
  std::array<char16_t, 256> inline_;
  std::vector<char16_t> heap_;
  const char16_t* data_;
  int32_t length_;
};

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
  WideBuffer l(left), r(right);
  return CompareUnits(l.Data(), l.Length(), r.Data(), r.Length(), ignore_case);
}

int CompareWideText(std::u16string_view left, std::u16string_view right, bool ignore_case) {
  if (left == right) return 0;
  return CompareUnits(left.data(), static_cast<int32_t>(left.size()), right.data(),
                      static_cast<int32_t>(right.size()), ignore_case);
}

bool SameCharacter(char left, char right, bool ignore_case) {
  const CharacterClasses& classes = Classes(ignore_case);
  return classes[static_cast<unsigned char>(left)] == classes[static_cast<unsigned char>(right)];
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    char16_t wide = Cp874ToChar16(static_cast<unsigned char>(c));
    UChar32 upper = u_toupper(wide);
    if (upper == wide || upper > 0xFFFF) continue;
    std::string narrowed = Utf16ToCp874(std::u16string(1, static_cast<char16_t>(upper)));
    if (narrowed[0] != '?') c = narrowed[0];
  }
  return out;
}

}  // namespace plat
