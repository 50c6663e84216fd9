/*
 * Implements what the relational operators have in common: a column list that says where each
 * value comes from, name lookup over it, and the storing of an operator's rows in a table. Open
 * binds the condition, opens the operands and calls Materialize, which creates the table, fills it
 * by walking First, Next and Eof, and points the columns at it before the operands are destroyed.
 * Until then GetFieldValue reads through operands and expressions; afterwards it reads
 * result_table_. A base table operator has its own table there. A select list must be set before
 * the rows are stored, since the hidden flags decide which columns are kept.
 */
#include "engine/sql/operators/relational_operator.h"

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/values/data_types.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

constexpr char kInvalidFieldNumber[] = "Invalid field number - FieldNo = %d, FieldCount = %d";
constexpr char kHiddenField[] =
    "Cannot access hidden field: table name = %s, field name = %s, display name = %s, FieldNo = "
    "%d";

bool Contains(const std::vector<int32_t>& list, int32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

TRZIndexColumnLists OrderByStringsToLists(std::string_view columns, std::string_view descending,
                                          std::string_view case_insensitive) {
  TRZIndexColumnLists lists;
  lists.field_names = SplitFieldNames(columns);
  const std::vector<std::string> desc = SplitFieldNames(descending);
  const std::vector<std::string> no_case = SplitFieldNames(case_insensitive);
  // The result lists run in parallel, one entry per column. For columns A and B with B named as
  // descending, directions becomes ASC, DESC. Names must be spelt alike in the strings, as the
  // match is exact.
  for (const std::string& name : lists.field_names) {
    const bool is_desc = std::find(desc.begin(), desc.end(), name) != desc.end();
    const bool is_no_case = std::find(no_case.begin(), no_case.end(), name) != no_case.end();
    lists.directions.push_back(is_desc ? "DESC" : "ASC");
    lists.case_options.push_back(is_no_case ? "NO_CASE" : "CASE");
  }
  return lists;
}

void RaiseTableExists(const std::string& table_name) {
  throw ERZException::CreateFmt(30247, "Cannot create table. Table '%s' already exists",
                                table_name);
}

void OrderByListsToStrings(const TRZIndexColumnLists& lists, std::string& columns,
                           std::string& descending, std::string& case_insensitive) {
  std::vector<std::string> desc;
  std::vector<std::string> no_case;
  // Reverses OrderByStringsToLists. The other two lists are read at each name's index, so they
  // must be at least as long as field_names.
  for (size_t i = 0; i < lists.field_names.size(); ++i) {
    if (lists.directions[i] == "DESC") desc.push_back(lists.field_names[i]);
    if (lists.case_options[i] == "NO_CASE") no_case.push_back(lists.field_names[i]);
  }
  columns = JoinFieldNames(lists.field_names);
  descending = JoinFieldNames(desc);
  case_insensitive = JoinFieldNames(no_case);
}

TRZAO::TRZAO(std::unique_ptr<TRZAO> left, std::unique_ptr<TRZAO> right, std::string table_name,
             std::string alias)
    : result_table_(std::make_unique<TRZOperatorTable>()),
      left_(std::move(left)),
      right_(std::move(right)),
      table_name_(std::move(table_name)),
      alias_(std::move(alias)) {
  // Read once, at construction: one operand with temporary files disabled disables them here, and
  // so for operators built on top of this one.
  disable_temp_files_ =
      (left_ && left_->disable_temp_files_) || (right_ && right_->disable_temp_files_);
}

TRZAO::~TRZAO() { ReleaseResultTable(); }

void TRZAO::ReleaseResultTable() {
  try {
    // The unlock needs the open cursor, so it comes before Close, and the drop comes after it.
    // Only a temporary table is deleted; clearing its name keeps a second call from dropping it
    // again. The destructor runs this, so no exception may leave it.
    if (base_table_ && locked_ && result_table_->Active()) {
      result_table_->Cursor()->UnlockTable(1, true);
    }
    locked_ = false;
    result_table_->Close();
    if (result_table_->Temporary() && !result_table_->TableName().empty()) {
      result_table_->DeleteTable();
      result_table_->SetTableName("");
    }
  } catch (...) {
    // A result table that cannot be dropped is left to the TEMP database.
  }
}

bool TRZAO::SameName(std::string_view a, std::string_view b) { return plat::SameUpperCase(a, b); }

void TRZAO::RequireColumn(int32_t index, int32_t code) const {
  // Each caller passes its own code, so the error number tells which kind of access had the bad
  // index.
  if (index < 0 || index >= static_cast<int32_t>(columns_.size())) {
    throw ERZException::CreateFmt(code, kInvalidFieldNumber, index,
                                  static_cast<int32_t>(columns_.size()));
  }
}

void TRZAO::First() {
  // FillResultTable depends on this switch: while the rows are being stored, the walk is the
  // operator's own through the Internal methods, and only afterwards does it move over the result
  // table.
  if (materialized_) {
    result_table_->RowFirst();
  } else {
    InternalFirst();
  }
}

void TRZAO::Next() {
  if (materialized_) {
    result_table_->RowNext();
  } else {
    InternalNext();
  }
}

bool TRZAO::Eof() { return materialized_ ? result_table_->RowEof() : InternalEof(); }

int64_t TRZAO::RecordCount() {
  return materialized_ ? result_table_->RowCount() : InternalRecordCount();
}

// Before the rows are stored this answers 0, which does not mean that there are none.
int64_t TRZAO::InternalRecordCount() { return materialized_ ? result_table_->RowCount() : 0; }

std::string TRZAO::GetFieldName(int32_t index, bool display) const {
  RequireColumn(index, 10306);
  const TRZFieldLink& column = columns_[index];
  // The name is looked up downwards through the operands. The search ends at a column that reads a
  // table, at one computed or repeated here, or at an operator whose names do not reach its
  // operands.
  if (display || column.source_dataset != nullptr || column.source_op == nullptr ||
      column.source_op == this || !NamesReachOperands()) {
    return column.name;
  }
  return column.source_op->GetFieldName(column.source_index, false);
}

std::string TRZAO::GetOrderByFieldName(int32_t n) const {
  return columns_[GetVisibleFieldIndex(n)].display_name;
}

int32_t TRZAO::GetVisibleFieldIndex(int32_t n) const {
  if (n < 0 || n >= static_cast<int32_t>(visible_.size())) {
    // n counts from 0 and the message from 1, as ORDER BY does: with two visible columns, n = 2 is
    // reported as field 3.
    throw ERZException::CreateFmt(20243, "Invalid field number in ORDER BY clause: %d", n + 1);
  }
  return visible_[n];
}

int32_t TRZAO::ShownColumn(std::string_view name) const {
  for (const int32_t index : visible_) {
    if (SameName(columns_[index].display_name, name)) return index;
  }
  return -1;
}

std::string TRZAO::SortName(int32_t index) const {
  RequireColumn(index, 10306);
  const TRZFieldLink& column = columns_[index];
  // A repeat made by AddRepeatedColumn points back into this list under a name made up here, so
  // the name of the column it repeats is used. A computed column also has this operator as its
  // source, but owns_expression tells it apart.
  const bool repeat = column.source_op == this && !column.owns_expression;
  return repeat ? SortName(column.source_index) : column.name;
}

void TRZAO::GetFieldValue(TRZVariant& value, int32_t index, bool allow_hidden) {
  RequireColumn(index, 10307);
  // Set to NULL first, so that the early returns below leave NULL behind: an expression without a
  // result, and an operand whose null flag is set.
  value.Clear();
  value.SetNull();
  const TRZFieldLink& column = columns_[index];
  if (column.source_dataset == nullptr && column.source_op == nullptr) {
    throw ERZException::CreateFmt(10309, "Invalid field link: table name = %s, FieldNo = %d",
                                  table_name_, index);
  }
  if (column.hidden && !allow_hidden) {
    throw ERZException::CreateFmt(10310, kHiddenField, table_name_, column.name,
                                  column.display_name, index);
  }
  // Tested before source_op, because a computed column names this operator as its source and would
  // otherwise be read as the column at source_index.
  if (column.owns_expression) {
    const TRZVariant* result = column.expression->GetValue(true);
    if (result != nullptr && !result->IsNull()) value.Assign(*result, true);
    return;
  }
  if (column.source_dataset == nullptr) {
    // With the side's null flag set its operand is not read at all, whatever row it stands on.
    if ((left_null_ && column.source_op == left_.get()) ||
        (right_null_ && column.source_op == right_.get())) {
      return;
    }
    // Hidden columns are allowed from here on: the flag governs what is shown, not what the
    // operator above may read. For a repeated column source_op is this operator, and the call
    // reads the original column.
    column.source_op->GetFieldValue(value, column.source_index, true);
    return;
  }
  // source_index counts the fields the cursor shows when visible_numbering is set, else the
  // table's own fields, as after FinishMaterialization.
  column.source_dataset->ReadValue(value, column.source_index, !column.visible_numbering);
}

bool TRZAO::QualifierNamesThis(std::string_view table) const {
  // An alias hides the table's name, so that in a subquery over the same
  // table under an alias the table's name means the outer query's row.
  return SameName(table, alias_.empty() ? table_name_ : alias_);
}

void TRZAO::MarkFound(int32_t index, bool make_visible, bool keep_hidden,
                      std::vector<int32_t>* found) {
  // keep_hidden wins over make_visible, and the index is reported either way.
  if (make_visible && !keep_hidden) columns_[index].hidden = false;
  if (found != nullptr) found->push_back(index);
}

void TRZAO::FindInOperand(TRZAO* operand, std::string_view name, std::string_view table,
                          bool make_visible, std::vector<int32_t>* found, int32_t& count) {
  if (operand == nullptr) return;
  // The operand reports its own column numbers, and each is translated into the columns here that
  // read it. make_visible is passed down too, because an operand stores only its columns that are
  // not hidden.
  std::vector<int32_t> reported;
  operand->FindFields(name, table, make_visible, &reported, false);
  const bool all = name == "*";
  for (int32_t source_index : reported) {
    for (int32_t i = 0; i < static_cast<int32_t>(columns_.size()); ++i) {
      const TRZFieldLink& column = columns_[i];
      if (column.source_op != operand || column.source_index != source_index) continue;
      ++count;
      // A star over a grouping is counted and reported, but leaves the grouping's columns hidden.
      MarkFound(i, make_visible && !(all && grouping_), false, found);
    }
  }
}

int32_t TRZAO::FindFields(std::string_view name, std::string_view table, bool make_visible,
                          std::vector<int32_t>* found, bool keep_hidden) {
  // A qualifier that names another table cannot mean a column of this base table.
  if (base_table_ && !table.empty() && !QualifierNamesThis(table)) return 0;
  int32_t count = 0;
  // Matches are gathered here and appended to found at the end, because found may be visible_
  // itself, as in SetFieldList, and the star branch below walks visible_.
  std::vector<int32_t> this_call;
  if (name != "*") {
    if (NamesReachOperands()) {
      FindInOperand(left_.get(), name, table, make_visible, &this_call, count);
      FindInOperand(right_.get(), name, table, make_visible, &this_call, count);
    }
    // Stored rows keep the qualified names of the columns their operands
    // read.
    const bool by_origin = !table.empty() && materialized_ && !base_table_ && NamesReachOperands();
    for (int32_t i = 0; i < static_cast<int32_t>(columns_.size()); ++i) {
      const TRZFieldLink& column = columns_[i];
      const bool named = (SameName(column.name, name) || SameName(column.display_name, name)) &&
                         (table.empty() || QualifierNamesThis(table));
      // For example, a stored join whose column was renamed Id_1 is still found as o.Id when its
      // origin_table is o and its origin_name is Id. A hidden column is passed over, as its value
      // was not stored.
      const bool from_origin = by_origin && !column.hidden && SameName(column.origin_name, name) &&
                               SameName(column.origin_table, table);
      if (!named && !from_origin) continue;
      if (!Contains(this_call, i)) {
        this_call.push_back(i);
        ++count;
      }
      if (make_visible && !keep_hidden) columns_[i].hidden = false;
      // One match is enough, so this loop adds at most one column to those the operands reported.
      break;
    }
  } else if (field_list_set_ && (table.empty() || QualifierNamesThis(table))) {
    // Once the select list is set, all columns are its columns, in its
    // order (computed ones and repeats among them).
    for (int32_t index : visible_) {
      if (Contains(this_call, index)) continue;
      ++count;
      MarkFound(index, make_visible, keep_hidden, &this_call);
    }
  } else {
    // Left operand, own columns, right operand: this is the column order that a star gives. Own
    // columns are all those of a base table, or computed ones when the qualifier is this
    // operator's table name.
    FindInOperand(left_.get(), name, table, make_visible, &this_call, count);
    for (int32_t i = 0; i < static_cast<int32_t>(columns_.size()); ++i) {
      const TRZFieldLink& column = columns_[i];
      const bool own = base_table_ || (column.owns_expression && SameName(table, table_name_));
      if (!own || Contains(this_call, i)) continue;
      ++count;
      MarkFound(i, make_visible && !grouping_, keep_hidden, &this_call);
    }
    FindInOperand(right_.get(), name, table, make_visible, &this_call, count);
  }
  if (found != nullptr) found->insert(found->end(), this_call.begin(), this_call.end());
  return count;
}

int32_t TRZAO::FindFields(std::string_view table_name, std::string_view field_name, bool,
                          int32_t& column) const {
  std::vector<int32_t> found;
  // With make_visible false the search unhides nothing, which is what makes the cast acceptable in
  // a const method. Several matches are no error here: the first is taken. When nothing matches,
  // column is left as it was.
  const_cast<TRZAO*>(this)->FindFields(field_name, table_name, false, &found, true);
  if (found.empty()) return 0;
  column = found.front();
  // An expression reads the column through its operand, which keeps only
  // its visible columns once it is materialised (a join, for one).
  TRZAO* source = columns_[column].source_op;
  if (source != nullptr && source != this && NamesReachOperands()) {
    source->FindFields(field_name, table_name, true, nullptr, false);
  }
  return 1;
}

AdvancedFieldType TRZAO::GetFieldType(int32_t column) const {
  RequireColumn(column, 10376);
  return columns_[column].data_type;
}

int32_t TRZAO::GetFieldSize(int32_t column) const {
  RequireColumn(column, 10377);
  return columns_[column].size;
}

int32_t TRZAO::GetFieldExtra(int32_t column) const {
  RequireColumn(column, 10378);
  return columns_[column].extra;
}

const TRZVariant& TRZAO::GetFieldValue(int32_t column) const {
  // One slot per column lets a caller hold the values of two columns at once. A reference lasts
  // until the same column is read again, or until the cache grows because columns were added.
  if (value_cache_.size() < columns_.size()) value_cache_.resize(columns_.size());
  TRZVariant& value = value_cache_[column];
  const_cast<TRZAO*>(this)->GetFieldValue(value, column, true);
  return value;
}

void TRZAO::SetFieldList(TRZFields& items, int32_t highest, bool distinct) {
  // highest is the index of the last item to use, so 0 takes one item and a negative value selects
  // all columns.
  if (highest < 0) {
    FindFields("*", "", true, &visible_, false);
  }
  // The items name columns as they are below this list, so the names it
  // shows them under are given only once every item found its column: an
  // alias never takes the place of a column of its name.
  std::vector<std::pair<int32_t, std::string>> shown;
  // The computed columns by the item that made them.
  std::vector<std::pair<int32_t, int32_t>> computed;
  for (int32_t i = 0; i <= highest && i < static_cast<int32_t>(items.size()); ++i) {
    TRZSelectListItem& item = items[i];
    if (item.is_expression) {
      // Outside a grouping an aggregated item makes no column and stays in items unchanged.
      if (item.expression->IsAggregated() && !grouping_) continue;
      item.expression->BindToAO(this, nullptr, nullptr);
      // Columns the expression's subqueries read are stored with the
      // operands' rows.
      item.expression->MarkSubqueryColumns(this);
      TRZFieldLink column;
      column.name = item.alias.empty() ? MakeUniqueName("Expr") : item.alias;
      column.display_name = column.name;
      column.data_type = item.expression->GetDataType();
      column.size = item.expression->GetDataSize();
      column.extra = item.expression->GetFieldExtra();
      column.source_op = this;
      column.hidden = false;
      column.owns_expression = true;
      column.aggregate = item.expression->IsAggregated();
      column.expression = item.expression;
      columns_.push_back(std::move(column));
      visible_.push_back(static_cast<int32_t>(columns_.size()) - 1);
      computed.emplace_back(i, visible_.back());
      // Outside a grouping the column takes over the expression and the item turns into a plain
      // column reference. Its column_name is filled in below, once the names are settled.
      if (!grouping_) {
        item.is_expression = false;
        item.expression.reset();
      }
      continue;
    }
    const std::string name = item.all_columns ? "*" : item.column_name;
    const int32_t found = FindFields(name, item.table_name, true, &visible_, false);
    if (found == 0) throw ERZException::CreateFmt(10305, "Cannot find field %s", name);
    if (name == "*" && found > 1) continue;
    // A name that fits several columns means the first of them: with found = 3, the last two
    // entries just added to visible_ are dropped.
    if (found > 1) visible_.resize(visible_.size() - (found - 1));
    // A display name belongs to a column entry, so a column selected twice needs a second entry to
    // be shown under two names.
    const bool repeated = std::count(visible_.begin(), visible_.end(), visible_.back()) > 1;
    if (repeated) visible_.back() = AddRepeatedColumn(visible_.back());
    if (!item.alias.empty()) {
      shown.emplace_back(visible_.back(), item.alias);
    } else if (name != "*") {
      shown.emplace_back(visible_.back(), name);
    }
  }
  // A computed column's name (its alias or a drawn one) may be that of a
  // column the result shows, read by an item before or after it, or of an
  // earlier computed column: it takes the name with a suffix and still
  // shows the alias. A hidden column of the name stays out of the result,
  // so the alias stays the result's field name.
  for (size_t c = 0; c < computed.size(); ++c) {
    const auto [item, index] = computed[c];
    auto named_later = [&](int32_t other) {
      return std::any_of(computed.begin() + c + 1, computed.end(),
                         [other](const auto& later) { return later.second == other; });
    };
    // Names are settled in item order. With two computed columns called A and no other, the first
    // keeps A, because named_later leaves the second out of the test, and the second becomes A_1.
    columns_[index].name = UniqueName(columns_[index].name, [&](const std::string& candidate) {
      for (int32_t other = 0; other < static_cast<int32_t>(columns_.size()); ++other) {
        if (other != index && !columns_[other].hidden && !named_later(other) &&
            SameName(columns_[other].name, candidate)) {
          return true;
        }
      }
      return false;
    });
    if (!grouping_) items[item].column_name = columns_[index].name;
  }
  for (auto& [index, name] : shown) columns_[index].display_name = std::move(name);
  std::vector<std::string> names;
  // Runs from left to right, because ShownName compares a name with those at earlier positions,
  // which must be final. DISTINCT gets the columns' own names, since SetDistinct looks them up by
  // those.
  for (size_t v = 0; v < visible_.size(); ++v) {
    TRZFieldLink& column = columns_[visible_[v]];
    if (column.display_name.empty()) column.display_name = column.name;
    column.display_name = ShownName(column.display_name, v);
    names.push_back(column.name);
  }
  if (distinct) SetDistinct(JoinFieldNames(names));
  field_list_set_ = true;
}

std::string TRZAO::UniqueName(std::string candidate,
                              const std::function<bool(const std::string&)>& taken) {
  // Each try extends the last candidate: A, A_1, A_12, A_123. The number of tries has no limit, so
  // taken must turn false at some point.
  for (int32_t tries = 0; taken(candidate); ++tries) {
    candidate += tries == 0 ? std::string("_1") : std::to_string(tries + 1);
  }
  return candidate;
}

std::string TRZAO::ShownName(const std::string& name, size_t position) const {
  auto taken = [&](const std::string& candidate) {
    for (size_t v = 0; v < position; ++v) {
      if (visible_[v] != visible_[position] &&
          SameName(columns_[visible_[v]].display_name, candidate)) {
        return true;
      }
    }
    return false;
  };
  std::string candidate = name;
  // Each try starts again from name: A, A_1, A_2. The limit is enough: with three visible columns
  // at most two names stand before the position, and up to four candidates are tried.
  for (size_t k = 1; k <= visible_.size() && taken(candidate); ++k) {
    candidate = name + "_" + std::to_string(k);
  }
  return candidate;
}

bool TRZAO::NameTaken(const std::string& name, size_t before) const {
  // Passing columns_.size() as before tests against all columns, hidden ones included.
  for (size_t j = 0; j < before; ++j) {
    if (SameName(columns_[j].name, name)) return true;
  }
  return false;
}

int32_t TRZAO::AddRepeatedColumn(int32_t index) {
  // The copy reads column index of this same operator, and CopyColumn does not carry
  // owns_expression over, so a repeated computed column goes through the original. Its display
  // name stays empty until SetFieldList sets one.
  TRZFieldLink column = CopyColumn(columns_[index], this, index);
  column.name = UniqueName(column.name, [this](const std::string& candidate) {
    return NameTaken(candidate, columns_.size());
  });
  column.hidden = false;
  columns_.push_back(std::move(column));
  return static_cast<int32_t>(columns_.size()) - 1;
}

void TRZAO::MakeUniqueFieldNames() {
  // The first pass fetches the names and the second compares each with those before it, which are
  // final by then. Id, Id, Id becomes Id, Id_1, Id_12.
  for (int32_t i = 0; i < static_cast<int32_t>(columns_.size()); ++i) {
    std::string name = GetFieldName(i, false);
    columns_[i].name = name.empty() ? MakeUniqueName("Expr") : name;
  }
  for (size_t i = 1; i < columns_.size(); ++i) {
    columns_[i].name = UniqueName(columns_[i].name, [this, i](const std::string& candidate) {
      return NameTaken(candidate, i);
    });
  }
}

void TRZAO::SetDistinct(std::string_view list) {
  const std::vector<std::string> names = SplitFieldNames(list);
  // An empty list turns DISTINCT off.
  distinct_ = !names.empty();
  distinct_columns_.clear();
  if (!distinct_) return;
  distinct_list_ = std::string(list);
  // The names are of columns the result shows: a hidden column may carry
  // one of them too.
  for (const std::string& name : names) {
    int32_t index = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(columns_.size()); ++i) {
      if (!SameName(columns_[i].name, name)) continue;
      // The first match stands unless it is hidden and a later one is not: with a hidden Id at 0
      // and a visible one at 2, index moves from 0 to 2.
      if (index < 0 || (columns_[index].hidden && !columns_[i].hidden)) index = i;
    }
    distinct_columns_.push_back(index);
  }
}

