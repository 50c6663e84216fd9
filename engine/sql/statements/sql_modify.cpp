/*
 * Parses and runs INSERT, UPDATE and DELETE. INSERT posts either one row of computed values or
 * each row of a subquery. UPDATE and DELETE hand their table and condition to a generated SELECT,
 * collect the rows it finds, and then change them one by one through a second table component.
 * Changes that may touch many rows run through RunAsStatement, which takes the write lock and
 * commits or undoes them as a whole, or leaves that to the user's transaction when one is open.
 */
#include "engine/sql/statements/sql_modify.h"

#include "engine/base/first_failure.h"
#include "engine/base/rz_exception.h"
#include "engine/components/rz_table.h"
#include "engine/sql/operators/operator_table.h"
#include "engine/sql/statements/collected_rows.h"
#include "engine/sql/statements/sql_messages.h"
#include "engine/sql/statements/statement_undo.h"
#include "engine/values/data_types.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

constexpr int16_t kPassword = rw::Index("PASSWORD");
constexpr int32_t kWriteLock = 4;
constexpr int32_t kWriteLockTries = 2250;
constexpr int32_t kWriteLockDelay = 40;

TToken MakeToken(TokenType type, std::string text, int16_t word = kReservedWordCount) {
  TToken token;
  token.type = type;
  token.text = std::move(text);
  token.reserved_word_index = word;
  return token;
}

TToken WordToken(int16_t word, std::string text) {
  return MakeToken(TokenType::tktReservedWord, std::move(text), word);
}

// The answer decides two things that belong together: RunAsStatement takes no write lock when it
// is true, and TRZSQLRowChange::Execute then collects row images, since without the lock the rows
// may change between being found and being changed.
bool InUserTransaction(TRZTable& table) { return table.Cursor()->Session().InTransaction(); }

// Runs the change (given the statement's undo log) as one statement of the
// table: outside a transaction under the write lock, committed at the end
// or rolled back on failure, also where changes apply at once.
template <typename Change>
void RunAsStatement(TRZTable& table, int32_t lock_code, Change change) {
  TRZLocalCursor& cursor = *table.Cursor();
  TRZStatementUndo undo(table);
  if (InUserTransaction(table)) {
    // The change joins the transaction already open: no lock is taken and nothing is committed
    // here, so that is left to the transaction's own end.
    change(undo);
    return;
  }
  // Raised before BeginStatement, so when the lock cannot be had there is no statement to roll
  // back and no lock to give up.
  if (!cursor.LockTable(kWriteLock, kWriteLockTries, kWriteLockDelay)) {
    throw ERZException(lock_code, "Table is locked");
  }
  cursor.BeginStatement();
  try {
    // A commit that fails gives the statement's pages back to its session:
    // they are rolled back here, or the session's next commit would make
    // the failed statement durable.
    change(undo);
    cursor.CommitStatement();
  } catch (...) {
    // Undoing comes before the write lock is released, so other connections cannot write to the
    // table while its rows are being put back.
    undo.Undo();
    // The statement's own failure is the one reported; the lock goes even
    // when undoing meets another.
    TRZFirstFailure unreported;
    unreported.Run([&] { cursor.RollbackStatement(); });
    unreported.Run([&] { cursor.CommitStatement(); });
    unreported.Run([&] { cursor.UnlockTable(kWriteLock, false); });
    // Rethrows the failure that led into this handler, whatever the cleanup steps above ran into.
    throw;
  }
  // Stands outside the try block: the rows are committed by now, so a failure to unlock must not
  // lead into the undo path.
  cursor.UnlockTable(kWriteLock, false);
}

}  // namespace

TRZSQLInsert::TRZSQLInsert(TRZLexer& lexer, const TRZQuerySettings& query)
    : TRZSQLCommand(lexer, query) {
  Parse();
}

TRZSQLInsert::~TRZSQLInsert() = default;

