#include "platform/text/collation_compare.h"

#include <algorithm>
#include <array>
#include <cstring>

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
    if (element_ != elements_end_) return element_++;
    if (next_ != end_ && run_next_ == nullptr) {
      if (const CollationElement* only = table_.Entry(*next_).only_element) {
        ++next_;
        return only;
      }
    }
    while (element_ == elements_end_) {
      if (!LoadUnit()) return nullptr;
    }
    return element_++;
  }

 private:
  bool IsMark(unsigned char byte) const { return table_.Entry(byte).mark_rank != 0; }

  bool LoadUnit() {
    const CollationUnit* unit;
    if (run_next_ != nullptr) {
      unit = &table_.Entry(*run_next_).unit;
      SeekInRun(run_next_ + 1);
    } else if (next_ == end_) {
      return false;
    } else if (IsMark(*next_) && next_ + 1 != end_ && IsMark(next_[1])) {
      run_begin_ = next_;
      run_end_ = std::find_if_not(next_, end_, [this](unsigned char b) { return IsMark(b); });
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
      run_next_ = std::find_if(from, run_end_, [this](unsigned char b) {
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

int Order(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Compares one level from where both streams stand, given the first weight
// of each (0: the stream has ended).
int CompareRest(ElementStream& l, ElementStream& r, int level, uint32_t a, uint32_t b) {
  while (a == b && a != 0) {
    a = NextWeight(l, level);
    b = NextWeight(r, level);
  }
  return Order(a, b);
}

int CompareLevel(const CollationTable& table, std::string_view left, std::string_view right,
                 int level) {
  ElementStream l(table, left), r(table, right);
  uint32_t a = NextWeight(l, level);
  return CompareRest(l, r, level, a, NextWeight(r, level));
}

// The next element that is not ignorable on every level.
const CollationElement* NextWeighted(ElementStream& stream) {
  const CollationElement* element;
  do {
    element = stream.Next();
  } while (element != nullptr && (*element)[2] == 0);
  return element;
}

int FirstLevel(const CollationElement& element) {
  return element[0] != 0 ? 0 : element[1] != 0 ? 1 : 2;
}

// The primary weight that follows in a stream, starting with an element
// already taken from it (nullptr: the stream has ended).
uint32_t PrimaryFrom(const CollationElement* taken, ElementStream& stream) {
  if (taken == nullptr) return 0;
  return (*taken)[0] != 0 ? (*taken)[0] : NextWeight(stream, 0);
}

// Where two texts first differ; keys often share long starts, so eight
// bytes at a time.
size_t MismatchAt(std::string_view left, std::string_view right) {
  const size_t length = std::min(left.size(), right.size());
  size_t at = 0;
  for (uint64_t l, r; at + 8 <= length; at += 8) {
    std::memcpy(&l, left.data() + at, 8);
    std::memcpy(&r, right.data() + at, 8);
    if (l != r) break;
  }
  while (at < length && left[at] == right[at]) ++at;
  return at;
}

// The length of the common start of both texts that forms the same
// elements in each: it may not end inside a contraction, nor between two
// marks (a run of marks is reordered as a whole).
size_t SharedPrefix(const CollationTable& table, std::string_view left, std::string_view right) {
  size_t length = MismatchAt(left, right);
  auto entry = [&table](std::string_view text, size_t at) -> const CollationTable::ByteEntry& {
    return table.Entry(static_cast<unsigned char>(text[at]));
  };
  auto mark_at = [&entry](std::string_view text, size_t at) {
    return at < text.size() && entry(text, at).mark_rank != 0;
  };
  while (length > 0) {
    const CollationTable::ByteEntry& last = entry(left, length - 1);
    const bool splits_run =
        last.mark_rank != 0 && (mark_at(left, length) || mark_at(right, length));
    if (last.pair_row == 0 && !splits_run) break;
    --length;
  }
  return length;
}

// The start of a text that may have been cut whose collation elements a
// longer text beginning with it forms too: a cut may fall inside a run of
// marks (reordered as a whole) or after a leading vowel (which contracts
// with the consonant after it).
std::string_view WholeUnits(const CollationTable& table, std::string_view text) {
  auto entry = [&table, &text](size_t at) -> const CollationTable::ByteEntry& {
    return table.Entry(static_cast<unsigned char>(text[at]));
  };
  size_t length = text.size();
  while (length > 0 && entry(length - 1).mark_rank != 0) --length;
  if (length > 0 && entry(length - 1).pair_row != 0) --length;
  return text.substr(0, length);
}

}  // namespace

int ComparePrimariesWithTable(const CollationTable& table, std::string_view left, bool left_cut,
                              std::string_view right, bool right_cut) {
  ElementStream l(table, left_cut ? WholeUnits(table, left) : left);
  ElementStream r(table, right_cut ? WholeUnits(table, right) : right);
  for (;;) {
    const uint32_t a = NextWeight(l, 0), b = NextWeight(r, 0);
    if (a != b && a != 0 && b != 0) return Order(a, b);
    // A whole text whose primaries end first is less than every text with
    // more; a cut one may go on with anything.
    if (a == 0 && b == 0) return 0;
    if (a == 0) return left_cut ? 0 : -1;
    if (b == 0) return right_cut ? 0 : 1;
  }
}

int CompareWithTable(const CollationTable& table, std::string_view left, std::string_view right,
                     bool ignore_case) {
  size_t shared = SharedPrefix(table, left, right);
  left.remove_prefix(shared);
  right.remove_prefix(shared);
  const int levels = ignore_case ? 2 : 3;
  // While the texts' elements pair up by their first weighted level, the
  // levels' sequences line up element by element, so one pass finds the
  // first difference on each level.
  ElementStream l(table, left), r(table, right);
  std::array<int, 3> first_difference{};
  const CollationElement *a, *b;
  for (;;) {
    a = NextWeighted(l);
    b = NextWeighted(r);
    if (a == nullptr || b == nullptr) break;
    const int first_level = FirstLevel(*a);
    if (first_level != FirstLevel(*b)) break;
    if ((*a)[0] != (*b)[0]) return Order((*a)[0], (*b)[0]);
    for (int level = std::max(first_level, 1); level < levels; ++level) {
      if (first_difference[level] == 0) first_difference[level] = Order((*a)[level], (*b)[level]);
    }
  }
  const bool lined_up = a == nullptr && b == nullptr;
  if (!lined_up) {
    if (int primary = CompareRest(l, r, 0, PrimaryFrom(a, l), PrimaryFrom(b, r))) return primary;
  }
  for (int level = 1; level < levels; ++level) {
    if (first_difference[level] != 0) return first_difference[level];
    if (!lined_up) {
      if (int result = CompareLevel(table, left, right, level)) return result;
    }
  }
  return 0;
}

}  // namespace plat
