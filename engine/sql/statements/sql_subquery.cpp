/*
 * Runs, measures or skips a subquery by parsing its query expression again at a saved place in the
 * lexer. ParseAt yields a fresh statement for each request; RunSubquery executes it and hands it
 * over inside the result, while the type, size and simplicity questions only compile it. Outer
 * cursors and the shared lexer are changed temporarily and put back, also when a step throws.
 */
#include "engine/sql/statements/sql_subquery.h"

#include "engine/base/rz_exception.h"
#include "engine/components/rz_table.h"
#include "engine/sql/operators/operator_table.h"
#include "engine/sql/statements/sql_select.h"

namespace rz {

namespace {

// The rows of a run subquery; keeps the statement and its result alive.
class SubqueryRows : public ExprSubqueryResult {
 public:
  // statement_ is declared before table_ and so initialized first, which the table_ initializer
  // relies on. The statement must have been executed by then, since its result table is bound here
  // as a reference.
  explicit SubqueryRows(std::unique_ptr<TRZSQLCursorCommand> statement)
      : statement_(std::move(statement)),
        table_(static_cast<TRZOperatorTable&>(*statement_->GetResultTable())) {}

  int32_t FieldCount() const override { return table_.Cursor()->VisibleFieldDefs().GetCount(); }
  int64_t RecordCount() const override { return table_.RowCount(); }
  // Stops at the first row whose value the visitor accepts; an empty result gives false without
  // calling it.
  bool FindInFirstColumn(const std::function<bool(const TRZVariant&)>& visit) override {
    for (table_.RowFirst(); !table_.RowEof(); table_.RowNext()) {
      TRZVariant value;
      table_.ReadValue(value, 0, false);
      if (visit(value)) return true;
    }
    return false;
  }

 private:
  std::unique_ptr<TRZSQLCursorCommand> statement_;
  TRZOperatorTable& table_;
};

class AutoincTable : public ExprAutoincTable {
 public:
  AutoincTable(const TRZQuerySettings& settings, std::string_view name, bool in_memory) {
    table_.SetDatabaseName(in_memory ? "MEMORY" : settings.database_name);
    table_.SetSessionName(settings.session_name);
    table_.SetTableName(std::string(name));
    table_.SetReadOnly(true);
    table_.Open();
  }
  const TRZFieldDef* FindFieldDef(std::string_view name) const override {
    return table_.Cursor()->FindFieldDef(name);
  }
  int64_t LastAutoincValue(int32_t field_no) const override {
    return table_.Cursor()->GetLastAutoincValue(field_no);
  }

 private:
  TRZTable table_;
};

}  // namespace

// The temporary is parsed only for its effect on the lexer, which is left where the constructor
// stops reading.
void TRZSubqueryRunner::SkipQueryExpression(TRZLexer& lexer) { TRZSQLUnion(lexer, settings_); }

std::unique_ptr<TRZSQLCursorCommand> TRZSubqueryRunner::ParseAt(const ExprSubqueryPlace& place) {
  TRZLexer& lexer = *place.lexer;
  const int32_t command = lexer.CurrentCommandIndex();
  const int32_t token = lexer.GetTokenIndex();
  lexer.SetCommandIndex(place.command_index);
  lexer.SetTokenIndex(place.token_index);
  std::unique_ptr<TRZSQLCursorCommand> statement;
  // A syntax error must not leave the lexer inside the subquery, so both indexes are restored
  // before the error travels on.
  try {
    statement = std::make_unique<TRZSQLUnion>(lexer, settings_);
  } catch (...) {
    lexer.SetCommandIndex(command);
    lexer.SetTokenIndex(token);
    throw;
  }
  lexer.SetCommandIndex(command);
  lexer.SetTokenIndex(token);
  return statement;
}

std::unique_ptr<ExprSubqueryResult> TRZSubqueryRunner::RunSubquery(
    const ExprSubqueryRequest& request) {
  auto statement = ParseAt(request.place);
  // Outer references read the outer record the request names.
  auto* outer = dynamic_cast<TRZLocalCursor*>(request.outer_cursor);
  uint8_t* saved = outer != nullptr ? outer->RecordBuffer() : nullptr;
  // Execution reads outer columns through the cursor's record buffer, so the requested record is
  // swapped in for its duration. Without a requested record the cursor's current buffer stays.
  if (outer != nullptr && request.outer_record != nullptr) {
    outer->SetRecordBuffer(const_cast<uint8_t*>(request.outer_record));
  }
  bool read_only = true;
  try {
    statement->Execute(true, false, read_only, request.outer_op, request.outer_cursor);
  } catch (...) {
    if (outer != nullptr) outer->SetRecordBuffer(saved);
    throw;
  }
  if (outer != nullptr) outer->SetRecordBuffer(saved);
  return std::make_unique<SubqueryRows>(std::move(statement));
}

bool TRZSubqueryRunner::IsSubquerySimple(const ExprSubqueryPlace& place,
                                         ExprRelationalOperator* outer_op) {
  auto statement = ParseAt(place);
  // Compiled before the question is asked; the tree itself is not read. The outer cursor is null,
  // as no row is fetched.
  auto root = statement->BuildAO(true, outer_op, nullptr, true);
  return statement->IsSimpleQuery();
}

const TRZFieldLink& TRZSubqueryRunner::FirstColumn(const ExprSubqueryPlace& place) {
  auto statement = ParseAt(place);
  // The returned reference points into probe_, so it holds only until the next call replaces the
  // tree.
  probe_ = statement->BuildAO(true, nullptr, nullptr, true);
  // VisibleColumns holds indexes into Columns: if it starts with 2, the answer is column 2. With
  // no visible columns, column 0 answers.
  if (probe_->VisibleColumns().empty()) return probe_->Columns().at(0);
  return probe_->Columns().at(probe_->VisibleColumns().front());
}

AdvancedFieldType TRZSubqueryRunner::SubqueryFieldType(const ExprSubqueryPlace& place) {
  return FirstColumn(place).data_type;
}

int32_t TRZSubqueryRunner::SubqueryFieldSize(const ExprSubqueryPlace& place) {
  return FirstColumn(place).size;
}

std::unique_ptr<ExprAutoincTable> TRZSubqueryRunner::OpenAutoincTable(std::string_view table_name,
                                                                      bool in_memory) {
  return std::make_unique<AutoincTable>(settings_, table_name, in_memory);
}

}  // namespace rz
