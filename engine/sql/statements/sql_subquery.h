#pragma once

// Runs the subqueries of a script's expressions: each request parses the
// query expression again at its place in the lexer it came from and
// compiles it against the outer operator and cursor.

#include <memory>

#include "engine/expressions/expr_bindings.h"
#include "engine/sql/statements/sql_command.h"

namespace rz {

class TRZSubqueryRunner : public ExprQueryContext {
 public:
  // The settings are borrowed.
  explicit TRZSubqueryRunner(const TRZQuerySettings& settings) : settings_(settings) {}

  std::string DatabaseName() const override { return settings_.database_name; }
  void SkipQueryExpression(TRZLexer& lexer) override;
  std::unique_ptr<ExprSubqueryResult> RunSubquery(const ExprSubqueryRequest& request) override;
  bool IsSubquerySimple(const ExprSubqueryPlace& place, ExprRelationalOperator* outer_op) override;
  AdvancedFieldType SubqueryFieldType(const ExprSubqueryPlace& place) override;
  int32_t SubqueryFieldSize(const ExprSubqueryPlace& place) override;
  std::unique_ptr<ExprAutoincTable> OpenAutoincTable(std::string_view table_name,
                                                     bool in_memory) override;

 private:
  // The query expression parsed at the position; the lexer is put back.
  std::unique_ptr<TRZSQLCursorCommand> ParseAt(const ExprSubqueryPlace& place);
  // The first result column of the tree compiled without outer operator.
  const TRZFieldLink& FirstColumn(const ExprSubqueryPlace& place);

  const TRZQuerySettings& settings_;
  // Keeps the tree FirstColumn answers from.
  std::unique_ptr<TRZAO> probe_;
};

}  // namespace rz
