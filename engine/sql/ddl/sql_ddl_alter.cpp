/*
 * Parses ALTER TABLE and RENAME in the constructors and carries them out in Execute, with action_
 * as the link between the two. Depending on the action, parsing fills the column and index
 * definitions, the dropped names, the rename pairs or the new table name. Renames go straight to
 * the table component, while the other actions edit its restructure definitions and then rebuild
 * the table. That work runs inside RaiseFailureAs, so its failures share one code.
 */
#include "engine/sql/ddl/sql_ddl_alter.h"

#include "engine/base/rz_exception.h"
#include "engine/sql/statements/sql_messages.h"

namespace rz {

namespace {

constexpr int16_t kTo = rw::Index("TO");

}  // namespace

TRZDDLAlterTable::TRZDDLAlterTable(TRZLexer& lexer, const TRZQuerySettings& query)
    : TRZDDLTableManipulation(lexer, query) {
  NextToken();  // TABLE
  if (!NextToken()) throw ERZException(30261, "Blank SQL command");
  ParseTableName(table_, 30230, 30231, true);
  if (token_.type == TokenType::tktNone) RaiseUnexpectedEnd(30161);
  if (IsWord(rw::Index("ADD")) || IsWord(rw::Index("MODIFY"))) {
    action_ = IsWord(rw::Index("ADD")) ? Action::kAdd : Action::kModify;
    NextToken();
    ParseElementList();
  } else if (IsWord(rw::Index("DROP"))) {
    action_ = Action::kDrop;
    ParseDropColumns();
  } else if (IsWord(rw::Index("RENAME"))) {
    NextTokenExpect({}, 30352, {});
    // TO straight after RENAME means the table itself; otherwise the current token is COLUMN or
    // already the first old column name.
    if (IsWord(kTo)) {
      action_ = Action::kRenameTable;
      NextTokenExpect(kNameOrWord, 30230, kTableNameExpected);
      new_table_name_ = token_.text;
      NextToken();
    } else {
      action_ = Action::kRenameColumn;
      if (IsWord(rw::Index("COLUMN"))) NextTokenExpect({}, 30352, {});
      ParseRenameColumns();
    }
  } else {
    RaiseAtToken(token_.type == TokenType::tktReservedWord ? 30252 : 30253,
                 "ADD, DROP or MODIFY keyword expected, but '%s' found at line %d, column %d");
  }
}

void TRZDDLAlterTable::ParseDropColumns() {
  // COLUMN or "(" may introduce the list; anything else is its first name,
  // so DROP a, b drops both columns.
  NextTokenExpect({}, 10408, {});
  const bool parenthesis = token_.type == TokenType::tktLeftParenthesis;
  if (parenthesis || IsWord(rw::Index("COLUMN"))) NextTokenExpect({}, 10408, {});
  ParseFieldNameList(dropped_columns_);
  if (parenthesis) {
    if (token_.type != TokenType::tktRightParenthesis) {
      RaiseAtToken(10407, "Unexpected token '%s' found at line %d, column %d");
    }
    NextToken();
  }
}

void TRZDDLAlterTable::ParseRenameColumns() {
  for (;;) {
    if (!IsName()) RaiseAtToken(30227, kFieldNameExpected);
    // Both lists grow by one entry a pair, because Execute reads them with the same index: RENAME
    // a TO b, c TO d gives {a, c} and {b, d}.
    old_column_names_.push_back(token_.text);
    NextToken();
    ExpectWord(kTo, "TO", 30352);
    if (!IsName()) RaiseAtToken(30227, kFieldNameExpected);
    new_column_names_.push_back(token_.text);
    NextToken();
    if (token_.type != TokenType::tktComma) return;
    NextTokenExpect({}, 30227, {});
  }
}

void TRZDDLAlterTable::Execute(bool /*open_cursor*/, bool /*request_live*/, bool& /*read_only*/,
                               ExprRelationalOperator* /*outer_op*/, ExprCursor* /*outer_cursor*/) {
  rows_affected_ = 0;
  TRZDDLTable component(table_, query_);
  TRZTable& table = component.Table();
  RaiseFailureAs(30265, "Error altering table: '%s'", [&] {
    if (action_ == Action::kRenameTable) {
      table.RenameTable(new_table_name_);
      return;
    }
    if (action_ == Action::kRenameColumn) {
      for (size_t i = 0; i < old_column_names_.size(); ++i) {
        table.RenameField(old_column_names_[i], new_column_names_[i]);
      }
      return;
    }
    table.Open();
    table.Close();
    EditDefinitions(table);
    std::string log;
    // A failed rebuild is reported by the return value, so it is turned into an exception here.
    // RaiseFailureAs then wraps that message, and the caller sees 30265 with the 30347 text and
    // the log inside it.
    if (!table.RestructureTable(log)) {
      throw ERZException::CreateFmt(30347, "Restructure table error: '%s'", log);
    }
  });
}

void TRZDDLAlterTable::EditDefinitions(TRZTable& table) const {
  // Indexes a session built for its own sorting must not become part of
  // the rebuilt table.
  TRZAdvIndexDefs stored;
  stored.Assign(table.RestructureIndexDefs(), true);
  table.RestructureIndexDefs().Assign(stored, false);
  TRZAdvFieldDefs& fields = table.RestructureFieldDefs();
  // An action fills either dropped_columns_ or columns_ and indexes_, so for DROP the later loops
  // do nothing, and for ADD and MODIFY this one does nothing.
  for (const std::string& name : dropped_columns_) fields.DeleteFieldDef(name);
  for (const TSQLFieldDef& column : columns_) {
    TRZAdvFieldDef* existing = fields.FindFieldDef(column.name);
    if (action_ == Action::kModify) {
      if (existing == nullptr) {
        throw ERZException::CreateFmt(30259, "Field '%s' not found", column.name);
      }
      // Only the clauses that were written overwrite the existing definition; the rest of the
      // column stays as it was.
      column.ApplyTo(*existing);
    } else if (existing == nullptr) {
      column.ApplyTo(fields.AddFieldDef());
    } else if (!column.if_not_exists) {
      throw ERZException::CreateFmt(30351, "Field by name '%s' already exists", column.name);
    }
  }
  for (const TRZDDLIndex& index : indexes_) index.AddTo(table.RestructureIndexDefs());
}

// The NoParse base constructor reads nothing, since this statement has no action word after the
// table name. Execute is inherited and finds its work through action_.
TRZDDLRenameTable::TRZDDLRenameTable(TRZLexer& lexer, const TRZQuerySettings& query)
    : TRZDDLAlterTable(lexer, query, NoParse{}) {
  action_ = Action::kRenameTable;
  if (!NextToken()) throw ERZException(30354, "Blank SQL command");
  if (IsWord(rw::Index("TABLE")) && !NextToken()) throw ERZException(30354, "Blank SQL command");
  ParseTableName(table_, 30230, 30231, true);
  ExpectWord(kTo, "TO", 30355);
  if (!IsNameOrWord()) RaiseAtToken(30230, kTableNameExpected);
  new_table_name_ = token_.text;
  NextToken();
}

}  // namespace rz
