// A whole walk tested on an index's keys. A condition no index narrows
// (a part of a name, "%4567%") would walk every record page of the table,
// though it reads one column: an index holding that column is a fraction
// of the table's size and stays in the page cache, where a big table's
// walk passes through the cache's ring and reads its pages from the file
// every time. An index key holds the column's bytes as the record does
// (key_ref.h), so a record image made of them answers the condition as
// the record would, through the same evaluation. A prefix column cut at
// its length holds only part of its value: such entries are kept apart,
// and their records are read and tested as a walk would test them.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/containers.h"
#include "engine/expressions/field_node.h"
#include "engine/expressions/function_nodes.h"
#include "engine/expressions/predicate_nodes.h"
#include "engine/storage/btree/btree_page.h"
#include "engine/storage/btree/record_index.h"
#include "engine/storage/scan/table_scan_run.h"
#include "engine/values/like_match.h"
#include "engine/values/value_buffer.h"

namespace rz {
namespace {

// An index whose entries are at most this fraction of a record's size is
// worth its walk.
constexpr int32_t kRecordToEntryRatio = 4;
// Entries whose values are cut have their records read one by one: more of
// them than this share of the table's pages make the walk give up, as a
// walk of the table reads them in fewer, longer reads.
constexpr int64_t kPagesPerCutEntry = 2;

// Whether the node reads nothing of the walked record but fields marked
// covered: fields of outer rows, constants, parameters and the operators
// over them. Anything else (a subquery, an aggregate, a BLOB or a system
// value) may read the record or its table another way.
bool ReadsOnlyCovered(const TRZExprNode& node, const std::vector<bool>& covered) {
  if (const auto* field = dynamic_cast<const TRZExprNodeField*>(&node)) {
    if (field->IsOuterReference()) return true;
    const int32_t field_no = field->FieldNo();
    return field->Cursor() != nullptr && field_no >= 0 &&
           field_no < static_cast<int32_t>(covered.size()) && covered[field_no];
  }
  const auto* comparison = dynamic_cast<const TRZExprNodeComparison*>(&node);
  const bool plain = dynamic_cast<const TRZExprNodeConst*>(&node) != nullptr ||
                     (comparison != nullptr && comparison->GetQuantifier() == Quantifier::kNone) ||
                     dynamic_cast<const TRZExprNodeBoolean*>(&node) != nullptr ||
                     dynamic_cast<const TRZExprNodeArithmetic*>(&node) != nullptr ||
                     dynamic_cast<const TRZExprNodeStringFunction*>(&node) != nullptr ||
                     dynamic_cast<const TRZExprNodeDateFunction*>(&node) != nullptr ||
                     dynamic_cast<const TRZExprNodeCast*>(&node) != nullptr ||
                     dynamic_cast<const TRZExprNodeCase*>(&node) != nullptr;
  if (!plain) return false;
  return std::all_of(node.GetChildren().begin(), node.GetChildren().end(),
                     [&covered](const auto& child) { return ReadsOnlyCovered(*child, covered); });
}

// Writes the key's columns into the record image; false when a column's
// value is cut, so that the image cannot stand for the record.
bool WriteImage(const uint8_t* key, const TRZRecordKeyRef& keys, uint8_t* image) {
  for (int32_t i = 0; i < keys.ColumnCount(); ++i) {
    const TRZKeyColumn& column = keys.Column(i);
    const uint8_t* slot = key + column.index_key_offset;
    if (!HoldsWholeValue(slot, column)) return false;
    const bool null = slot[0] == 1;
    SetBufferBit(null, column.field_no, image);
    if (null) continue;
    const int32_t held = column.index_slot_size - column.tail - 1;
    std::memcpy(image + column.field_offset, slot + 1, static_cast<size_t>(held));
    // A shorter prefix ends within its bytes; the rest of the field is as
    // a record's text would leave it.
    std::memset(image + column.field_offset + held, 0,
                static_cast<size_t>(column.full_slot_size - 1 - held));
  }
  return true;
}

bool IsNarrowText(BaseFieldType type) {
  return type == BaseFieldType::kString || type == BaseFieldType::kChar;
}

// A condition that is one column LIKE (or NOT LIKE) a fixed pattern, as a
// search for a part of a name is: matched on the key slot's bytes as the
// LIKE node matches two narrow texts (predicate_nodes.cpp), a NULL on
// either side matching nothing, without a record image or a value made
// for each entry.
class KeyLike {
 public:
  static std::optional<KeyLike> Of(const TRZExprNode& root, const TRZRecordKeyRef& keys) {
    const auto* like = dynamic_cast<const TRZExprNodeBoolean*>(&root);
    if (like == nullptr || like->GetChildren().size() != 2 ||
        (like->Operator() != ExprOperator::kLike && like->Operator() != ExprOperator::kNotLike)) {
      return std::nullopt;
    }
    const auto* field = dynamic_cast<const TRZExprNodeField*>(&like->Child(0));
    auto* pattern = dynamic_cast<TRZExprNodeConst*>(&like->Child(1));
    if (field == nullptr || field->IsOuterReference() || field->Cursor() == nullptr ||
        pattern == nullptr) {
      return std::nullopt;
    }
    for (int32_t i = 0; i < keys.ColumnCount(); ++i) {
      const TRZKeyColumn& column = keys.Column(i);
      if (column.field_no != field->FieldNo()) continue;
      if (!IsNarrowText(column.base_type)) return std::nullopt;
      const TRZVariant& value = pattern->GetValue();
      KeyLike test;
      test.column_ = column;
      test.case_insensitive_ = like->CaseInsensitive();
      test.negated_ = like->Operator() == ExprOperator::kNotLike;
      test.null_pattern_ = value.IsNull();
      if (!test.null_pattern_) {
        if (!IsNarrowText(value.DataType())) return std::nullopt;
        test.pattern_.assign(reinterpret_cast<const char*>(value.Data()),
                             static_cast<size_t>(TextLength(value.Data(), false, value.Size())));
      }
      return test;
    }
    return std::nullopt;
  }

