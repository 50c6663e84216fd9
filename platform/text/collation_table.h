#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The Thai collation of code page 874 text as tables, read once from ICU so
// that comparing needs no conversion and no call into ICU.
//
// ICU compares two texts level by level: the sequences of their collation
// elements' non-zero primary weights, then of the non-zero secondary
// weights, then (case-sensitive order only) of the non-zero tertiary
// weights; the first difference decides, and a sequence that runs out first
// is less. For code page 874 text the elements follow from the bytes thus:
//   - within each run of combining marks the marks are first put in
//     canonical order (stable by combining class); no byte decomposes;
//   - a leading vowel followed by a consonant is one unit whose elements put
//     the consonant first (ICU's contractions, all of two starters);
//   - every other byte is a unit of its own with zero or more elements.
// The table holds exactly that, with every weight as ICU compares it
// (primaries after ICU's script reordering, tertiaries without case bits).
namespace plat {

// Weights by level: primary, secondary, tertiary; 0 is ignorable there.
// Nested: an element with a weight on one level has one on every later level.
using CollationElement = std::array<uint32_t, 3>;

// A run of elements in the table's element list.
struct CollationUnit {
  uint16_t first = 0;
  uint8_t count = 0;
};

class CollationTable {
 public:
  struct ByteEntry {
    CollationUnit unit;     // the byte on its own
    uint8_t mark_rank = 0;  // 0 for a starter; else the rank of its combining class, from 1
    uint8_t pair_row = 0;   // 0 unless the byte starts contractions
    // The byte's one element when it is none of the above and has exactly
    // one, as most bytes are; else nullptr.
    const CollationElement* only_element = nullptr;
  };

  // The tables, built on first use; nullptr when ICU's data has a shape the
  // tables cannot express (the caller then compares through ICU). Throws
  // Exception("Thai collation is not available") when ICU has no collator.
  static const CollationTable* Find();

  const ByteEntry& Entry(unsigned char byte) const { return bytes_[byte]; }
  // The element of a byte that is one collation element with a primary
  // weight wherever it stands (no mark, no start of a contraction, not
  // ignorable); nullptr for any other byte. A text of such bytes has their
  // elements in order, one per byte.
  const CollationElement* PlainElement(unsigned char byte) const {
    const CollationElement* element = bytes_[byte].only_element;
    return element != nullptr && (*element)[0] != 0 ? element : nullptr;
  }
  // The unit of a contraction: its first byte's pair_row and the next byte;
  // nullptr when the two do not contract.
  const CollationUnit* Pair(uint8_t pair_row, unsigned char next) const {
    const CollationUnit& unit = pair_rows_[pair_row - 1][next];
    return unit.count == kNoPair ? nullptr : &unit;
  }
  const CollationElement* Elements(const CollationUnit& unit) const {
    return elements_.data() + unit.first;
  }
  uint8_t MarkRanks() const { return mark_ranks_; }

 private:
  static constexpr uint8_t kNoPair = 0xFF;
  friend class CollationTableBuilder;

  std::array<ByteEntry, 256> bytes_;
  std::vector<std::array<CollationUnit, 256>> pair_rows_;
  std::vector<CollationElement> elements_;
  uint8_t mark_ranks_ = 0;
};

}  // namespace plat
