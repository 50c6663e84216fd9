/*
 * Holds the token handling that statements parse with, and the running of statements whose result
 * comes from an operator tree. The parsing helpers work on token_, a copy of the lexer's current
 * token, which has to be fetched again whenever something else has moved the lexer. Execute builds
 * the tree, locks its tables, opens it and, for INTO, sees that the rows end up in the named
 * table. Reopen runs the tree that Execute left behind once more, and is meant to be called only
 * after CanReopen has answered true.
 */
#include "engine/sql/statements/sql_command.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "engine/base/rz_exception.h"
#include "engine/expressions/parameter_node.h"
#include "engine/sql/operators/read_locks.h"
#include "engine/sql/operators/table_operator.h"
#include "engine/sql/statements/sql_messages.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

constexpr char kUnexpectedEnd[] = "Unexpected end of SQL command found at line %d, column %d";

}  // namespace

TRZSQLCommand::TRZSQLCommand(TRZLexer& lexer, const TRZQuerySettings& query)
    : lexer_(lexer), query_(query) {
  GetCurrentToken();
}

bool TRZSQLCommand::GetCurrentToken() {
  const bool found = lexer_.GetCurrentToken(token_);
  if (found) {
    // The position is stored only when a token was found, so an error raised past the end still
    // points at the last token that was there.
    last_line_ = token_.line;
    last_column_ = token_.column;
  }
  return found;
}

bool TRZSQLCommand::NextToken() {
  lexer_.GetNextToken(token_);
  return GetCurrentToken();
}

bool TRZSQLCommand::NextTokenExpect(std::initializer_list<TokenType> types, int32_t code,
                                    std::string_view message) {
  if (!NextToken()) {
    if (code == -1) return false;
    RaiseUnexpectedEnd(30161);
  }
  // An empty set accepts whatever token comes: callers pass {} when they only need the command to
  // go on.
  if (types.size() == 0) return true;
  for (TokenType type : types) {
    if (token_.type == type) return true;
  }
  RaiseAtToken(code, message);
}

bool TRZSQLCommand::IsName() const {
  return token_.type == TokenType::tktString || token_.type == TokenType::tktQuotedString ||
         token_.type == TokenType::tktBracketedString;
}

bool TRZSQLCommand::IsNameOrWord() const {
  return IsName() || token_.type == TokenType::tktReservedWord;
}

bool TRZSQLCommand::ParseAlias(std::string& alias) {
  if (IsWord(rw::kAs)) {
    NextTokenExpect(
        {TokenType::tktString, TokenType::tktQuotedString, TokenType::tktBracketedString}, 30177,
        "Field pseudonym expected, but '%s' found at line %d, column %d");
    alias = token_.text;
    NextToken();
    return true;
  }
  // A quoted string without AS is not taken as an alias and stays the current token, while a
  // bracketed name is accepted with or without AS.
  if (token_.type == TokenType::tktString || token_.type == TokenType::tktBracketedString) {
    alias = token_.text;
    NextToken();
    return true;
  }
  return false;
}

void TRZSQLCommand::ParseFieldNameList(std::vector<std::string>& names) {
  if (!IsName()) RaiseAtToken(10408, kFieldNameExpected);
  for (;;) {
    names.push_back(token_.text);
    NextToken();
    if (token_.type != TokenType::tktComma) return;
    NextTokenExpect(
        {TokenType::tktString, TokenType::tktQuotedString, TokenType::tktBracketedString}, 10406,
        kUnexpectedToken);
  }
}

void TRZSQLCommand::ParseColumnReferenceList(TRZFields& list) {
  for (;;) {
    TRZExpression expression;
    expression.ParseValueExpression(query_.expr_context, lexer_);
    if (!expression.IsFieldReference()) RaiseAtToken(10409, kFieldNameExpected);
    TRZSelectListItem item;
    expression.GetFieldReference(item.table_name, item.column_name);
    list.push_back(std::move(item));
    // The expression parser moves the lexer itself, so token_ is out of date until it is fetched
    // again; the comma test below depends on it.
    GetCurrentToken();
    if (token_.type != TokenType::tktComma || token_.type == TokenType::tktNone) return;
    NextTokenExpect({TokenType::tktString, TokenType::tktQuotedString,
                     TokenType::tktBracketedString, TokenType::tktReservedWord},
                    10410, kUnexpectedToken);
  }
}

void TRZSQLCommand::RaiseAtToken(int32_t code, std::string_view message,
                                 std::string_view expected) const {
  // Past the end there is no token to quote, so the caller's code gives way to 30161 with the last
  // known position.
  if (token_.type == TokenType::tktNone) RaiseUnexpectedEnd(30161);
  if (!expected.empty()) {
    throw ERZException::CreateFmt(code, message,
                                  {expected, token_.text, token_.line, token_.column});
  }
  throw ERZException::CreateFmt(code, message, {token_.text, token_.line, token_.column});
}

