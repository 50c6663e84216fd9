/*
 * Turns the rows of one operand into groups and delivers one row for each. The constructor finds
 * the key columns and orders the operand by them, so a group is a run of neighbouring rows.
 * ReadGroup accumulates one run, remembers where the next starts and returns to the run's last
 * row; InternalNext resumes from the remembered place. Without keys the whole input is one group,
 * read in full or, for a lone MIN or MAX, settled by one row found along an index. The running
 * aggregates live in the column expressions and the condition, so they are reset before a group is
 * read.
 */
#include "engine/sql/operators/group_by_operator.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>

#include "engine/base/rz_exception.h"
#include "engine/expressions/field_node.h"
#include "engine/expressions/function_nodes.h"
#include "engine/values/data_types.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

// Types whose index order is the order MIN and MAX compare in: texts of
// one byte per character (the index column's case-sensitive order refines
// the case-insensitive one that MIN and MAX use), whole numbers and dates.
// Floating types (negative zero) and the rest keep the full read.
bool IndexOrderServesExtremes(AdvancedFieldType type) {
  switch (type) {
    case AdvancedFieldType::kChar:
    case AdvancedFieldType::kString:
    case AdvancedFieldType::kShortint:
    case AdvancedFieldType::kSmallint:
    case AdvancedFieldType::kInteger:
    case AdvancedFieldType::kLargeint:
    case AdvancedFieldType::kByte:
    case AdvancedFieldType::kWord:
    case AdvancedFieldType::kCardinal:
    case AdvancedFieldType::kAutoinc:
    case AdvancedFieldType::kAutoincShortint:
    case AdvancedFieldType::kAutoincSmallint:
    case AdvancedFieldType::kAutoincInteger:
    case AdvancedFieldType::kAutoincLargeint:
    case AdvancedFieldType::kAutoincByte:
    case AdvancedFieldType::kAutoincWord:
    case AdvancedFieldType::kAutoincCardinal:
    case AdvancedFieldType::kCurrency:
    case AdvancedFieldType::kDate:
    case AdvancedFieldType::kTime:
    case AdvancedFieldType::kDateTime:
    case AdvancedFieldType::kTimeStamp:
      return true;
    default:
      return false;
  }
}

// Stricter than Compare: "ab" and "Ab" are equal when case is ignored but not identical here. The
// size test keeps memcmp away from the data pointers of empty values.
bool Identical(const TRZVariant& a, const TRZVariant& b) {
  return a.DataType() == b.DataType() && a.Size() == b.Size() &&
         (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), static_cast<size_t>(a.Size())) == 0);
}

}  // namespace

TRZAOGroupBy::TRZAOGroupBy(std::unique_ptr<TRZAO> operand, const TRZFields* group_by,
                           const TRZFields& select_list, int32_t highest)
    : TRZAO(std::move(operand), nullptr, "", "") {
  // With no keys the constructor stops after copying the columns, so the operand gets no ordering
  // and group_keys_ stays empty.
  no_list_ = group_by == nullptr || group_by->empty();
  grouping_ = true;
  materialized_ = false;
  const std::vector<TRZFieldLink>& source = left_->Columns();
  for (int32_t i = 0; i < static_cast<int32_t>(source.size()); ++i) {
    TRZFieldLink column = CopyColumn(source[i], left_.get(), i);
    column.hidden = true;
    AppendColumn(std::move(column));
  }
  if (no_list_) return;
  std::string key_names;
  for (int32_t i = 0; i < static_cast<int32_t>(group_by->size()); ++i) {
    const TRZSelectListItem& item = (*group_by)[i];
    int32_t found = FindFields(item.column_name, item.table_name, true, &group_keys_, false);
    // A name that is no column may be an alias of the select list: for SELECT A AS X ... GROUP BY
    // X the key becomes A. The bound highest is itself a valid index.
    for (int32_t s = 0; found == 0 && s <= highest && s < int32_t(select_list.size()); ++s) {
      const TRZSelectListItem& selected = select_list[s];
      if (!SameName(selected.alias, item.column_name)) continue;
      // An alias of an aggregate cannot be a key, since its value exists only once the groups are
      // formed; found stays 0 and the error below is raised.
      if (selected.is_expression && selected.expression->IsAggregated()) break;
      found = FindFields(selected.column_name, selected.is_expression ? "" : selected.table_name,
                         true, &group_keys_, false);
    }
    if (found <= 0) {
      throw ERZException::CreateFmt(
          20245,
          "Invalid field for GROUP BY. Table name = '%s', FieldName = '%s', i = %d, FieldExists = "
          "%d",
          item.table_name, item.column_name, i, found);
    }
    // The operand is ordered by its own column names, joined as "A;B", so the key is traced back
    // through source_index instead of using the name written in GROUP BY.
    const TRZFieldLink& key = columns_[group_keys_.back()];
    key_names += (key_names.empty() ? "" : ";") + source[key.source_index].name;
  }
  // ReadGroup compares neighbouring rows only; without this order one key value could come out as
  // several groups.
  left_->SetOrderBy(key_names, "", "");
}

