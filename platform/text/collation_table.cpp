#include "platform/text/collation_table.h"

#include <unicode/coleitr.h>
#include <unicode/normalizer2.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uniset.h>
#include <unicode/usetiter.h>

#include <algorithm>
#include <map>
#include <optional>

#include "platform/text/code_page_874.h"
#include "platform/text/collation_icu.h"

namespace plat {

// Reads the tables out of ICU; any shape outside what the table's header
// describes makes the whole build fail, so a partial table is never used.
class CollationTableBuilder {
 public:
  explicit CollationTableBuilder(const icu::RuleBasedCollator& collator) : collator_(collator) {}

  std::unique_ptr<CollationTable> Build() {
    auto table = std::make_unique<CollationTable>();
    table_ = table.get();
    if (!RankMarks()) return nullptr;
    for (int byte = 0; byte < 256; ++byte) {
      auto unit = AddUnit(icu::UnicodeString(Cp874ToChar16(static_cast<unsigned char>(byte))));
      if (!unit) return nullptr;
      table_->bytes_[byte].unit = *unit;
    }
    if (!AddContractions() || !ReorderPrimaries()) return nullptr;
    for (CollationTable::ByteEntry& entry : table_->bytes_) {
      if (entry.unit.count == 1 && entry.mark_rank == 0 && entry.pair_row == 0) {
        entry.only_element = table_->Elements(entry.unit);
      }
    }
    return table;
  }

 private:
  // The byte of a code point, when code page 874 has it.
  static std::optional<unsigned char> ByteOf(UChar32 c) {
    for (int byte = 0; byte < 256; ++byte) {
      if (Cp874ToChar16(static_cast<unsigned char>(byte)) == c) return byte;
    }
    return std::nullopt;
  }

  bool RankMarks() {
    const icu::Normalizer2* nfd = NFDInstance();
    std::vector<uint8_t> classes;
    for (int byte = 0; byte < 256; ++byte) {
      char16_t c = Cp874ToChar16(static_cast<unsigned char>(byte));
      icu::UnicodeString decomposition;
      if (nfd == nullptr || nfd->getDecomposition(c, decomposition)) return false;
      classes.push_back(u_getCombiningClass(c));
    }
    std::vector<uint8_t> ranks(classes.begin(), classes.end());
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());  // ranks[0] is 0
    for (int byte = 0; byte < 256; ++byte) {
      table_->bytes_[byte].mark_rank = static_cast<uint8_t>(
          std::lower_bound(ranks.begin(), ranks.end(), classes[byte]) - ranks.begin());
    }
    table_->mark_ranks_ = static_cast<uint8_t>(ranks.size() - 1);
    return true;
  }

