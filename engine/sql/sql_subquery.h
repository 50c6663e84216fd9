#pragma once

// Runs the subqueries of a script's expressions: each request parses the
// query expression again at its place in the script's lexer and compiles
// it against the outer operator and cursor.

#include <memory>

#include "engine/expressions/expr_bindings.h"
#include "engine/sql/sql_command.h"

namespace rz {

class TRZSubqueryRunner : public ExprQueryContext {
 public:
  // Both borrowed; the lexer is the script's and is set before each run.
  explicit TRZSubqueryRunner(const TRZQuerySettings& settings) : settings_(settings) {}
  void SetLexer(TRZLexer* lexer) { lexer_ = lexer; }

  std::string DatabaseName() const override { return settings_.database_name; }
  void SkipQueryExpression(TRZLexer& lexer) override;
  std::unique_ptr<ExprSubqueryResult> RunSubquery(const ExprSubqueryRequest& request) override;
  bool IsSubquerySimple(int32_t command_index, int32_t token_index,
                        ExprRelationalOperator* outer_op) override;
  AdvancedFieldType SubqueryFieldType(int32_t command_index, int32_t token_index) override;
  int32_t SubqueryFieldSize(int32_t command_index, int32_t token_index) override;
  std::unique_ptr<ExprAutoincTable> OpenAutoincTable(std::string_view table_name,
                                                     bool in_memory) override;

 private:
  // The query expression parsed at the position; the lexer is put back.
  std::unique_ptr<TRZSQLCursorCommand> ParseAt(int32_t command_index, int32_t token_index);
  // The first result column of the tree compiled without outer operator.
  const TRZFieldLink& FirstColumn(int32_t command_index, int32_t token_index);

  const TRZQuerySettings& settings_;
  TRZLexer* lexer_ = nullptr;
  // Keeps the tree FirstColumn answers from.
  std::unique_ptr<TRZAO> probe_;
};

}  // namespace rz
