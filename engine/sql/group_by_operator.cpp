/*
 * Turns an operand's rows into one row per group. The constructor asks the operand for its rows in
 * the order of the group keys, so that the rows of a group lie side by side, and each step walks
 * one such run and feeds it to the aggregates. Without keys the whole input makes a single row.
 * The operand's position is shared state: after a group is read it stands on a row of that group,
 * and next_group_ remembers where the walk goes on.
 */
#include "engine/sql/group_by_operator.h"

#include <algorithm>
#include <exception>

#include "engine/base/rz_exception.h"

namespace rz {

TRZAOGroupBy::TRZAOGroupBy(std::unique_ptr<TRZAO> operand, const TRZFields* group_by,
                           const TRZFields& select_list, int32_t highest)
    : TRZAO(std::move(operand), nullptr, "", "") {
  no_list_ = group_by == nullptr || group_by->empty();
  grouping_ = true;
  materialized_ = false;
  const std::vector<TRZFieldLink>& source = left_->Columns();
  for (int32_t i = 0; i < static_cast<int32_t>(source.size()); ++i) {
    TRZFieldLink column = CopyColumn(source[i], left_.get(), i);
    column.hidden = true;
    AppendColumn(std::move(column));
  }
  // Without keys the operand's order is left alone.
  if (no_list_) return;
  std::string key_names;
  for (int32_t i = 0; i < static_cast<int32_t>(group_by->size()); ++i) {
    const TRZSelectListItem& item = (*group_by)[i];
    // A column of the operand wins over a select-list alias of the same name, since the aliases
    // are tried only when nothing is found here.
    int32_t found = FindFields(item.column_name, item.table_name, true, &group_keys_, false);
    for (int32_t s = 0; found == 0 && s <= highest && s < int32_t(select_list.size()); ++s) {
      const TRZSelectListItem& selected = select_list[s];
      if (!SameName(selected.alias, item.column_name)) continue;
      // An aggregate has no value until its group is complete, so it cannot be a key; found stays
      // 0 and the error below is raised.
      if (selected.is_expression && selected.expression->IsAggregated()) break;
      found = FindFields(selected.column_name, selected.is_expression ? "" : selected.table_name,
                         true, &group_keys_, false);
    }
    if (found <= 0) {
      throw ERZException::CreateFmt(
          20245,
          "Invalid field for GROUP BY. Table name = '%s', FieldName = '%s', i = %d, FieldExists = "
          "%d",
          {item.table_name, item.column_name, i, found});
    }
    const TRZFieldLink& key = columns_[group_keys_.back()];
    // The order is carried out by the operand, so the keys go by the operand's own column names,
    // such as "P;Q" for two keys.
    key_names += (key_names.empty() ? "" : ";") + source[key.source_index].name;
  }
  left_->SetOrderBy(key_names, "", "");
}

// Refuses a plain column that is not a group key, as its value could differ within a group.
// Without GROUP BY there are no keys, so every plain column found is refused. Expressions are not
// checked here.
void TRZAOGroupBy::SetFieldList(TRZFields& items, int32_t highest, bool) {
  TRZAO::SetFieldList(items, highest, false);
  for (int32_t i = 0; i <= highest && i < static_cast<int32_t>(items.size()); ++i) {
    const TRZSelectListItem& item = items[i];
    if (item.is_expression || item.all_columns) continue;
    std::vector<int32_t> found;
    if (FindFields(item.column_name, item.table_name, false, &found, false) <= 0) {
      throw ERZException::CreateFmt(10341, "Cannot find field %s in table %s",
                                    {item.column_name, item.table_name});
    }
    for (int32_t index : found) {
      if (std::find(group_keys_.begin(), group_keys_.end(), index) != group_keys_.end()) continue;
      throw ERZException::CreateFmt(
          10342,
          "Field is not included in GROUP BY list. Table name = '%s', Field name = '%s', FieldNo "
          "= %d, Found field name = '%s'",
          {item.table_name, item.column_name, index, columns_[index].name});
    }
  }
}

void TRZAOGroupBy::ResetAggregates() {
  // HAVING may hold aggregates of its own, which must start and grow together with those of the
  // columns.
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

// Reads the keys from the operand's current row, so the result changes as the operand moves.
std::vector<TRZVariant> TRZAOGroupBy::GroupKeys() {
  std::vector<TRZVariant> keys(group_keys_.size());
  for (size_t k = 0; k < group_keys_.size(); ++k) GetFieldValue(keys[k], group_keys_[k], true);
  return keys;
}

// Both lists must come from GroupKeys, since b is read up to the length of a. A failed comparison
// is raised again as 10340 with the column's name.
bool TRZAOGroupBy::SameKeys(const std::vector<TRZVariant>& a,
                            const std::vector<TRZVariant>& b) const {
  for (size_t k = 0; k < a.size(); ++k) {
    CompareCode code;
    try {
      code = a[k].Compare(b[k], false, false, false);
    } catch (const std::exception& error) {
      const std::string& name = columns_[group_keys_[k]].name;
      throw ERZException::CreateFmt(10340, "Cannot compare values for fields: %s, %s. Error: %s",
                                    {name, name, error.what()});
    }
    if (code != CompareCode::kEqual) return false;
  }
  return true;
}

// The operand must stand on the first row of a group. The end of the group shows only once the
// operand has moved past it, so the last row is noted before each move and returned to afterwards;
// otherwise the plain columns would show the next group.
void TRZAOGroupBy::ReadGroup() {
  TRZOperatorTable& input = left_->ResultTable();
  ResetAggregates();
  const std::vector<TRZVariant> keys = GroupKeys();
  TRZRecordAddress last;
  do {
    AccumulateRow();
    last = input.RowBookmark();
    left_->Next();
  } while (!left_->Eof() && SameKeys(keys, GroupKeys()));
  // Left empty at the end of the input, which tells InternalNext that no group follows.
  next_group_.reset();
  if (!left_->Eof()) next_group_ = input.RowBookmark();
  input.RowGoto(last);
}

void TRZAOGroupBy::InternalFirst() {
  left_->First();
  // Stays false without keys even on an empty input, so COUNT(*) still gives its one row with 0.
  // With keys an empty input gives no rows.
  end_ = false;
  if (no_list_) {
    // One row over the whole input; the non-aggregate columns show the
    // first row.
    ResetAggregates();
    for (; !left_->Eof(); left_->Next()) AccumulateRow();
    left_->First();
    return;
  }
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
  // The operand was put back on the last row of the group just shown, so it has to jump to the
  // next group before reading.
  left_->ResultTable().RowGoto(*next_group_);
  ReadGroup();
}

}  // namespace rz
