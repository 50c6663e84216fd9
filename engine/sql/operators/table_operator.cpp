#include "engine/sql/operators/table_operator.h"

#include <mutex>

#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/expressions/parameter_node.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/table_data.h"
#include "engine/storage/table_managers.h"
#include "platform/text/collation.h"

namespace rz {

TRZAOTable::TRZAOTable(const std::string& table_name, const std::string& alias,
                       const std::string& database_name, const std::string& other_file_name,
                       const std::string& session_name, bool disable_temp_files, bool in_memory,
                       const std::string& password)
    : TRZAO(nullptr, nullptr, table_name, alias) {
  disable_temp_files_ = disable_temp_files;
  base_table_ = true;
  TRZOperatorTable& table = *result_table_;
  try {
    if (other_file_name.empty()) {
      table.SetDatabaseName(database_name);
    } else {
      other_database_ = std::make_unique<TRZDatabase>();
      other_database_->SetDatabaseName(MakeUniqueName("ExternalDb"));
      other_database_->SetSessionName(session_name);
      other_database_->SetDatabaseFileName(other_file_name);
      other_database_->SetPassword(password);
      other_database_->SetDisableTempFiles(disable_temp_files);
      table.SetDatabaseName(other_database_->DatabaseName());
    }
    table.SetSessionName(session_name);
    table.SetTableName(table_name);
    if (in_memory) table.SetInMemory(true);
    // The fields follow once the select list is known (SetFieldList) or
    // the operator opens.
    table.OpenWithoutFields();
  } catch (const std::exception&) {
    throw ERZException::CreateFmt(10303, "Cannot open table %s, InMemory = %d", table_name,
                                  in_memory ? 1 : 0);
  }
  const TRZFieldDefs& fields = table.Cursor()->TableFieldDefs();
  columns_.reserve(static_cast<size_t>(fields.GetCount()));
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    const TRZFieldDef& field = fields.GetFieldDef(i);
    TRZFieldLink column;
    column.name = field.Name();
    column.data_type = field.AdvancedType();
    column.size = field.Size();
    column.blob = field.Blob();
    column.source_dataset = &table;
    column.source_index = i;
    AppendColumn(std::move(column));
  }
}

TRZAOTable::~TRZAOTable() { ReleaseResultTable(); }

void TRZAOTable::SetFieldList(TRZFields& items, int32_t highest, bool distinct) {
  for (int32_t i = 0; i <= highest && i < static_cast<int32_t>(items.size()); ++i) {
    const TRZSelectListItem& item = items[i];
    if (item.table_name.empty()) continue;
    if (!QualifierNamesThis(item.table_name)) {
      throw ERZException::CreateFmt(
          30327, "Invalid table name in reference. Table name = %s, table alias = %s, tname = %s",
          plat::UpperCase(TableName()), plat::UpperCase(Alias()), plat::UpperCase(item.table_name));
    }
    if (item.all_columns) return;
  }
  TRZAO::SetFieldList(items, highest, distinct);
  if (highest < 0) return;
  std::vector<std::string> names;
  std::vector<std::string> aliases;
  for (int32_t index : visible_) {
    const TRZFieldLink& column = columns_[index];
    if (column.owns_expression) continue;
    // A repeated item shows its table field once more, under its own name.
    names.push_back(column.source_op == this ? columns_[column.source_index].name : column.name);
    aliases.push_back(column.display_name);
  }
  if (!names.empty()) result_table_->ShowColumns(names, aliases);
}

void TRZAOTable::Open(bool open_cursor, ExprRelationalOperator* outer_op,
                      ExprCursor* outer_cursor) {
  result_table_->MakeFields();
  // An operand that its parent reads row by row orders only the rows its
  // condition keeps, and every row when the parent names the columns it
  // reads; the root's cursor, which the dataset walks (and a live result
  // edits), reads along an index.
  const bool order_kept_rows =
      order_by_ && (condition_ || columns_read_) && !distinct_ && !open_cursor;
  if (order_by_ && !order_kept_rows) ApplyOrderByIndex(!distinct_);
  if (distinct_) {
    // One row per distinct combination: an index over the ORDER BY columns
    // and then the other DISTINCT columns, read with that many key fields.
    // The index is the table's, so a repeated item counts as the table
    // field it shows.
    TRZIndexColumnLists lists = order_by_.value_or(TRZIndexColumnLists{});
    for (int32_t index : distinct_columns_) {
      const std::string name = plat::UpperCase(SortName(index));
      bool listed = false;
      for (const std::string& field : lists.field_names) listed = listed || field == name;
      if (listed) continue;
      lists.field_names.push_back(name);
      lists.directions.push_back("ASC");
      lists.case_options.push_back("CASE");
    }
    result_table_->SwitchToIndexByFields(lists);
    order_by_.reset();
  }
  if (condition_) {
    // The cursor binds the condition to its own fields only; outer
    // references of a subquery's condition read the outer query's row and
    // are bound first, since the cursor's binding already asks the types
    // (a condition may name only outer columns).
    if (outer_op != nullptr || outer_cursor != nullptr) {
      condition_->BindToCursor(result_table_->Cursor(), outer_op, outer_cursor);
    }
    result_table_->Cursor()->SetQueryCondition(condition_.get());
  }
  if (order_kept_rows) {
    RenameOrderByColumns();
    const std::vector<int32_t> carried = FieldsRead();
    if (!result_table_->OrderRows(*order_by_, columns_read_ ? &carried : nullptr)) {
      ApplyOrderByIndex(false);
    }
    order_by_.reset();
  }
  TRZAO::Open(open_cursor, outer_op, outer_cursor);
  opened_indexes_ = IndexIds();
}

std::vector<int32_t> TRZAOTable::IndexIds() const {
  std::vector<int32_t> ids;
  TRZLocalCursor* cursor = result_table_->Cursor();
  TRZTableData* table = cursor != nullptr ? cursor->TableData() : nullptr;
  if (table == nullptr) return ids;
  std::lock_guard<plat::CriticalSection> guard(table->Database().DatabaseLock());
  const TRZIndexDefs& defs = table->IndexManager().IndexDefs();
  for (int32_t i = 0; i < defs.GetCount(); ++i) ids.push_back(defs.GetIndexDef(i).ObjectId());
  return ids;
}

bool TRZAOTable::IndexesKept() const {
  TRZLocalCursor* cursor = result_table_->Cursor();
  if (cursor == nullptr || cursor->TableData() == nullptr) return false;
  // The table's object is this process's one, which every index change of
  // the process goes through. Another process changes the indexes only
  // while no other process has the table open (TRZTable::AddIndex and
  // DeleteIndex), and the operator holds it open from the plan on.
  return IndexIds() == opened_indexes_;
}

void TRZAOTable::Reopen() {
  if (condition_) RefreshParameters(condition_->Root());
  result_table_->Cursor()->SetQueryCondition(condition_.get());
}

}  // namespace rz