void TRZAO::SetOrderBy(std::string_view columns, std::string_view descending,
                       std::string_view case_insensitive) {
  order_by_ = OrderByStringsToLists(columns, descending, case_insensitive);
}

void TRZAO::SetCondition(std::unique_ptr<TRZExpression> condition) {
  // A further condition is joined to the present one, so a row has to meet both.
  if (condition_) {
    condition_->Conjoin(std::move(*condition));
  } else {
    condition_ = std::move(condition);
  }
}

void TRZAO::SetTopRowCount(int64_t first_row, int64_t count) {
  // A negative count means no limit, while 0 lets no row through. A negative first_row becomes 1,
  // which skips nothing.
  top_count_ = count;
  first_row_ = first_row < 0 ? 1 : first_row;
}

void TRZAO::SetDestination(bool in_memory, bool immediate, std::string table,
                           std::string database) {
  destination_in_memory_ = in_memory;
  immediate_ = immediate;
  destination_table_ = std::move(table);
  destination_database_ = std::move(database);
}

TRZFieldLink TRZAO::CopyColumn(const TRZFieldLink& source, TRZAO* operand, int32_t index) {
  // Display name and expression are not copied: the new column gets its value through operand at
  // index, even where the source column was computed.
  TRZFieldLink column;
  column.name = source.name;
  column.data_type = source.data_type;
  column.extra = source.extra;
  column.size = source.size;
  column.blob = source.blob;
  column.source_op = operand;
  column.source_index = index;
  column.hidden = source.hidden;
  return column;
}

