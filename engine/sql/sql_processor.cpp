/*
 * Turns a script into statement objects and runs them. Execute first asks ReopenableStatement for
 * a tree kept from the last run; failing that, Parse drops the old statements, lexes the text and
 * has ParseCommand build one statement per command. The statements then run in order and their
 * affected rows are summed. The last one stays alive because the cursor and ResultTable come from
 * it. The parsed_ fields record what the tree was built from, so the next call can tell whether it
 * still fits.
 */
#include "engine/sql/sql_processor.h"

#include "engine/base/rz_exception.h"
#include "engine/sql/ddl/sql_ddl.h"
#include "engine/sql/statements/sql_modify.h"
#include "engine/sql/statements/sql_select.h"
#include "engine/sql/statements/sql_transaction.h"

namespace rz {

TRZSQLProcessor::~TRZSQLProcessor() { ClearCommands(); }

void TRZSQLProcessor::ClearCommands() { statements_.clear(); }

void TRZSQLProcessor::Parse() {
  rows_affected_ = 0;
  ClearCommands();
  lexer_.reset();
  parsed_text_ = sql_text_;
  parsed_live_ = request_live_;
  parsed_kinds_ = ParameterKinds();
  parsed_query_ = query_;
  lexer_ = std::make_unique<TRZLexer>(sql_text_, &params_);
  settings_ = query_;
  // Must follow the copy above, which overwrites expr_context with the query's own value.
  settings_.expr_context = &subqueries_;
  ParseCommands();
}

std::vector<TRZSQLProcessor::ParameterKind> TRZSQLProcessor::ParameterKinds() const {
  std::vector<ParameterKind> kinds;
  for (int32_t i = 0; i < params_.Count(); ++i) {
    const TRZSQLParam& param = params_.Items(i);
    // Records whether the parameter is NULL but not its value: going from 5 to 7 keeps the lists
    // equal and the tree reusable, going from 5 to NULL forces a new parse.
    kinds.push_back({&param, param.Name(), param.DataType(), param.IsNull()});
  }
  return kinds;
}

TRZSQLCursorCommand* TRZSQLProcessor::ReopenableStatement() {
  // A longer script has already freed all but its last statement, so it cannot run again without a
  // parse.
  if (statements_.size() != 1 || !statements_.front()) return nullptr;
  auto* statement = dynamic_cast<TRZSQLCursorCommand*>(statements_.front().get());
  const bool same_query = sql_text_ == parsed_text_ && request_live_ == parsed_live_ &&
                          query_.database == parsed_query_.database &&
                          query_.database_name == parsed_query_.database_name &&
                          query_.session_name == parsed_query_.session_name &&
                          query_.in_memory == parsed_query_.in_memory &&
                          query_.disable_temp_files == parsed_query_.disable_temp_files;
  if (statement == nullptr || !same_query || !statement->CanReopen()) return nullptr;
  return ParameterKinds() == parsed_kinds_ ? statement : nullptr;
}

TRZLocalCursor* TRZSQLProcessor::Execute() {
  TRZSQLCursorCommand* kept = ReopenableStatement();
  // When Reopen returns false, control falls through to a full parse of the same text.
  if (kept != nullptr && kept->Reopen()) {
    rows_affected_ = 0;
    TRZLocalCursor* cursor = kept->GetResultCursor();
    if (cursor != nullptr) cursor->First();
    return cursor;
  }
  Parse();
  if (statements_.empty()) return nullptr;
  for (size_t i = 0; i < statements_.size(); ++i) {
    // The statement updates read_only_, which ReadOnly reports after the run.
    statements_[i]->Execute(true, request_live_, read_only_, nullptr, nullptr);
    rows_affected_ += statements_[i]->RowsAffected();
    // Earlier statements are freed once their rows are counted, before the next one runs.
    if (i + 1 < statements_.size()) statements_[i].reset();
  }
  TRZLocalCursor* cursor = statements_.back()->GetResultCursor();
  if (cursor != nullptr) cursor->First();
  return cursor;
}

TRZTable* TRZSQLProcessor::ResultTable() {
  return statements_.empty() || !statements_.back() ? nullptr
                                                    : statements_.back()->GetResultTable();
}

void TRZSQLProcessor::ParseCommands() {
  if (lexer_->CommandCount() == 0) throw ERZException(30145, "Blank SQL command");
  while (lexer_->NextCommand()) statements_.push_back(ParseCommand());
}

std::unique_ptr<TRZSQLCommand> TRZSQLProcessor::ParseCommand() {
  TToken token;
  if (!lexer_->GetCurrentToken(token)) throw ERZException(30146, "Blank SQL command");
  std::unique_ptr<TRZSQLCommand> statement;
  // A token that is no reserved word gets kReservedWordCount instead of an index, so an identifier
  // such as foo passes the branches below and ends in error 30154.
  const int16_t word =
      token.type == TokenType::tktReservedWord ? token.reserved_word_index : kReservedWordCount;
  const auto step = [&](TRZTransactionStep s) {
    return std::make_unique<TRZSQLTransactionCommand>(*lexer_, settings_, s);
  };
  // A parenthesis can open a query too, as in "(SELECT ... UNION SELECT ...) ORDER BY 1".
  if (word == rw::kSelect || token.type == TokenType::tktLeftParenthesis) {
    statement = std::make_unique<TRZSQLUnion>(*lexer_, settings_);
  } else if (word == rw::Index("INSERT")) {
    statement = std::make_unique<TRZSQLInsert>(*lexer_, settings_);
  } else if (word == rw::Index("UPDATE")) {
    statement = std::make_unique<TRZSQLUpdate>(*lexer_, settings_);
  } else if (word == rw::Index("DELETE")) {
    statement = std::make_unique<TRZSQLDelete>(*lexer_, settings_);
  } else if (word == rw::Index("START")) {
    statement = step(TRZTransactionStep::kStart);
  } else if (word == rw::Index("COMMIT")) {
    statement = step(TRZTransactionStep::kCommit);
  } else if (word == rw::Index("ROLLBACK")) {
    statement = step(TRZTransactionStep::kRollback);
  } else if (auto ddl = ParseDDLCommand(word, *lexer_, settings_)) {
    // A null result from ParseDDLCommand leads to the error branch instead.
    statement = std::move(ddl);
  } else {
    static constexpr char kSqlTokenExpected[] =
        "SQL token expected, but '%s' found at line %d, column %d";
    throw ERZException::CreateFmt(token.type == TokenType::tktReservedWord ? 30153 : 30154,
                                  kSqlTokenExpected, token.text, token.line, token.column);
  }
  // Every statement refuses what follows the part it parsed, so a typo
  // cannot silently shorten a statement.
  const TToken& rest = statement->CurrentToken();
  if (rest.type != TokenType::tktNone) {
    throw ERZException::CreateFmt(
        20260, "End of SQL command expected, but '%s' found at line %d, column %d", rest.text,
        rest.line, rest.column);
  }
  return statement;
}

}  // namespace rz