  static const icu::Normalizer2* NFDInstance() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    return U_FAILURE(status) ? nullptr : nfd;
  }

  // ICU hands out each element as one or two 32-bit halves; the second (a
  // continuation, low bits 0xC0) carries the low bytes of each weight. The
  // tertiary's top two bits are case bits, which ICU's comparison ignores
  // unless asked to sort by case first.
  std::optional<CollationUnit> AddUnit(const icu::UnicodeString& text) {
    std::unique_ptr<icu::CollationElementIterator> halves(
        collator_.createCollationElementIterator(text));
    if (!halves) return std::nullopt;
    CollationUnit unit{static_cast<uint16_t>(table_->elements_.size()), 0};
    UErrorCode status = U_ZERO_ERROR;
    for (;;) {
      auto half = static_cast<uint32_t>(halves->next(status));
      if (U_FAILURE(status)) return std::nullopt;
      if (half == static_cast<uint32_t>(icu::CollationElementIterator::NULLORDER)) break;
      if ((half & 0xC0) == 0xC0) {
        if (unit.count == 0) return std::nullopt;
        CollationElement& element = table_->elements_.back();
        element[0] |= half >> 16;
        element[1] |= (half >> 8) & 0xFF;
        element[2] |= half & 0x3F;
        continue;
      }
      if (unit.count + 1 == CollationTable::kNoPair || table_->elements_.size() == 0xFFFF) {
        return std::nullopt;
      }
      table_->elements_.push_back({half & 0xFFFF0000, half & 0xFF00, (half & 0x3F) << 8});
      ++unit.count;
    }
    if (!RecordKeyPrimary(text, unit)) return std::nullopt;
    return unit;
  }

  // ICU moves whole scripts when it compares (Thai ahead of the others), by
  // rewriting primaries. A sort key holds the rewritten primaries, so a text
  // with a single primary weight shows how that one is rewritten.
  bool RecordKeyPrimary(const icu::UnicodeString& text, const CollationUnit& unit) {
    const CollationElement* elements = table_->Elements(unit);
    auto with_primary = [](const CollationElement& e) { return e[0] != 0; };
    if (std::count_if(elements, elements + unit.count, with_primary) != 1) return true;
    uint32_t raw = (*std::find_if(elements, elements + unit.count, with_primary))[0];
    uint8_t key[64];
    int32_t length = collator_.getSortKey(text, key, sizeof key);
    uint32_t primary = 0;
    int bytes = 0;
    // Bytes 0 and 1 end the primary level of a key.
    for (; bytes < length && key[bytes] > 1; ++bytes) {
      if (bytes == 4) return false;
      primary = primary << 8 | key[bytes];
    }
    if (bytes == 0) return false;
    primary <<= 8 * (4 - bytes);
    auto [it, added] = key_primaries_.emplace(raw, primary);
    return added || it->second == primary;
  }

  // Also checks what comparing relies on: weights are nested, an element
  // with a weight on one level has weights on all later levels.
  bool ReorderPrimaries() {
    for (CollationElement& element : table_->elements_) {
      if ((element[0] != 0 && element[1] == 0) || (element[1] != 0 && element[2] == 0)) {
        return false;
      }
      if (element[0] == 0) continue;
      auto it = key_primaries_.find(element[0]);
      if (it == key_primaries_.end()) return false;
      element[0] = it->second;
    }
    return true;
  }

  bool AddContractions() {
    icu::UnicodeSet contractions;
    UErrorCode status = U_ZERO_ERROR;
    ucol_getContractionsAndExpansions(collator_.toUCollator(), contractions.toUSet(), nullptr, true,
                                      &status);
    if (U_FAILURE(status)) return false;
    icu::UnicodeSetIterator it(contractions);
    while (it.next()) {
      if (!it.isString()) continue;
      const icu::UnicodeString& text = it.getString();
      std::vector<unsigned char> bytes;
      for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        auto byte = ByteOf(text.char32At(i));
        if (!byte) break;
        bytes.push_back(*byte);
      }
      if (bytes.size() != static_cast<size_t>(text.countChar32())) continue;  // not code page 874
      if (!AddPair(text, bytes)) return false;
    }
    return true;
  }

  bool AddPair(const icu::UnicodeString& text, const std::vector<unsigned char>& bytes) {
    if (bytes.size() != 2) return false;
    CollationTable::ByteEntry& first = table_->bytes_[bytes[0]];
    if (first.mark_rank != 0 || table_->bytes_[bytes[1]].mark_rank != 0) return false;
    if (first.pair_row == 0) {
      if (table_->pair_rows_.size() == 0xFF) return false;
      std::array<CollationUnit, 256> row;
      row.fill({0, CollationTable::kNoPair});
      table_->pair_rows_.push_back(row);
      first.pair_row = static_cast<uint8_t>(table_->pair_rows_.size());
    }
    auto unit = AddUnit(text);
    if (!unit) return false;
    table_->pair_rows_[first.pair_row - 1][bytes[1]] = *unit;
    return true;
  }

  const icu::RuleBasedCollator& collator_;
  CollationTable* table_ = nullptr;
  std::map<uint32_t, uint32_t> key_primaries_;  // ICU's primary -> as compared
};

const CollationTable* CollationTable::Find() {
  static const std::unique_ptr<CollationTable> table = [] {
    auto* collator = dynamic_cast<const icu::RuleBasedCollator*>(&SharedCollator(false));
    return collator ? CollationTableBuilder(*collator).Build() : nullptr;
  }();
  return table.get();
}

}  // namespace plat