void TRZAO::RenameOrderByColumns() {
  // The lists hold column names (the statement and the operators above
  // resolve what they were given, shown names first); a column's own name
  // stays, as a repeated name shows as another's.
  for (std::string& name : order_by_->field_names) {
    if (NameTaken(name, columns_.size())) continue;
    const int32_t shown = ShownColumn(name);
    if (shown >= 0) name = columns_[shown].name;
  }
}

void TRZAO::ApplyOrderByIndex(bool free_lists) {
  if (!result_table_) throw ERZException(10308, "Nil pointer occured");
  // An index already set on the table is kept. CreateResultTable passes false for free_lists,
  // because Open still looks at order_by_ after the rows are stored.
  if (order_by_ && result_table_->IndexName().empty()) {
    RenameOrderByColumns();
    result_table_->SetIndexName(result_table_->FindOrCreateIndexByFields(*order_by_));
  }
  if (free_lists) order_by_.reset();
}

void TRZAO::CreateResultTable(std::vector<std::string>& names, std::vector<std::string>& displays) {
  // An operand whose columns nobody reads still counts its rows (a cross
  // join under another): its first column keeps them.
  if (!columns_.empty() && std::all_of(columns_.begin(), columns_.end(),
                                       [](const TRZFieldLink& column) { return column.hidden; })) {
    columns_.front().hidden = false;
  }
  TRZOperatorTable& table = *result_table_;
  table.AdvFieldDefs().Clear();
  table.FieldDefs().Clear();
  table.IndexDefs().Clear();
  const bool by_visible = !visible_.empty();
  bool to_destination = !destination_table_.empty();
  if (to_destination) {
    // An INTO table is made by its statement, never replaced.
    TRZTable existing;
    existing.SetDatabaseName(destination_database_);
    existing.SetInMemory(destination_in_memory_);
    existing.SetTableName(destination_table_);
    if (existing.Exists()) RaiseTableExists(destination_table_);
  }
  // Without IMMEDIATE the rows reach the INTO table through an import of
  // this result.
  if (by_visible && to_destination && !(open_cursor_ && immediate_)) to_destination = false;
  // names and displays follow the select list, while the table's fields are made below in the
  // order of columns_. With columns A, B and a list of B, A, the table stores A, B and ShowColumns
  // makes it show B, A.
  if (by_visible) {
    for (int32_t index : visible_) {
      const TRZFieldLink& column = columns_[index];
      if (column.hidden) {
        throw ERZException::CreateFmt(10312, kHiddenField, table_name_, column.name,
                                      column.display_name, index);
      }
      if (!column.display_name.empty()) {
        names.push_back(column.name);
        displays.push_back(column.display_name);
      }
    }
  }
  for (const TRZFieldLink& column : columns_) {
    if (column.hidden) continue;
    TRZAdvFieldDef& def = table.AdvFieldDefs().AddFieldDef();
    def.name = column.name;
    def.data_type = column.data_type;
    if (by_visible && column.data_type == AdvancedFieldType::kAutoinc) {
      def.data_type = AdvancedFieldType::kInteger;
    } else if (!by_visible && IsAutoincAdvancedType(column.data_type)) {
      def.data_type = BaseToAdvancedFieldType(AdvancedToBaseFieldType(column.data_type));
    }
    def.size = column.size;
    def.blob = column.blob;
    if (!by_visible) {
      names.push_back(column.name);
      displays.emplace_back();
    }
  }
  if (to_destination) {
    table.SetDatabaseName(destination_database_);
    table.SetInMemory(destination_in_memory_);
    table.SetTableName(destination_table_);
  } else {
    table.SetTemporary(true);
    do {
      table.SetTableName(MakeUniqueName("TEMPORARY_TABLE_"));
    } while (table.Exists());
  }
  // This index is what refuses a repeated combination when InsertValues checks the constraints.
  // With a MEMO or BLOB among the columns, FillResultTable compares the values itself instead.
  if (distinct_ && !DistinctOverBlobs()) {
    std::vector<std::string> distinct_names;
    for (int32_t index : distinct_columns_) distinct_names.push_back(columns_[index].name);
    table.IndexDefs().Add(MakeUniqueName("TEMPORARY_INDEX_"), JoinFieldNames(distinct_names),
                          plat::ixUnique);
  }
  table.CreateTable();
  // The rows go in through the cursor; the fields are made once the
  // columns shown are set (FinishMaterialization).
  table.OpenWithoutFields();
  // A limited and ordered result gets its index before the first row goes in. The fields are made
  // first, since the table was just opened without them.
  if (top_count_ >= 0 && order_by_) {
    table.MakeFields();
    ApplyOrderByIndex(false);
  }
}

