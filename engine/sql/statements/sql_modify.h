#pragma once

// The data-changing statements: INSERT with values or a SELECT, UPDATE and
// DELETE. Outside a transaction each statement's changes are one unit:
// they are committed at its end, or all rolled back when it fails.

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/statements/sql_select.h"
#include "engine/sql/statements/statement_undo.h"

namespace rz {

class TRZSQLInsert : public TRZSQLCommand {
 public:
  // Parses from the current INSERT token (30204-30214, 2156, 20256,
  // 20259, 30357).
  TRZSQLInsert(TRZLexer& lexer, const TRZQuerySettings& query);
  ~TRZSQLInsert() override;

  // Appends one record of the values, or the rows of the SELECT; raises
  // 30356 for a value without value and 20224 when the table stays locked.
  void Execute(bool open_cursor, bool request_live, bool& read_only,
               ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) override;

 private:
  void Parse();
  void ParseColumnList();
  void ParseValues();
  void ParseSubquery();
  void InsertValues(TRZTable& table);
  void InsertRows(TRZTable& table, bool open_cursor, bool& read_only);
  // The target field (a visible field number) of the k-th value.
  int32_t TargetField(TRZTable& table, size_t k, size_t value_count) const;

  std::string table_name_;
  std::string password_;
  std::vector<std::string> columns_;
  std::vector<std::unique_ptr<TRZExpression>> values_;
  std::unique_ptr<TRZSQLSelect> subquery_;
};

// UPDATE and DELETE read their rows through a SELECT * over the table with
// the statement's WHERE, collect the rows first and then change them, so a
// row is changed once even when the change moves it in the reader's order.
class TRZSQLRowChange : public TRZSQLCommand {
 public:
  // In a user transaction, a row another connection changed or deleted
  // after the statement found it raises ERZEngineError changed_code or
  // gone_code (the record write result codes).
  TRZSQLRowChange(TRZLexer& lexer, const TRZQuerySettings& query, int32_t changed_code,
                  int32_t gone_code)
      : TRZSQLCommand(lexer, query), changed_code_(changed_code), gone_code_(gone_code) {}
  ~TRZSQLRowChange() override;

  // Raises 20223 when the table stays locked.
  void Execute(bool open_cursor, bool request_live, bool& read_only,
               ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) override;

 protected:
  // Parses SELECT * FROM followed by the prefix and the rest of the
  // current command; tokens the SELECT leaves over raise 20260.
  void ParseGeneratedSelect(const std::vector<TToken>& prefix);
  // Changes the writer's current row, recording it in the undo log first.
  // The writer is a table of the statement's own on the same rows.
  virtual void ChangeRow(TRZTable& writer, TRZStatementUndo& undo) = 0;
  // Runs once before the first row is changed.
  virtual void Prepare(TRZTable& /*writer*/) {}

 private:
  int32_t changed_code_;
  int32_t gone_code_;
  TRZLexer select_lexer_{"", nullptr};
  std::unique_ptr<TRZSQLSelect> select_;
};

class TRZSQLUpdate : public TRZSQLRowChange {
 public:
  // Parses from the current UPDATE token (30216-30223). SET expressions
  // see the row's values before the statement changed it.
  TRZSQLUpdate(TRZLexer& lexer, const TRZQuerySettings& query);

 private:
  void Prepare(TRZTable& writer) override;
  void ChangeRow(TRZTable& writer, TRZStatementUndo& undo) override;

  std::string table_name_;
  std::string password_;
  std::string alias_;
  std::vector<std::string> columns_;
  std::vector<std::unique_ptr<TRZExpression>> values_;
  // The visible field number of each SET column, found once per run.
  std::vector<int32_t> field_numbers_;
};

class TRZSQLDelete : public TRZSQLRowChange {
 public:
  // DELETE reads as SELECT * followed by the rest of its command.
  TRZSQLDelete(TRZLexer& lexer, const TRZQuerySettings& query);

 private:
  void ChangeRow(TRZTable& writer, TRZStatementUndo& undo) override;
};

}  // namespace rz
