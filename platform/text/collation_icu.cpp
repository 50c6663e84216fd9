#include "platform/text/collation_icu.h"

#include <memory>

#include "platform/rtl/exception.h"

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

}  // namespace

const icu::Collator& SharedCollator(bool ignore_case) {
  static const std::unique_ptr<icu::Collator> collators[2] = {MakeCollator(false),
                                                              MakeCollator(true)};
  return *collators[ignore_case];
}

int CompareWithIcu(std::u16string_view left, std::u16string_view right, bool ignore_case) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult result = ThreadCollator(ignore_case)
                                .compare(left.data(), static_cast<int32_t>(left.size()),
                                         right.data(), static_cast<int32_t>(right.size()), status);
  if (U_FAILURE(status)) throw Exception("Text comparison failed");
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace plat