bool TRZAO::DistinctOverBlobs() const {
  return distinct_ &&
         std::any_of(distinct_columns_.begin(), distinct_columns_.end(), [this](int32_t index) {
           return index >= 0 && IsBlobAdvancedType(columns_[index].data_type);
         });
}

bool TRZAO::CopiesWholeRecords() {
  // Whole records can be copied only if no row is dropped or limited: a single base table operand,
  // and no condition, DISTINCT or TOP.
  if (!left_ || right_ || !left_->IsBaseTable() || condition_ || distinct_ || top_count_ >= 0 ||
      first_row_ >= 0) {
    return false;
  }
  TRZOperatorTable& input = left_->ResultTable();
  int32_t field = 0;
  for (const TRZFieldLink& column : columns_) {
    if (column.hidden) continue;
    if (column.source_op != left_.get() || column.owns_expression) return false;
    const TRZFieldLink& read = left_->columns_[column.source_index];
    // field counts the columns passed so far: columns reading fields 0, 1, 2 are accepted, while
    // 0, 2, 1 fails at the second, where 2 is not 1. Fields left over in the input show up in
    // SameRecordLayout, which compares the field counts.
    if (read.source_dataset != &input || read.visible_numbering || read.source_index != field++) {
      return false;
    }
  }
  return result_table_->SameRecordLayout(input);
}