void TRZAOGroupBy::BeforeOperandsOpened() {
  // A base table then hands over its rows grouped by a sort in memory after
  // one read in page order, rather than along an index, row by row.
  if (no_list_ || !left_) return;
  // Holds positions among the operand's columns, not among this operator's, and may name a column
  // twice.
  std::vector<int32_t> read;
  const auto add = [&](int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(columns_.size())) return;
    const TRZFieldLink& column = columns_[index];
    if (column.source_op == left_.get()) read.push_back(column.source_index);
  };
  const std::function<void(const TRZExprNode&)> walk = [&](const TRZExprNode& node) {
    // Only fields bound to this operator index columns_; a field bound elsewhere carries a number
    // that means something else.
    const auto* field = dynamic_cast<const TRZExprNodeField*>(&node);
    if (field != nullptr && field->BoundOperator() == this) add(field->FieldNo());
    for (const auto& child : node.GetChildren()) walk(*child);
  };
  // Keys, column expressions and the condition are all searched, because a column used in any of
  // them is read from the operand even when it is not shown.
  for (int32_t key : group_keys_) add(key);
  for (const TRZFieldLink& column : columns_) {
    if (column.expression && column.expression->Root()) walk(*column.expression->Root());
  }
  if (condition_ && condition_->Root()) walk(*condition_->Root());
  left_->SetColumnsRead(std::move(read));
}

// The base class sets the list first, then each plain column is checked to be a group key.
// Expressions and "*" items skip the check. Without GROUP BY there are no keys, so a plain column
// found here is refused.
void TRZAOGroupBy::SetFieldList(TRZFields& items, int32_t highest, bool) {
  TRZAO::SetFieldList(items, highest, false);
  for (int32_t i = 0; i <= highest && i < static_cast<int32_t>(items.size()); ++i) {
    const TRZSelectListItem& item = items[i];
    if (item.is_expression || item.all_columns) continue;
    std::vector<int32_t> found;
    if (FindFields(item.column_name, item.table_name, false, &found, false) <= 0) {
      throw ERZException::CreateFmt(10341, "Cannot find field %s in table %s", item.column_name,
                                    item.table_name);
    }
    for (int32_t index : found) {
      if (std::find(group_keys_.begin(), group_keys_.end(), index) != group_keys_.end()) continue;
      throw ERZException::CreateFmt(
          10342,
          "Field is not included in GROUP BY list. Table name = '%s', Field name = '%s', FieldNo "
          "= %d, Found field name = '%s'",
          item.table_name, item.column_name, index, columns_[index].name);
    }
  }
}

// Must cover the same expressions as AccumulateRow, or totals of one group would run into the
// next.
void TRZAOGroupBy::ResetAggregates() {
  if (condition_) condition_->ResetAggregates();
  for (TRZFieldLink& column : columns_) {
    if (column.aggregate) column.expression->ResetAggregates();
  }
}

void TRZAOGroupBy::AccumulateRow() {
  if (condition_) condition_->Accumulate();
  for (TRZFieldLink& column : columns_) {
    if (column.aggregate) column.expression->Accumulate();
  }
}