void TRZSQLCommand::RaiseUnexpectedEnd(int32_t code) const {
  throw ERZException::CreateFmt(code, kUnexpectedEnd, last_line_, last_column_);
}

void TRZSQLCursorCommand::Execute(bool open_cursor, bool request_live, bool& read_only,
                                  ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) {
  rows_affected_ = 0;
  // Cleared before anything can fail: if building or opening raises, CanReopen answers false
  // instead of offering a tree that was never opened.
  opened_ = false;
  root_.reset();
  TRZStatementReads reads(query_.database);
  // Where building computes rows, the tables read later wait for their
  // locks only after, and a wait lets go of every read of the statement:
  // another user's commit could come between the rows computed and the
  // rest. So every table of the statement is read-locked at once first,
  // and stays locked while the tree is built and opened.
  std::vector<std::unique_ptr<TRZAO>> tables;
  // Declared after tables and reads because locals are destroyed in reverse order: on an exception
  // the locks go first, then the operators and the reads they were given.
  std::optional<TRZReadLocks> table_locks;
  if (query_.database != nullptr && query_.database->MultiUser() && ComputesWhileBuilt()) {
    OpenFromTables(tables);
    std::vector<TRZAO*> locked;
    for (const auto& table : tables) locked.push_back(table.get());
    table_locks.emplace(std::move(locked), &reads);
  }
  root_ = BuildAO(request_live, outer_op, outer_cursor, false);
  // A base table is read in place and has no rows to send anywhere; any other root is told to
  // build its result as the INTO table, which saves the import further down.
  if (!root_->IsBaseTable() && !into_table_.empty()) {
    root_->SetDestination(in_memory_ || query_.in_memory, immediate_, into_table_, IntoDatabase());
  }
  TRZReadLocks locks(*root_, &reads);
  root_->Open(open_cursor, outer_op, outer_cursor);
  // The locks cover the opening only. Both sets are released before the statement's reads are
  // ended, and the rows are handed out or imported after that.
  locks.Release();
  if (table_locks) table_locks->Release();
  reads.End();
  opened_ = open_cursor;
  if (open_cursor) {
    // Set only when a cursor is opened; otherwise the caller's read_only keeps the value it came
    // with.
    read_only = !request_live || !root_->IsBaseTable() || !into_table_.empty();
    root_->ResultTable().SetReadOnly(read_only);
  }
  if (into_table_.empty()) return;
  // A root that is a base table, or one whose rows went to a temporary
  // table, leaves the INTO table to be made from its result.
  TRZTable& result = root_->ResultTable();
  // The operator has already written the INTO table when its result is a table of that name that
  // is not temporary. The comparison ignores case.
  if (!root_->IsBaseTable() && !result.Temporary() &&
      plat::UpperCase(result.TableName()) == plat::UpperCase(into_table_)) {
    return;
  }
  TRZTable table;
  table.SetSessionName(query_.session_name);
  table.SetDatabaseName(IntoDatabase());
  table.SetTableName(into_table_);
  // An existing table is refused, not overwritten. The check comes before silent mode is switched
  // on, so raising here leaves the database's mode as it was.
  if (table.Exists()) RaiseTableExists(into_table_);
  const bool silent = query_.database != nullptr && query_.database->SilentMode();
  if (query_.database != nullptr) query_.database->SetSilentMode(true);
  std::string log;
  bool imported = false;
  try {
    imported = table.ImportTable(result, log);
  } catch (const std::exception& e) {
    // Turning the exception into the log text lets control reach the line that restores the former
    // silent mode; the failure is then raised as 10403 with that text.
    log = e.what();
  }
  if (query_.database != nullptr) query_.database->SetSilentMode(silent);
  if (!imported) {
    throw ERZException::CreateFmt(
        10403, "Error importing table. Cannot copy data due to error: %s\r\n", log);
  }
}

std::string TRZSQLCursorCommand::IntoDatabase() const {
  if (in_memory_ || query_.in_memory) return "MEMORY";
  return into_database_.empty() ? query_.database_name : into_database_;
}

bool TRZSQLCursorCommand::CanReopen() const {
  // The cast gives null both for another kind of operator and when there is no tree yet, so the
  // test of table below also guards each use of root_ after it.
  const auto* table = dynamic_cast<const TRZAOTable*>(root_.get());
  // A table its database closed since is opened anew by a new plan.
  return opened_ && table != nullptr && into_table_.empty() && root_->ResultTable().Active() &&
         (table->Condition() == nullptr || !HasSubquery(table->Condition()->Root()));
}

bool TRZSQLCursorCommand::Reopen() {
  rows_affected_ = 0;
  TRZStatementReads reads(query_.database);
  TRZReadLocks locks(*root_, &reads);
  // The cast is unchecked and root_ is dereferenced without a test, so calling this is valid only
  // after CanReopen has returned true.
  auto& table = static_cast<TRZAOTable&>(*root_);
  // Asked with the read locks already taken, so the answer and the reopening fall under the same
  // locks.
  if (!table.IndexesKept()) return false;
  table.Reopen();
  locks.Release();
  reads.End();
  return true;
}