void TRZAO::FillResultTable() {
  if (CopiesWholeRecords()) {
    TRZOperatorTable& input = left_->ResultTable();
    // RowRecord points into the input's row buffer, which is reused for the next row, so each
    // record is inserted before the walk moves on.
    for (First(); !Eof(); Next()) result_table_->InsertRecord(input.RowRecord());
    return;
  }
  std::vector<TRZVariant> previous(distinct_columns_.size());
  std::vector<TRZVariant> current(distinct_columns_.size());
  // An index key does not hold a MEMO or BLOB whole, so a unique index
  // would merge values that differ: such combinations are told apart by
  // comparing whole values, as a grouping compares its keys.
  const auto before = [](const std::vector<TRZVariant>& a, const std::vector<TRZVariant>& b) {
    // The first column that differs decides, with NULL before any value. Two NULLs count as equal,
    // so the set treats combinations that share a NULL as repeats when the rest agrees.
    for (size_t i = 0; i < a.size(); ++i) {
      const CompareCode code = a[i].Compare(b[i], false, false, false);
      if (code == CompareCode::kEqual || code == CompareCode::kBothNull) continue;
      return code == CompareCode::kLess || code == CompareCode::kLeftNull;
    }
    return false;
  };
  std::set<std::vector<TRZVariant>, decltype(before)> seen(before);
  const bool whole_values = DistinctOverBlobs();
  // One value per column shown, reused row after row.
  std::vector<TRZVariant> values(static_cast<size_t>(
      std::count_if(columns_.begin(), columns_.end(),
                    [](const TRZFieldLink& column) { return !column.hidden; })));
  int64_t row = 0;
  for (First(); !Eof(); Next()) {
    ++row;
    // The limit counts stored rows, so skipped ones do not use it up. With first_row_ = 3 and
    // top_count_ = 2, rows 1 and 2 are skipped, 3 and 4 are stored, and the loop ends at row 5.
    if (top_count_ >= 0 && result_table_->RowCount() >= top_count_) break;
    // The skip counts rows before the condition test: only TOP operators,
    // which take no condition of their own, have a first row.
    if (first_row_ >= 0 && row < first_row_) continue;
    if (condition_ && !condition_->GetBooleanValue()) continue;
    if (distinct_) {
      // Comparing with the previous combination is a shortcut for repeats that follow each other;
      // those further apart are left to the set or the unique index. So are pairs of NULLs, which
      // compare as kBothNull. All columns are read even after a difference, as current is needed
      // whole below.
      bool same = result_table_->RowCount() > 0;
      for (size_t i = 0; i < distinct_columns_.size(); ++i) {
        GetFieldValue(current[i], distinct_columns_[i], true);
        if (same && current[i].Compare(previous[i], false, false, false) != CompareCode::kEqual) {
          same = false;
        }
      }
      if (same) continue;
      if (whole_values) {
        std::vector<TRZVariant> kept(current.size());
        for (size_t i = 0; i < current.size(); ++i) kept[i].Assign(current[i], true);
        if (!seen.insert(std::move(kept)).second) continue;
      }
      std::swap(previous, current);
    }
    // Hidden columns are passed over in the same order as in CreateResultTable, so values lines up
    // with the table's fields.
    size_t shown = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(columns_.size()); ++i) {
      if (columns_[i].hidden) continue;
      GetFieldValue(values[shown++], i, true);
    }
    // A false answer means the constraints refused the row, the expected outcome for a repeat
    // under DISTINCT, so it is not looked at.
    result_table_->InsertValues(values, distinct_);
  }
  top_count_ = -1;
}