// Returns true when the aggregates are complete, also when there was no value to take. False means
// that nothing has been accumulated, so the caller can start the full read without another reset.
bool TRZAOGroupBy::AccumulateExtremeFromIndex() {
  // A condition may hold aggregates of its own that need every row, and a distinct or first-rows
  // operand delivers a selection that a walk along its table's index would not respect.
  if (condition_ || !left_ || !left_->IsBaseTable() || left_->IsDistinct() ||
      left_->KeepsFirstRows()) {
    return false;
  }
  const TRZExprNodeAggregated* extreme = nullptr;
  for (const TRZFieldLink& column : columns_) {
    if (!column.aggregate) continue;
    // A second aggregate, such as a COUNT beside the MAX, needs the full read. So does an
    // expression like MAX(A) + 1, whose root is not the aggregate itself.
    if (extreme != nullptr) return false;
    extreme = dynamic_cast<const TRZExprNodeAggregated*>(column.expression->Root());
    if (extreme == nullptr) return false;
  }
  if (extreme == nullptr ||
      (extreme->Operator() != ExprOperator::kMin && extreme->Operator() != ExprOperator::kMax)) {
    return false;
  }
  const auto* field = dynamic_cast<const TRZExprNodeField*>(&extreme->Child(0));
  if (field == nullptr || field->IsOuterReference()) return false;
  std::vector<int32_t> found;
  left_->FindFields(field->FieldName(), field->TableName(), false, &found, true);
  if (found.size() != 1) return false;
  TRZOperatorTable& input = left_->ResultTable();
  const TRZFieldLink& source = left_->Columns()[found.front()];
  TRZLocalCursor* cursor = input.Cursor();
  // Requiring that no index is active is what lets restore clear the index name below without
  // losing an earlier choice.
  if (source.source_dataset != &input || cursor == nullptr || cursor->ActiveIndexId() != -1 ||
      !IndexOrderServesExtremes(source.data_type)) {
    return false;
  }
  const TRZFieldDef& def = cursor->TableFieldDefs().GetFieldDef(source.source_index);
  // A stored index on the column whose keys hold whole values.
  const TRZIndexDefs& indexes = cursor->GetIndexDefs();
  const TRZIndexDef* index = nullptr;
  for (int32_t i = 0; i < indexes.GetCount() && index == nullptr; ++i) {
    const TRZIndexDef& candidate = indexes.GetIndexDef(i);
    if (candidate.Temporary() || candidate.GetColumnCount() == 0) continue;
    const TRZIndexColumn& key = candidate.GetColumn(0);
    if (plat::UpperCase(key.field_name) != plat::UpperCase(def.Name())) continue;
    // With a field of 40 characters and a key of 20, texts that differ only after the twentieth
    // would share a key, and the end of the index need not hold the extreme.
    if (IsStringOrGuidAdvancedType(def.AdvancedType()) && def.Size() > key.max_length) continue;
    index = &candidate;
  }
  if (index == nullptr) return false;
  // NULL sorts first in an ascending index.
  const bool forward =
      (extreme->Operator() == ExprOperator::kMin) != index->GetColumn(0).descending;
  cursor->SetIndexName(index->Name());
  TRZExpression* const condition = cursor->QueryCondition();
  // Leaves the cursor as it found it on every path.
  const auto restore = [&] {
    if (cursor->QueryCondition() != condition) cursor->SetQueryCondition(condition);
    cursor->SetIndexName("");
  };
  bool settled = true;
  std::optional<TRZRecordAddress> found_row;
  try {
    TRZVariant value;
    TRZVariant first;
    // MIN on an ascending index and MAX on a descending one walk forward; the other two pairings
    // start at the last row and walk back. Either way the first value that is not NULL is the
    // extreme.
    for (forward ? input.RowFirst() : input.RowLast(); forward ? !input.RowEof() : !input.RowBof();
         forward ? input.RowNext() : input.RowPrior()) {
      input.ReadValue(value, source.source_index, true);
      // If every value is NULL, found_row stays empty and the method still succeeds, leaving the
      // aggregates as they were reset.
      if (value.IsNull()) continue;
      if (!found_row) {
        found_row = input.RowBookmark();
        first.Assign(value, true);
        // The extreme's equals lie next to it in the index, whether the
        // condition takes them or not: they are walked without it, one
        // index step each instead of a search for the next match. An
        // identical one changes nothing; one that differs sends to the
        // full read, as it would with the condition.
        if (condition != nullptr) cursor->SetQueryCondition(nullptr);
        continue;
      }
      // The full read keeps the first equal one met in stored order, which
      // only matters when they differ.
      if (value.Compare(first, true, true, false) != CompareCode::kEqual) break;
      // If "ab" and "Ab" tie for the extreme, the one to show depends on stored order, which the
      // index does not tell.
      if (!Identical(value, first)) {
        settled = false;
        break;
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  // The cursor gets its condition and stored order back before the found row is fetched, and
  // before a full read could start.
  restore();
  if (!settled) return false;
  if (found_row) {
    // Feeding this single row to the aggregate gives the same MIN or MAX as feeding it all of
    // them.
    input.RowGoto(*found_row);
    AccumulateRow();
  }
  return true;
}

bool TRZAOGroupBy::OnlyAggregatesShown() const {
  return std::all_of(columns_.begin(), columns_.end(),
                     [](const TRZFieldLink& column) { return column.aggregate || column.hidden; });
}

// Reads the operand's current row, so the operand must stand on one.
std::vector<TRZVariant> TRZAOGroupBy::GroupKeys() {
  std::vector<TRZVariant> keys(group_keys_.size());
  for (size_t k = 0; k < group_keys_.size(); ++k) GetFieldValue(keys[k], group_keys_[k], true);
  return keys;
}

// Both lists come from GroupKeys and so have the same length. A comparison that throws is reported
// again with the name of the key column.
bool TRZAOGroupBy::SameKeys(const std::vector<TRZVariant>& a,
                            const std::vector<TRZVariant>& b) const {
  for (size_t k = 0; k < a.size(); ++k) {
    CompareCode code;
    try {
      code = a[k].Compare(b[k], false, false, false);
    } catch (const std::exception& error) {
      const std::string& name = columns_[group_keys_[k]].name;
      throw ERZException::CreateFmt(10340, "Cannot compare values for fields: %s, %s. Error: %s",
                                    name, name, error.what());
    }
    if (code != CompareCode::kEqual) return false;
  }
  return true;
}

// Expects the operand on the first row of a group. With keys 1, 1, 2 it accumulates two rows,
// meets the third, keeps that row's bookmark for the next group and goes back to the second, whose
// values the non-aggregate columns then show.
void TRZAOGroupBy::ReadGroup() {
  TRZOperatorTable& input = left_->ResultTable();
  ResetAggregates();
  const std::vector<TRZVariant> keys = GroupKeys();
  TRZRecordAddress last;
  // The first row belongs to the group by definition, so it is accumulated before any comparison.
  // The end is tested before GroupKeys, which needs a row to read.
  do {
    AccumulateRow();
    last = input.RowBookmark();
    left_->Next();
  } while (!left_->Eof() && SameKeys(keys, GroupKeys()));
  // An empty bookmark marks the last group; InternalNext ends the result on it.
  next_group_.reset();
  if (!left_->Eof()) next_group_ = input.RowBookmark();
  // Going through the result table also clears its end flag, so the last group can be read
  // although the operand had run out.
  input.RowGoto(last);
}

void TRZAOGroupBy::InternalFirst() {
  end_ = false;
  if (no_list_) {
    // One row over the whole input; the non-aggregate columns show the
    // first row. Finding that row may walk the whole filtered input, which
    // a lone extreme read from an index does not need.
    ResetAggregates();
    if (AccumulateExtremeFromIndex()) {
      // The index search leaves the operand on the extreme's row or on none, while other shown
      // columns need the first row.
      if (!OnlyAggregatesShown()) left_->First();
      return;
    }
    // With no input rows the loop does nothing and end_ stays false, so an ungrouped aggregate
    // still delivers one row. A grouped query over no rows delivers none.
    for (left_->First(); !left_->Eof(); left_->Next()) AccumulateRow();
    left_->First();
    return;
  }
  left_->First();
  end_ = left_->Eof();
  if (!end_) ReadGroup();
}

void TRZAOGroupBy::InternalNext() {
  if (no_list_) {
    end_ = true;
    return;
  }
  if (!next_group_) {
    end_ = true;
    return;
  }
  // ReadGroup went back to the finished group's last row, so the operand must be moved to the next
  // group's first row before it is read.
  left_->ResultTable().RowGoto(*next_group_);
  ReadGroup();
}

}  // namespace rz
