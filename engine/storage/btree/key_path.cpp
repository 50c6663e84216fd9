/*
 * Records a descent through a B-tree as page and entry steps, and turns it into an order, a
 * fraction or a number. Push advances the count and the current level together, while LevelUp and
 * LevelDown move the level alone, so a walk can climb without dropping steps. The calculations
 * read just the first count_ steps.
 */
#include "engine/storage/btree/key_path.h"

#include <cmath>

#include "engine/base/rz_exception.h"

namespace rz {

void TRZKeyPath::Assign(const TRZKeyPath& other) {
  count_ = other.count_;
  current_level_ = other.current_level_;
  // Steps beyond count_ keep their old contents, which the count hides.
  for (int32_t i = 0; i < count_; ++i) steps_[i] = other.steps_[i];
}

void TRZKeyPath::Push(int32_t page_no, int32_t entry_index, int32_t entry_count) {
  if (current_level_ < 0 || current_level_ >= kMaxKeyPathDepth) {
    throw ERZException::CreateFmt(20032,
                                  "Index integrity violated. Circular links. PageNo=%d EntryNo=%d",
                                  page_no, entry_index);
  }
  steps_[current_level_] = {page_no, entry_index, entry_count};
  ++current_level_;
  ++count_;
}

bool TRZKeyPath::ContainsPage(int32_t page_no) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (steps_[i].page_no == page_no) return true;
  }
  return false;
}

int32_t TRZKeyPath::Compare(const TRZKeyPath& a, const TRZKeyPath& b) {
  if (a.count_ != b.count_) throw ERZException(20051, "Invalid index key path");
  for (int32_t i = 0; i < a.count_; ++i) {
    // Entry indexes are comparable only within one page, so the pages are checked first; levels
    // below the first difference are not examined.
    if (a.steps_[i].page_no != b.steps_[i].page_no) {
      throw ERZException(20052, "Invalid index key path");
    }
    if (a.steps_[i].entry_index != b.steps_[i].entry_index) {
      return a.steps_[i].entry_index < b.steps_[i].entry_index ? -1 : 1;
    }
  }
  return 0;
}

double TRZKeyPath::GetRelativePosition() const {
  int64_t numerator = 0;
  int64_t product = 1;
  // Working up from the leaf, product is the number of entries below the level. Steps 1 of 4 and 2
  // of 10 give 2 + 1 * 10 = 12 over 40, or 0.3.
  for (int32_t i = count_ - 1; i >= 0; --i) {
    numerator += steps_[i].entry_index * product;
    product *= steps_[i].entry_count;
  }
  return product == 0 ? 0.0 : static_cast<double>(numerator) / static_cast<double>(product);
}

int64_t TRZKeyPath::GetApproxRecNo(int32_t max_entries) const {
  int64_t result = 0;
  for (int32_t level = 0; level < count_; ++level) {
    double power = std::pow(static_cast<double>(max_entries) + 1, count_ - 1 - level);
    // With max_entries 9, entries 0, 1, 2 give 100 + 20 + 3 = 123.
    result += (steps_[level].entry_index + 1) * static_cast<int64_t>(std::llround(power));
  }
  return result;
}

void TRZKeyPath::SetApproxRecNo(int64_t rec_no, int32_t max_entries) {
  Clear();
  const int64_t base = int64_t{max_entries} + 1;
  int32_t digits = 0;
  for (int64_t n = rec_no; n > 0 && digits < kMaxKeyPathDepth; n /= base) ++digits;
  count_ = digits;
  int64_t n = rec_no;
  for (int32_t level = digits - 1; level >= 0 && n != 0; --level) {
    // A zero digit becomes entry -1: 105 in base 10 gives entries 0, -1, 4.
    steps_[level] = {-1, static_cast<int32_t>(n % base) - 1, 0};
    n /= base;
  }
}

}  // namespace rz