void TRZAO::FinishMaterialization(const std::vector<std::string>& names,
                                  const std::vector<std::string>& displays) {
  if (names.empty()) {
    result_table_->MakeFields();
  } else {
    result_table_->ShowColumns(names, displays);
  }
  // Must come before the loop below clears source_op and before the operands go, as it reads both.
  KeepOrigins();
  // Result fields follow the column order of the non-hidden columns; the
  // others lose their source with the operands.
  int32_t position = 0;
  for (TRZFieldLink& column : columns_) {
    column.source_op = nullptr;
    column.owns_expression = false;
    column.aggregate = false;
    column.expression.reset();
    if (column.hidden) {
      column.source_dataset = nullptr;
      continue;
    }
    column.source_dataset = result_table_.get();
    // Numbers the stored fields: with columns A, hidden B and C, A reads field 0 and C field 1.
    column.source_index = position++;
    column.visible_numbering = false;
  }
  materialized_ = true;
  // Called while the operands still exist, with the columns already reading the result table.
  AfterMaterialization();
  left_.reset();
  right_.reset();
}

void TRZAO::KeepOrigins() {
  for (TRZFieldLink& column : columns_) {
    const TRZAO* source = column.source_op;
    if (source == nullptr || source == this) continue;
    const TRZFieldLink& read = source->columns_[column.source_index];
    // A base table operand, or one whose names do not reach further down, is itself the origin,
    // under its alias if it has one. Any other operand hands up the origin it recorded, so a
    // column that passed through several joins keeps its first table.
    if (source->base_table_ || !source->NamesReachOperands()) {
      column.origin_table = source->alias_.empty() ? source->table_name_ : source->alias_;
      column.origin_name = read.name;
    } else {
      column.origin_table = read.origin_table;
      column.origin_name = read.origin_name;
    }
  }
}