// Accepts the table name, optionally after MEMORY and followed by PASSWORD, then an optional
// column list, and then VALUES or a SELECT with or without parentheses around it.
void TRZSQLInsert::Parse() {
  if (token_.type == TokenType::tktNone) throw ERZException(30204, "Blank SQL command");
  if (!NextToken()) RaiseUnexpectedEnd(30205);
  if (!IsWord(rw::Index("INTO"))) RaiseAtToken(30206, kTokenExpected, "INTO");
  NextTokenExpect(kNameOrWord, 30207, kTableNameExpected);
  if (IsWord(rw::kMemory)) {
    in_memory_ = true;
    NextTokenExpect(kNameOrWord, 30208, kTableNameExpected);
  }
  table_name_ = token_.text;
  if (!NextToken()) RaiseUnexpectedEnd(30209);
  if (IsWord(kPassword)) {
    NextTokenExpect({TokenType::tktQuotedString}, 30210, kPasswordExpected);
    password_ = token_.text;
    if (!NextToken()) RaiseUnexpectedEnd(30211);
  }
  if (token_.type == TokenType::tktLeftParenthesis) {
    TToken next;
    // A parenthesis here opens either a column list or a subquery. Peeking at the next token
    // settles it without consuming anything: (SELECT ... is a subquery, (a, b) a list.
    if (lexer_.PeekNextToken(next) && IsReservedWordToken(next, rw::kSelect)) {
      // Steps onto SELECT itself, because a statement's constructor starts from the lexer's
      // current token.
      NextToken();
      ParseSubquery();
      if (token_.type != TokenType::tktRightParenthesis) {
        throw ERZException::CreateFmt(20256, "Missing symbol ')' at line %d, column %d",
                                      token_.line, token_.column);
      }
      NextToken();
      return;
    }
    ParseColumnList();
  }
  if (IsWord(rw::Index("VALUES"))) {
    ParseValues();
    return;
  }
  const bool parenthesis = token_.type == TokenType::tktLeftParenthesis;
  if (parenthesis) NextToken();
  if (IsWord(rw::kSelect)) ParseSubquery();
  if (parenthesis && token_.type == TokenType::tktRightParenthesis) NextToken();
}

void TRZSQLInsert::ParseColumnList() {
  // Entered with the opening parenthesis as the current token. Each round steps to a name and then
  // to the separator behind it; a comma starts another round, so a trailing comma fails on the
  // missing name with 2156.
  do {
    NextTokenExpect(kNameOrWord, 2156, "Field name expected, but '%s' found at line %d, column %d");
    columns_.push_back(token_.text);
    NextTokenExpect({TokenType::tktRightParenthesis, TokenType::tktComma}, 30212,
                    "')' or ',' symbol expected, but '%s' found at line %d, column %d");
  } while (token_.type == TokenType::tktComma);
  if (!NextToken()) RaiseUnexpectedEnd(30213);
}

void TRZSQLInsert::ParseValues() {
  NextTokenExpect({TokenType::tktLeftParenthesis}, 30214,
                  "'(' symbol expected, but '%s' found at line %d, column %d");
  do {
    if (!NextToken()) RaiseUnexpectedEnd(30203);
    // Catches a missing value, as in VALUES () or VALUES (1,,2), before the expression parser sees
    // the separator.
    if (token_.type == TokenType::tktRightParenthesis || token_.type == TokenType::tktComma) {
      RaiseAtToken(30357, "Error parsing parameter '%s' at line %d, column %d");
    }
    auto value = std::make_unique<TRZExpression>();
    value->SetInMemory(query_.in_memory);
    value->ParseValueExpression(query_.expr_context, lexer_);
    values_.push_back(std::move(value));
    GetCurrentToken();
    // Items are separated by commas only: anything else is an error, not a
    // silent separator.
    if (token_.type != TokenType::tktRightParenthesis && token_.type != TokenType::tktComma) {
      RaiseAtToken(30212, "')' or ',' symbol expected, but '%s' found at line %d, column %d");
    }
  } while (token_.type == TokenType::tktComma);
  // Counts are compared only when columns were listed; without a list the values go to the fields
  // by position.
  if (!columns_.empty() && columns_.size() != values_.size()) {
    throw ERZException::CreateFmt(20259,
                                  "Number of field names doesn't equal to the number of field "
                                  "values: %d <> %d. Found at line %d, column %d",
                                  static_cast<int32_t>(columns_.size()),
                                  static_cast<int32_t>(values_.size()), token_.line, token_.column);
  }
  NextToken();
}