TRZLocalCursor* TRZSQLCursorCommand::GetResultCursor() {
  return root_ ? root_->ResultTable().Cursor() : nullptr;
}

TRZTable* TRZSQLCursorCommand::GetResultTable() { return root_ ? &root_->ResultTable() : nullptr; }

void TRZSQLCursorCommand::ParseOrderBy() {
  if (!IsWord(rw::Index("ORDER"))) return;
  NextTokenExpect({}, 30188, {});
  if (!IsWord(rw::Index("BY"))) {
    RaiseAtToken(30188, "Token '%s' expected, but '%s' found at line %d, column %d", "BY");
  }
  NextTokenExpect({TokenType::tktString, TokenType::tktQuotedString, TokenType::tktBracketedString,
                   TokenType::tktReservedWord, TokenType::tktInt},
                  30187, kFieldNameExpected);
  for (;;) {
    ParseSortSpecification();
    if (token_.type != TokenType::tktComma) return;
    NextTokenExpect({TokenType::tktString, TokenType::tktQuotedString,
                     TokenType::tktBracketedString, TokenType::tktReservedWord, TokenType::tktInt},
                    30189, kUnexpectedToken);
  }
}

void TRZSQLCursorCommand::ParseSortSpecification() {
  if (!IsNameOrWord() && token_.type != TokenType::tktInt) {
    RaiseAtToken(30187, kFieldNameExpected);
  }
  TRZSortSpecification item;
  // The text is kept as written, so a name and a column number share this field until ColumnNumber
  // tells them apart.
  item.column = token_.text;
  NextToken();
  if (token_.type == TokenType::tktDot) {
    NextTokenExpect({TokenType::tktString, TokenType::tktQuotedString,
                     TokenType::tktBracketedString, TokenType::tktReservedWord},
                    30186, kUnexpectedToken);
    // A dot shows that the name just read was the table's: for t.a, column first holds t, which
    // moves to table_name, and then a.
    item.table_name = item.column;
    item.column = token_.text;
    NextToken();
  }
  if (IsWord(rw::Index("ASC"))) {
    NextToken();
  } else if (IsWord(rw::Index("DESC"))) {
    item.descending = true;
    NextToken();
  }
  order_by_items_.push_back(std::move(item));
}

int32_t TRZSQLCursorCommand::ColumnNumber(const TRZSortSpecification& item) {
  if (!item.table_name.empty()) return -1;
  const std::string& text = item.column;
  int32_t n = 0;
  // The whole text has to be a number that fits: "12" gives 12, while "2a" stops before its end
  // and a number too large for int32_t reports an error, so both give -1. A name with a table in
  // front is never a number.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  return error == std::errc() && end == text.data() + text.size() ? n : -1;
}

void TRZSQLCursorCommand::ApplyOrderBy(TRZAO& op, const std::vector<TRZSortSpecification>& items) {
  if (items.empty()) return;
  std::string columns;
  std::string descending;
  std::vector<std::string> keys;
  for (const TRZSortSpecification& item : items) {
    // A number names the select list's column itself: names shown may
    // repeat, and a constant's drawn name says nothing of its place.
    const int32_t number = ColumnNumber(item);
    std::vector<int32_t> found;
    // A bare name the result shows is that shown column, before a column
    // of the same name that a table of the query has.
    const int32_t shown = item.table_name.empty() ? op.ShownColumn(item.column) : -1;
    if (number >= 0) {
      // Numbers written in ORDER BY count from 1 and visible fields from 0, so ORDER BY 2 asks for
      // visible field 1.
      found.push_back(op.GetVisibleFieldIndex(number - 1));
    } else if (shown >= 0) {
      found.push_back(shown);
    } else {
      op.FindFields(item.column, item.table_name, !op.IsGroupBy(), &found, false);
    }
    if (found.empty()) {
      throw ERZException::CreateFmt(30195, "Column '%s' from ORDER BY clause not found",
                                    item.column);
    }
    // When several columns match the name, the first one found is the one sorted by.
    const std::string name = op.SortName(found.front());
    // A later key only breaks ties of the earlier ones, which a column
    // already sorted by never has.
    const std::string key = plat::UpperCase(name);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(key);
    // Both lists are joined by semicolons, and a descending column is in both. If SortName returns
    // the names as written, ORDER BY a DESC, b, A gives columns "a;b" and descending "a", since
    // the second A is dropped.
    columns += (columns.empty() ? "" : ";") + name;
    if (item.descending) descending += (descending.empty() ? "" : ";") + name;
  }
  op.SetOrderBy(columns, descending, "");
}

void TRZSQLCursorCommand::CopyIntoSettings(const TRZSQLCursorCommand& other) {
  // Only the settings that say where an INTO result goes are copied; the sort items and the
  // operator tree stay with the other statement.
  into_database_ = other.into_database_;
  into_table_ = other.into_table_;
  immediate_ = other.immediate_;
  in_memory_ = other.in_memory_;
}

}  // namespace rz