void TRZAO::Materialize() {
  if (materialized_) return;
  std::vector<std::string> names;
  std::vector<std::string> displays;
  CreateResultTable(names, displays);
  FillResultTable();
  FinishMaterialization(names, displays);
}

void TRZAO::Open(bool open_cursor, ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) {
  open_cursor_ = open_cursor;
  // A set operation computes its operands while it is built and opens them
  // again for the order it then asks of them: their rows are there and
  // their own operands are gone.
  if (!materialized_) {
    // Bound before the operands open: finding a column for an expression also makes it visible in
    // the operand, which must happen before that operand stores its rows.
    if (!base_table_ && condition_) condition_->BindToAO(this, outer_op, outer_cursor);
    BeforeOperandsOpened();
    for (TRZAO* operand : {left_.get(), right_.get()}) {
      if (operand == nullptr) continue;
      // Set before the operand's Open, which tests it to choose between sorting in memory and
      // building an index.
      operand->read_by_parent_ = true;
      operand->Open(false, outer_op, outer_cursor);
    }
    AfterOperandsOpened();
    // TOP keeps the first rows it meets, so the input has to be in order before the walk; ordering
    // the stored rows later would come too late to choose them.
    if (top_count_ > 0 && order_by_ && left_) {
      // A filtered base table orders the rows its condition keeps.
      TRZOperatorTable& input = left_->ResultTable();
      const TRZIndexColumnLists order = OperandOrder();
      const bool kept_rows_ordered = left_->IsBaseTable() && left_->Condition() != nullptr &&
                                     !left_->IsDistinct() && input.OrderRows(order);
      if (!kept_rows_ordered) input.SetIndexName(input.FindOrCreateIndexByFields(order));
    }
    Materialize();
  }
  if (order_by_ && !base_table_ && read_by_parent_) {
    // A parent that walks these rows in its order (a grouping, a merge
    // join, a set operation) gets them sorted in memory, as a filtered
    // base table hands over its rows, not along an index built over the
    // stored rows for that one walk.
    RenameOrderByColumns();
    const std::vector<int32_t> carried = FieldsRead();
    // After success the lists are dropped, and the index step below is skipped. A false answer
    // means a name was not found, and the index is used after all. Without columns_read_ no values
    // are kept beside the rows.
    if (result_table_->OrderRows(*order_by_, columns_read_ ? &carried : nullptr)) {
      order_by_.reset();
    }
  }
  if (order_by_) ApplyOrderByIndex(true);
}