void TRZSQLInsert::ParseSubquery() {
  subquery_ = std::make_unique<TRZSQLSelect>(lexer_, query_);
  // The SELECT parsed itself from the same lexer, so token_ still holds an old token until it is
  // fetched again.
  GetCurrentToken();
}

// Gives the field index for value k, counted from 0. Without a column list that is k itself. With
// the list (c, a), where c has FieldNo 3 and a has FieldNo 1, value 0 goes to index 2 and value 1
// to index 0.
int32_t TRZSQLInsert::TargetField(TRZTable& table, size_t k, size_t value_count) const {
  if (columns_.size() != value_count) return static_cast<int32_t>(k);
  return table.FieldByName(columns_[k])->FieldNo() - 1;
}

void TRZSQLInsert::Execute(bool open_cursor, bool /*request_live*/, bool& read_only,
                           ExprRelationalOperator* /*outer_op*/, ExprCursor* /*outer_cursor*/) {
  rows_affected_ = 0;
  TRZTable table;
  table.SetDatabaseName(query_.database_name);
  table.SetSessionName(query_.session_name);
  table.SetTableName(table_name_);
  table.SetInMemory(in_memory_ || query_.in_memory);
  table.Open();
  if (subquery_) {
    InsertRows(table, open_cursor, read_only);
  } else {
    InsertValues(table);
  }
  table.Close();
}

void TRZSQLInsert::InsertValues(TRZTable& table) {
  table.Insert();
  try {
    for (size_t k = 0; k < values_.size(); ++k) {
      const int32_t field_no = TargetField(table, k, values_.size());
      const TRZVariant* value = values_[k]->GetValue(true);
      if (value == nullptr) {
        // Names the field the value was meant for, with or without a list.
        const TRZFieldDef& def = table.Cursor()->VisibleFieldDefs().GetFieldDef(field_no);
        const std::string type_name = AdvancedFieldTypeName(def.AdvancedType());
        throw ERZException::CreateFmt(
            30356, "Parameter Value undefined (FieldName='%s', Type='%s')", def.Name(), type_name);
      }
      table.SetFieldValue(*value, field_no, false);
    }
    table.Post();
  } catch (...) {
    // Takes the table out of insert mode and drops the half-filled row before the error goes on.
    table.Cancel();
    throw;
  }
  // Set only after Post has succeeded, so a row that failed is not counted.
  rows_affected_ = 1;
}

void TRZSQLInsert::InsertRows(TRZTable& table, bool open_cursor, bool& read_only) {
  // Not live: the rows come from a copy, so the target may be the source.
  subquery_->Execute(open_cursor, false, read_only, nullptr, nullptr);
  auto& source = static_cast<TRZOperatorTable&>(*subquery_->GetResultTable());
  const int32_t count = source.Cursor()->VisibleFieldDefs().GetCount();
  RunAsStatement(table, 20224, [&](TRZStatementUndo& undo) {
    for (source.RowFirst(); !source.RowEof(); source.RowNext()) {
      table.Insert();
      try {
        for (int32_t k = 0; k < count; ++k) {
          TRZVariant value;
          source.ReadValue(value, k, false);
          table.SetFieldValue(value, TargetField(table, k, count), false);
        }
        table.Post();
      } catch (...) {
        table.Cancel();
        throw;
      }
      // Logged only after Post: a row that failed was cancelled just above and must not be undone
      // a second time.
      undo.RecordInsert();
      ++rows_affected_;
    }
  });
}

TRZSQLRowChange::~TRZSQLRowChange() = default;

