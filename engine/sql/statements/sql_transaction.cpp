/*
 * Parses and runs the three transaction statements with one class. The constructor checks the
 * words against a table row chosen by the step and notes a FLUSH; Execute later passes the step to
 * the query's database.
 */
#include "engine/sql/statements/sql_transaction.h"

#include "engine/base/rz_exception.h"
#include "engine/sql/statements/sql_messages.h"

namespace rz {

namespace {

struct StepSyntax {
  int32_t blank_code;
  int32_t word_code;
  int16_t word_index;
  const char* word;
};

// Indexed by the numeric value of TRZTransactionStep, so the rows must keep the enum's order:
// kCommit is 1 and picks the COMMIT row.
constexpr StepSyntax kSyntax[] = {{30457, 30458, rw::Index("START"), "START"},
                                  {30461, 30462, rw::Index("COMMIT"), "COMMIT"},
                                  {30463, 30464, rw::Index("ROLLBACK"), "ROLLBACK"}};

}  // namespace

TRZSQLTransactionCommand::TRZSQLTransactionCommand(TRZLexer& lexer, const TRZQuerySettings& query,
                                                   TRZTransactionStep step)
    : TRZSQLCommand(lexer, query), step_(step) {
  const StepSyntax& syntax = kSyntax[static_cast<int>(step)];
  if (token_.type == TokenType::tktNone) throw ERZException(syntax.blank_code, "Blank SQL command");
  if (!IsWord(syntax.word_index)) {
    RaiseAtToken(syntax.word_code, kTokenExpected, syntax.word);
  }
  NextToken();
  // START needs TRANSACTION as its second word, with separate codes for a missing word and a wrong
  // one.
  if (step == TRZTransactionStep::kStart) {
    if (token_.type == TokenType::tktNone) RaiseUnexpectedEnd(30459);
    if (!IsWord(rw::Index("TRANSACTION"))) RaiseAtToken(30460, kTokenExpected, "TRANSACTION");
    NextToken();
  }
  // Further words (WORK) are accepted; FLUSH forces the commit to disk.
  for (; token_.type != TokenType::tktNone; NextToken()) {
    // COMMIT WORK FLUSH sets the flag on its second extra word; after START TRANSACTION or
    // ROLLBACK the same word has no effect.
    if (step == TRZTransactionStep::kCommit && IsWord(rw::Index("FLUSH"))) flush_ = true;
  }
}

void TRZSQLTransactionCommand::Execute(bool, bool, bool&, ExprRelationalOperator*, ExprCursor*) {
  rows_affected_ = 0;
  switch (step_) {
    case TRZTransactionStep::kStart:
      query_.database->StartTransaction();
      break;
    case TRZTransactionStep::kCommit:
      query_.database->Commit(flush_);
      break;
    case TRZTransactionStep::kRollback:
      query_.database->Rollback();
      break;
  }
}

}  // namespace rz
