#pragma once

// ALTER TABLE and RENAME [TABLE]. Column changes (ADD, DROP, MODIFY) edit
// the table's restructure definitions and rebuild the table with its rows;
// renames change the catalog only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sql/ddl/sql_ddl_command.h"

namespace rz {

class TRZDDLAlterTable : public TRZDDLTableManipulation {
 public:
  // ALTER TABLE table ADD ( element {, ...} ) | MODIFY ( element {, ...} )
  // | DROP [COLUMN | (] column {, column} [)] | RENAME [COLUMN] old TO new
  // {, old TO new} | RENAME TO new-table; 30261 when nothing follows,
  // 30252/30253 for an unknown action, 30352 for a rename without TO.
  TRZDDLAlterTable(TRZLexer& lexer, const TRZQuerySettings& query);

  // Raises every failure as 30265 with its message: 30351 for an added
  // column that exists (unless IF NOT EXISTS), 30259 for a modified one
  // that does not, 30347 with the log when the rebuild fails.
  void Execute(bool open_cursor, bool request_live, bool& read_only,
               ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) override;

 protected:
  enum class Action : uint8_t { kAdd, kDrop, kModify, kRenameColumn, kRenameTable };

  // For RENAME TABLE, which parses itself.
  struct NoParse {};
  TRZDDLAlterTable(TRZLexer& lexer, const TRZQuerySettings& query, NoParse)
      : TRZDDLTableManipulation(lexer, query) {}

  Action action_ = Action::kAdd;
  std::vector<std::string> dropped_columns_;
  std::vector<std::string> old_column_names_;
  std::vector<std::string> new_column_names_;
  std::string new_table_name_;

 private:
  void ParseDropColumns();
  void ParseRenameColumns();
  // Applies the column and key changes to the restructure definitions.
  void EditDefinitions(TRZTable& table) const;
};

// RENAME [TABLE] table TO new-table: ALTER TABLE's RENAME TO.
class TRZDDLRenameTable : public TRZDDLAlterTable {
 public:
  // 30354 when nothing follows, 30355 without TO.
  TRZDDLRenameTable(TRZLexer& lexer, const TRZQuerySettings& query);
};

}  // namespace rz