// Turns the rest of the command into a SELECT that finds the rows. UPDATE t SET a = 1 WHERE b = 2
// arrives with prefix t and WHERE as the current token, and becomes SELECT * FROM t WHERE b = 2.
// The copied tokens keep their line and column, so errors in the condition still point into the
// user's text. The SELECT keeps a reference to select_lexer_, which therefore has to live as long
// as it is used.
void TRZSQLRowChange::ParseGeneratedSelect(const std::vector<TToken>& prefix) {
  select_lexer_.AddCommand();
  select_lexer_.AddToken(WordToken(rw::kSelect, "SELECT"));
  select_lexer_.AddToken(MakeToken(TokenType::tktString, "*"));
  select_lexer_.AddToken(WordToken(rw::kFrom, "FROM"));
  for (const TToken& token : prefix) select_lexer_.AddToken(token);
  for (; token_.type != TokenType::tktNone; NextToken()) select_lexer_.AddToken(token_);
  // The constructor below reads the lexer's current token, so the index has to be back on SELECT
  // first.
  select_lexer_.SetTokenIndex(0);
  select_ = std::make_unique<TRZSQLSelect>(select_lexer_, query_);
  const TToken& rest = select_->CurrentToken();
  if (rest.type != TokenType::tktNone) {
    throw ERZException::CreateFmt(
        20260, "End of SQL command expected, but '%s' found at line %d, column %d", rest.text,
        rest.line, rest.column);
  }
}

void TRZSQLRowChange::Execute(bool open_cursor, bool /*request_live*/, bool& read_only,
                              ExprRelationalOperator* /*outer_op*/, ExprCursor* /*outer_cursor*/) {
  rows_affected_ = 0;
  // A live result is requested because the collected bookmarks have to be valid for the writer,
  // which opens the same stored table.
  select_->Execute(open_cursor, true, read_only, nullptr, nullptr);
  TRZTable& reader = *select_->GetResultTable();
  // The rows change through a table of their own without the reader's
  // condition: on the reader every move and every delete would look for
  // the next row meeting the condition again.
  TRZTable writer;
  OpenSameTable(writer, reader);
  // Comes after opening, as the update's expressions are bound to the writer's cursor, and before
  // the first row is changed.
  Prepare(writer);
  TRZLocalCursor& cursor = *writer.Cursor();
  // Held around the whole statement, including its commit or undo, and given back on both ways
  // out.
  cursor.LockTableData();
  try {
    RunAsStatement(writer, 20223, [&](TRZStatementUndo& undo) {
      // Found once the statement holds its lock (see collected_rows.h).
      TRZCollectedRows rows(reader, InUserTransaction(writer),
                            query_.in_memory || query_.disable_temp_files);
      // All rows are collected before the first change, so a row that an update moves within the
      // reader's order is not met twice.
      while (rows.MoveToNext(writer, changed_code_, gone_code_)) {
        ChangeRow(writer, undo);
        ++rows_affected_;
      }
    });
  } catch (...) {
    cursor.UnlockTableData();
    throw;
  }
  cursor.UnlockTableData();
}