  // Nothing when the key holds the column's value cut (HoldsWholeValue).
  std::optional<bool> Matches(const uint8_t* key) const {
    const uint8_t* slot = key + column_.index_key_offset;
    if (slot[0] == 1) return false;
    const int32_t held = column_.index_slot_size - column_.tail - 1;
    const int32_t length = TextLength(slot + 1, false, held);
    if (column_.tail != 0 && length == held) return std::nullopt;
    if (null_pattern_) return false;
    const std::string_view text(reinterpret_cast<const char*>(slot + 1),
                                static_cast<size_t>(length));
    return MatchLikePattern(text, pattern_, case_insensitive_) != negated_;
  }

 private:
  TRZKeyColumn column_;
  std::string pattern_;
  bool null_pattern_ = false;
  bool case_insensitive_ = false;
  bool negated_ = false;
};

}  // namespace

std::optional<bool> ScanRun::ScanIndexKeys() {
  if (!fill_ || !forward_ || !restart_ || cursor_.HasIndex() || cursor_.RecordTest() != nullptr) {
    return std::nullopt;
  }
  const TRZExpression* last_tested = nullptr;
  int32_t tested = 0;
  for (int32_t i = 0; i < conditions_.Count(); ++i) {
    const TRZExpression* expression = conditions_.Item(i).Expression();
    if (expression == nullptr) return std::nullopt;
    if (expression->IsEmpty()) continue;
    last_tested = expression;
    ++tested;
  }
  if (tested == 0) return std::nullopt;

  const int32_t field_count = table_.FieldManager().FieldDefs().GetCount();
  const int32_t record_size = table_.FieldManager().FieldDefs().GetStoredRecordSize();
  TRZBTreeRecordIndex* best = nullptr;
  const TRZIndexDefs& defs = table_.IndexManager().IndexDefs();
  for (int32_t d = 0; d < defs.GetCount(); ++d) {
    const TRZIndexDef& def = defs.GetIndexDef(d);
    if (def.Temporary() || def.RootPage() == -1) continue;
    auto* index = dynamic_cast<TRZBTreeRecordIndex*>(&Index(def.ObjectId()));
    if (index == nullptr) continue;
    const TRZRecordKeyRef& keys = index->KeyRef();
    const int32_t entry_size = keys.KeySize() + kRecordAddressSize;
    if (entry_size * kRecordToEntryRatio > record_size) continue;
    if (best != nullptr && best->KeyRef().KeySize() <= keys.KeySize()) continue;
    std::vector<bool> covered(static_cast<size_t>(field_count), false);
    for (int32_t c = 0; c < keys.ColumnCount(); ++c) covered[keys.Column(c).field_no] = true;
    const bool serves = [&] {
      for (int32_t i = 0; i < conditions_.Count(); ++i) {
        const TRZExpression* expression = conditions_.Item(i).Expression();
        if (!expression->IsEmpty() && !ReadsOnlyCovered(*expression->Root(), covered)) {
          return false;
        }
      }
      return true;
    }();
    if (serves) best = index;
  }
  if (best == nullptr) return std::nullopt;

  TRZBaseRecordManager& records = *table_.RecordManager();
  const int64_t table_pages =
      records.RecordCount() * record_size / std::max<int32_t>(table_.PageStore()->PageSize(), 1);
  const int64_t cut_limit = table_pages / kPagesPerCutEntry;
  const TRZRecordKeyRef& keys = best->KeyRef();
  std::vector<uint8_t> image(scratch_.size(), 0);
  // The records to read, and whether each still needs its test.
  std::vector<std::pair<TRZRecordAddress, bool>> kept;
  int64_t cut = 0;
  // One condition of one LIKE is matched on the keys' bytes; any other is
  // evaluated over a record image.
  std::optional<KeyLike> like;
  if (tested == 1) like = KeyLike::Of(*last_tested->Root(), keys);
  bool given_up = false;
  best->WalkLeaves(session_id_, [&](const TRZBTreePage& leaf) {
    const int32_t count = leaf.Count();
    if (count == 0) return true;
    const int32_t entry_size = leaf.EntrySize();
    const uint8_t* key = leaf.KeyAt(0);
    for (int32_t e = 0; e < count; ++e, key += entry_size) {
      std::optional<bool> match;
      if (like) {
        match = like->Matches(key);
      } else if (WriteImage(key, keys, image.data())) {
        match = MatchesConditions(image.data());
      }
      if (!match) {
        given_up = ++cut > cut_limit;
        if (given_up) return false;
      }
      if (!match || *match) kept.emplace_back(LoadRecordAddress(key + keys.KeySize()), !match);
    }
    return true;
  });
  if (given_up) return std::nullopt;

  // In stored order, as the walk of the records meets them.
  std::sort(kept.begin(), kept.end(), [&records](const auto& a, const auto& b) {
    return records.CompareRecordAddresses(a.first, b.first) < 0;
  });
  for (const auto& [address, test] : kept) {
    if (!ReadInto(address, scratch_.data(), true)) continue;
    if (test && !MatchesConditions(scratch_.data())) continue;
    Include(address, nullptr, scratch_.data());
  }
  return false;
}

}  // namespace rz
