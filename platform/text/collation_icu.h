#pragma once

#include <unicode/coll.h>

#include <string_view>

// The ICU collators that define the locale's string order: Thai ("th"),
// symbols and punctuation counted, canonical equivalents equal. Tertiary
// strength for the case-sensitive order, secondary for the case-insensitive
// one. Internal to platform/text.
namespace plat {

// The process-wide collator; made on first use. Throws Exception("Thai
// collation is not available") when ICU cannot provide it.
const icu::Collator& SharedCollator(bool ignore_case);

// Three-way comparison (< 0, 0, > 0) straight through ICU, on the calling
// thread's own copy of the collator.
int CompareWithIcu(std::u16string_view left, std::u16string_view right, bool ignore_case);

}  // namespace plat
