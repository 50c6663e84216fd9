#include "platform/text/collation_compare.h"

#include <algorithm>

namespace plat {
namespace {

// The collation elements of a code page 874 text in the order ICU forms
// them: each run of combining marks in canonical order, a leading vowel and
// its consonant as one unit, every other byte on its own.
class ElementStream {
 public:
  ElementStream(const CollationTable& table, std::string_view text)
      : table_(table),
        next_(reinterpret_cast<const unsigned char*>(text.data())),
        end_(next_ + text.size()) {}

  // The next element, or nullptr after the last.
  const CollationElement* Next() {
    while (element_ == elements_end_) {
      if (!LoadUnit()) return nullptr;
    }
    return element_++;
  }

 private:
  bool IsMark(const unsigned char* byte) const { return table_.Entry(*byte).mark_rank != 0; }

  bool LoadUnit() {
    const CollationUnit* unit;
    if (run_next_ != nullptr) {
      unit = &table_.Entry(*run_next_).unit;
      SeekInRun(run_next_ + 1);
    } else if (next_ == end_) {
      return false;
    } else if (IsMark(next_) && next_ + 1 != end_ && IsMark(next_ + 1)) {
      run_begin_ = next_;
      run_end_ =
          std::find_if_not(next_, end_, [this](const unsigned char& b) { return IsMark(&b); });
      run_rank_ = 1;
      SeekInRun(run_begin_);
      return LoadUnit();
    } else {
      const CollationTable::ByteEntry& entry = table_.Entry(*next_++);
      unit = &entry.unit;
      if (entry.pair_row != 0 && next_ != end_) {
        if (const CollationUnit* pair = table_.Pair(entry.pair_row, *next_)) {
          unit = pair;
          ++next_;
        }
      }
    }
    element_ = table_.Elements(*unit);
    elements_end_ = element_ + unit->count;
    return true;
  }

  // Marks of one run come out by rank, each rank in text order; after the
  // last, the text goes on behind the run.
  void SeekInRun(const unsigned char* from) {
    for (;;) {
      run_next_ = std::find_if(from, run_end_, [this](const unsigned char& b) {
        return table_.Entry(b).mark_rank == run_rank_;
      });
      if (run_next_ != run_end_) return;
      if (++run_rank_ > table_.MarkRanks()) break;
      from = run_begin_;
    }
    run_next_ = nullptr;
    next_ = run_end_;
  }

  const CollationTable& table_;
  const unsigned char* next_;
  const unsigned char* end_;
  const CollationElement* element_ = nullptr;
  const CollationElement* elements_end_ = nullptr;
  // A run of two or more marks being put in canonical order.
  const unsigned char* run_begin_ = nullptr;
  const unsigned char* run_end_ = nullptr;
  const unsigned char* run_next_ = nullptr;
  uint8_t run_rank_ = 0;
};

uint32_t NextWeight(ElementStream& stream, int level) {
  while (const CollationElement* element = stream.Next()) {
    if ((*element)[level] != 0) return (*element)[level];
  }
  return 0;
}

int CompareLevel(const CollationTable& table, std::string_view left, std::string_view right,
                 int level) {
  ElementStream l(table, left), r(table, right);
  for (;;) {
    uint32_t a = NextWeight(l, level), b = NextWeight(r, level);
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
}

// The length of the common start of both texts that forms the same
// elements in each: it may not end inside a contraction or a run of marks.
size_t SharedPrefix(const CollationTable& table, std::string_view left, std::string_view right) {
  size_t length =
      std::mismatch(left.begin(), left.end(), right.begin(), right.end()).first - left.begin();
  auto entry = [&table](std::string_view text, size_t at) -> const CollationTable::ByteEntry& {
    return table.Entry(static_cast<unsigned char>(text[at]));
  };
  auto mark_at = [&entry](std::string_view text, size_t at) {
    return at < text.size() && entry(text, at).mark_rank != 0;
  };
  while (length > 0 && (entry(left, length - 1).pair_row != 0 || mark_at(left, length) ||
                        mark_at(right, length))) {
    --length;
  }
  return length;
}

}  // namespace

int CompareWithTable(const CollationTable& table, std::string_view left, std::string_view right,
                     bool ignore_case) {
  size_t shared = SharedPrefix(table, left, right);
  left.remove_prefix(shared);
  right.remove_prefix(shared);
  int levels = ignore_case ? 2 : 3;
  for (int level = 0; level < levels; ++level) {
    if (int result = CompareLevel(table, left, right, level)) return result;
  }
  return 0;
}

}  // namespace plat
