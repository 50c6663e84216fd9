#pragma once

// START TRANSACTION, COMMIT [WORK] [FLUSH] and ROLLBACK on the query's
// database component; they report no rows.

#include "engine/sql/statements/sql_command.h"

namespace rz {

enum class TRZTransactionStep : uint8_t { kStart, kCommit, kRollback };

class TRZSQLTransactionCommand : public TRZSQLCommand {
 public:
  // Parses the statement of the step from the current token (30457-30464).
  TRZSQLTransactionCommand(TRZLexer& lexer, const TRZQuerySettings& query, TRZTransactionStep step);

  void Execute(bool open_cursor, bool request_live, bool& read_only,
               ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) override;

 private:
  TRZTransactionStep step_;
  bool flush_ = false;
};

}  // namespace rz