TRZSQLUpdate::TRZSQLUpdate(TRZLexer& lexer, const TRZQuerySettings& query)
    : TRZSQLRowChange(lexer, query, kResultChangedByOther, kResultRecordGone) {
  if (token_.type == TokenType::tktNone) throw ERZException(30216, "Blank SQL command");
  NextTokenExpect(kNameOrWord, 30217, kTableNameExpected);
  if (IsWord(rw::kMemory)) {
    in_memory_ = true;
    NextTokenExpect(kNameOrWord, 30218, kTableNameExpected);
  }
  table_name_ = token_.text;
  NextToken();
  ParseAlias(alias_);
  if (IsWord(kPassword)) {
    NextTokenExpect({TokenType::tktQuotedString}, 30219, kPasswordExpected);
    password_ = token_.text;
    NextToken();
  }
  if (!IsWord(rw::Index("SET"))) RaiseAtToken(30220, kTokenExpected, "SET");
  constexpr int16_t kWhere = rw::Index("WHERE");
  for (;;) {
    // The empty set only asks for some token to follow; whether the name is a column of the table
    // is found out when the first row is changed.
    NextTokenExpect({}, 30161, {});
    std::string column = token_.text;
    NextToken();
    // The column may carry the table's name, as in SET t.a = 1. The dot is tested as well, so a
    // column named like its table still works without one.
    if (plat::CompareText(column, table_name_, true) == 0 && token_.type == TokenType::tktDot) {
      NextTokenExpect({}, 30161, {});
      column = token_.text;
      NextToken();
    }
    if (token_.text != "=") RaiseAtToken(30221, kTokenExpected, "=");
    NextTokenExpect({}, 30161, {});
    auto value = std::make_unique<TRZExpression>();
    value->SetInMemory(query_.in_memory);
    value->ParseValueExpression(query_.expr_context, lexer_);
    GetCurrentToken();
    // Both lists grow together, so columns_[i] is the target of values_[i] throughout.
    columns_.push_back(std::move(column));
    values_.push_back(std::move(value));
    // WHERE is left as the current token, since ParseGeneratedSelect copies from there on.
    if (token_.type == TokenType::tktNone || IsWord(kWhere)) break;
    if (token_.type != TokenType::tktComma) RaiseAtToken(30222, kTokenExpected, ",");
    TToken after_comma;
    // Only peeks, so the next round still steps onto the column name; a command ending in a comma
    // gets 30223 instead of the general 30161.
    if (!lexer_.PeekNextToken(after_comma)) RaiseUnexpectedEnd(30223);
  }
  std::vector<TToken> prefix;
  if (in_memory_) prefix.push_back(WordToken(rw::kMemory, "MEMORY"));
  // The name goes in as a plain string token however it was written, so a table named by a
  // reserved word or in brackets is not read as a keyword by the SELECT.
  prefix.push_back(MakeToken(TokenType::tktString, table_name_));
  if (!alias_.empty()) prefix.push_back(MakeToken(TokenType::tktString, alias_));
  ParseGeneratedSelect(prefix);
}

void TRZSQLUpdate::Prepare(TRZTable& writer) {
  for (auto& value : values_) value->BindToCursor(writer.Cursor(), nullptr, nullptr);
  // The table is opened anew for each run, so field numbers found in an earlier run are not
  // carried over.
  field_numbers_.clear();
}

void TRZSQLUpdate::ChangeRow(TRZTable& writer, TRZStatementUndo& undo) {
  // Every value is computed from the row as it was before this statement
  // touched it, so SET a = b, b = a swaps.
  std::vector<TRZVariant> values(values_.size());
  // With a = 1 and b = 2, SET a = b, b = a gathers 2 and 1 here and writes them only in the second
  // loop, leaving a = 2 and b = 1.
  for (size_t i = 0; i < values_.size(); ++i) {
    values_[i]->SetRecordBuffer(writer.ActiveBuffer(), false);
    const TRZVariant* value = values_[i]->GetValue(true);
    if (value == nullptr) throw ERZException(30359, "Value is Null");
    values[i].Assign(*value, true);
  }
  // Logged before Edit, while the row still holds its old values; an insert is logged after Post
  // instead.
  undo.RecordUpdate();
  if (field_numbers_.empty()) {
    // Looked up at the first row: a statement that changes no row raises
    // nothing for an unknown column.
    for (const std::string& column : columns_) {
      field_numbers_.push_back(writer.FieldByName(column)->FieldNo() - 1);
    }
  }
  writer.Edit();
  try {
    for (size_t i = 0; i < values.size(); ++i) {
      writer.SetFieldValue(values[i], field_numbers_[i], false);
    }
    writer.Post();
  } catch (...) {
    writer.Cancel();
    throw;
  }
}

TRZSQLDelete::TRZSQLDelete(TRZLexer& lexer, const TRZQuerySettings& query)
    : TRZSQLRowChange(lexer, query, kResultDeleteChangedByOther, kResultDeleteRecordGone) {
  if (token_.type == TokenType::tktNone) throw ERZException(30146, "Blank SQL command");
  NextToken();
  if (!IsWord(rw::kFrom)) RaiseAtToken(30184, kTokenExpected, "FROM");
  NextToken();
  // No prefix is needed: the current token is already the first one after FROM, so the table name,
  // any alias and the condition are all copied from the command.
  ParseGeneratedSelect({});
}

void TRZSQLDelete::ChangeRow(TRZTable& writer, TRZStatementUndo& undo) {
  // Has to precede Delete, after which the writer no longer stands on the row to be logged.
  undo.RecordDelete();
  writer.Delete();
}

}  // namespace rz
