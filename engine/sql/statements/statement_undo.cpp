/*
 * Keeps a list of row changes and plays it backwards when a statement fails. Recording stores a
 * bookmark, plus the old field values for updates and deletes; Undo opens a second table on the
 * same data and reverts through it.
 */
#include "engine/sql/statements/statement_undo.h"

#include "engine/storage/memory/in_process_table_data.h"

namespace rz {

void OpenSameTable(TRZTable& table, const TRZTable& source) {
  table.SetDatabaseName(source.DatabaseName());
  table.SetSessionName(source.SessionName());
  table.SetTableName(source.TableName());
  table.SetInMemory(source.InMemory());
  table.Open();
}

// The table must already be open, because its cursor is asked for the storage kind and the
// session.
TRZStatementUndo::TRZStatementUndo(TRZTable& table)
    : table_(table),
      active_(dynamic_cast<TRZInProcessTableData*>(table.Cursor()->TableData()) != nullptr &&
              !table.Cursor()->Session().InTransaction()) {}

// No values are kept, since reverting an insert only deletes the bookmarked row.
void TRZStatementUndo::RecordInsert() {
  if (active_) changes_.push_back({Kind::kInsert, table_.GetBookmark(), {}});
}

void TRZStatementUndo::RecordCurrent(Kind kind) {
  if (!active_) return;
  Change change{kind, table_.GetBookmark(), {}};
  const int32_t count = table_.Cursor()->TableFieldDefs().GetCount();
  change.values.resize(count);
  for (int32_t i = 0; i < count; ++i) table_.GetFieldValue(change.values[i], i, true);
  changes_.push_back(std::move(change));
}

void TRZStatementUndo::Undo() noexcept {
  if (changes_.empty()) return;
  try {
    TRZTable writer;
    OpenSameTable(writer, table_);
    // Newest first matters when a row was inserted and then updated: its old values go back before
    // the row is deleted.
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
      try {
        Revert(writer, *change);
      } catch (...) {
        // Best effort: the remaining changes are still reverted.
        writer.Cancel();
      }
    }
  } catch (...) {
    // The statement's own failure is the one its caller reports.
  }
  changes_.clear();
}

void TRZStatementUndo::Revert(TRZTable& writer, const Change& change) {
  // The bookmarked row is gone, so the saved values go into a new one.
  if (change.kind == Kind::kDelete) {
    writer.Insert();
    WriteValues(writer, change.values);
    return;
  }
  writer.GotoBookmark(change.row);
  if (change.kind == Kind::kInsert) {
    writer.Delete();
    return;
  }
  writer.Edit();
  WriteValues(writer, change.values);
}

void TRZStatementUndo::WriteValues(TRZTable& writer, const std::vector<TRZVariant>& values) {
  for (int32_t i = 0; i < static_cast<int32_t>(values.size()); ++i) {
    writer.SetFieldValue(values[i], i, true);
  }
  writer.Post();
}

}  // namespace rz