std::vector<int32_t> TRZAO::FieldsRead() const {
  std::vector<int32_t> fields;
  // An empty result can also mean a list with nothing to keep, so Open tests columns_read_ itself
  // and passes null when it is not set.
  if (!columns_read_) return fields;
  for (int32_t index : *columns_read_) {
    if (index < 0 || index >= static_cast<int32_t>(columns_.size())) continue;
    const TRZFieldLink& column = columns_[index];
    // A column read through an expression or a repeat reads its record.
    if (column.source_dataset == result_table_.get() && !column.visible_numbering) {
      fields.push_back(column.source_index);
    }
  }
  return fields;
}

TRZIndexColumnLists TRZAO::OperandOrder() const {
  TRZIndexColumnLists order = *order_by_;
  // The names are this operator's, but the input sorts by its own, so each is translated through
  // the first column of that name. A column that does not come from the left operand keeps its
  // name.
  for (std::string& name : order.field_names) {
    for (const TRZFieldLink& column : columns_) {
      if (!SameName(column.name, name)) continue;
      if (column.source_op == left_.get()) name = left_->SortName(column.source_index);
      break;
    }
  }
  return order;
}

bool TRZAO::OpenTables() {
  if (base_table_) {
    // A failed open is reported as false and the table is closed again; TRZReadLocks then raises
    // its own error.
    try {
      result_table_->Open();
      return true;
    } catch (...) {
      result_table_->Close();
      return false;
    }
  }
  if (left_ && !left_->OpenTables()) return false;
  return !right_ || right_->OpenTables();
}

bool TRZAO::LockTables(int32_t tries) {
  if (base_table_) {
    if (!result_table_->Active()) return false;
    // Records the outcome of each try, so that the unlock after a refused pass skips a table that
    // was not locked.
    locked_ = result_table_->Cursor()->LockForStatement(tries, 20, release_lock_);
    return locked_;
  }
  // A refusal ends the descent and leaves earlier locks in place; giving them back is up to the
  // caller, as TRZReadLocks does through UnlockTables.
  if (left_ && !left_->LockTables(tries)) return false;
  return !right_ || right_->LockTables(tries);
}

bool TRZAO::UnlockTables() {
  if (base_table_) {
    // Holding no lock counts as success, so a tree that was locked only in part can be unlocked as
    // a whole. Without release_lock_ just the flag is cleared, and the cursor is not asked to
    // unlock.
    if (!locked_) return true;
    if (!release_lock_) {
      locked_ = false;
      return true;
    }
    if (!result_table_->Active()) return false;
    const bool released = result_table_->Cursor()->UnlockTable(1, true);
    // Stays set when the release fails, so that ReleaseResultTable tries once more.
    locked_ = !released;
    return released;
  }
  if (left_ && !left_->UnlockTables()) return false;
  return !right_ || right_->UnlockTables();
}

}  // namespace rz
